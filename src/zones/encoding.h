#pragma once
// Encoded DBMs: the compact, immutable storage form of a closed, non-empty zone.
//
// An encoding is a header word followed either by every non-diagonal entry of the matrix (a
// copy) or by the entries of its cleaned minimal graph with their positions (as a bit matrix or
// as packed index couples), values in 32 or 16 bits. The encoder writes whichever layout is
// smallest. Header: bits 0-15 dimension, 16 16-bit values, 17 couples, 18 minimal graph, 19-20
// couple width code, 21 long count (in word 1), 22-31 the constraint count below 1024. The
// initial zone with the minimal-graph flag is the single word n | 0x60000. Readers answer
// equality and inclusion from the encoding without decoding it whenever they can. A corrupt
// encoding (type 2 or 3) ends the process with status 2 and one line on standard error.
//
//   uint32_t* block = dbm_encode(d, n, true, true, 5, allocator,
//                                &base::DataAllocator::allocateCallback);
//   const uint32_t* encoded = block + 5;                 // the 5 prefix words are the caller's
//   bool same = dbm_equalsEncoded(d, n, encoded);        // true
//   dbm_decode(scratch, encoded);                        // scratch == d

#include <cstddef>
#include <cstdint>

#include "zones/bound.h"

// The zone allocation callback: a block of at least `words` 32-bit words, from `context`.
using dbm_allocate_t = uint32_t* (*)(size_t words, void* context);

// Allocates prefixWords + size words through `allocate` and writes the encoding of the closed,
// non-empty DBM from word prefixWords on; returns the block's start. 16-bit values are used only
// with `allow16` and when every finite entry fits.
uint32_t* dbm_encode(const dbm::raw_bound_t* dbm, uint32_t n, bool minimalGraph, bool allow16,
                     uint32_t prefixWords, void* context, dbm_allocate_t allocate);
// As dbm_encode with the minimal-graph flag, reusing the graph of dbm_analyzeMinimalGraph
// (cleaned or not; it is cleaned in place, and `count` with it).
uint32_t* dbm_encodeMinGraph(const dbm::raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix,
                             uint32_t& count, bool allow16, uint32_t prefixWords, void* context,
                             dbm_allocate_t allocate);
// The minimal-graph layout choice for n >= 3 and a cleaned count >= 1: copy, bit matrix or
// couples, whichever is smallest (ties go to the copy, then to the bit matrix).
uint32_t* dbm_writeMinGraphEncoding(const dbm::raw_bound_t* dbm, uint32_t n,
                                    const uint32_t* bitMatrix, uint32_t count, bool values16,
                                    uint32_t prefixWords, void* context, dbm_allocate_t allocate);

uint32_t dbm_encodedDimension(const uint32_t* encoded);
// Size in 32-bit words, the header included.
uint32_t dbm_encodedSize(const uint32_t* encoded);
// Writes the closed DBM into `dbm` (n * n entries); returns n.
uint32_t dbm_decode(dbm::raw_bound_t* dbm, const uint32_t* encoded);

bool dbm_equalsEncoded(const dbm::raw_bound_t* dbm, uint32_t n, const uint32_t* encoded);
// Uses the caller's minimal graph of `dbm`; cleans graph and count in place for the
// minimal-graph encodings, so that the same graph can go on to dbm_encodeMinGraph.
bool dbm_equalsEncodedMinGraph(const dbm::raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix,
                               uint32_t& count, const uint32_t* encoded);
// Decodes minimal-graph encodings into `scratch` and compares all n * n words.
bool dbm_equalsEncodedScratch(const dbm::raw_bound_t* dbm, uint32_t n, const uint32_t* encoded,
                              dbm::raw_bound_t* scratch);

// Relation of the DBM to the encoded zone. With a scratch matrix (n * n entries) the exact
// relation; without one only Subset (included, equality not told apart) or Different. When it
// has to decode, it decodes into the scratch matrix, whose first entry then is 1 (the caller
// sets it to 0 beforehand to learn whether that happened).
dbm::Relation dbm_relationEncoded(const dbm::raw_bound_t* dbm, uint32_t n, const uint32_t* encoded,
                                  dbm::raw_bound_t* scratch);
// As dbm_relationEncoded, but a Subset that the encoding answers by itself is returned without
// asking whether the zones are equal.
dbm::Relation dbm_relationEncodedFast(const dbm::raw_bound_t* dbm, uint32_t n,
                                      const uint32_t* encoded, dbm::raw_bound_t* scratch);

// The origin lies in the encoded zone (false for headers 0 and 1).
bool dbm_encodedHasZero(const uint32_t* encoded);
// dbm := entry-wise maximum of itself and the encoded zone; `scratch` holds n * n entries.
void dbm_convexUnionEncoded(dbm::raw_bound_t* dbm, uint32_t n, const uint32_t* encoded,
                            dbm::raw_bound_t* scratch);

// Decodes into `dbm` (unless `skipDecode`, when `dbm` already holds the zone) and writes the
// full, uncleaned minimal graph into `bitMatrix`; returns its count.
uint32_t dbm_decodeWithMinGraph(uint32_t* bitMatrix, const uint32_t* encoded, bool skipDecode,
                                dbm::raw_bound_t* dbm);
// 0 for header 1; 1-3 the 32-bit copy, bit-matrix and couple encodings, 4-6 the 16-bit ones,
// 7 invalid.
uint32_t dbm_encodingKind(const uint32_t* encoded);
