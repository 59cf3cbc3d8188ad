#pragma once
// Entry points of the textual front end of the model language: whole models (current or old syntax)
// from a string or a stdio stream, a fragment of a model with the part it belongs to, and lists of
// queries. Every construct is reported to the caller's ParserBuilder in source order, each with its
// position range; syntax errors are reported through the builder as message keys such as
// "$syntax_error: $unexpected T_ID, $expecting ';' $or ','". The entry points return 0 when the
// parser accepted the text (possibly after errors it recovered from) and -1 when it gave up.
//
//   MyBuilder builder(system);
//   if (QELT::parseSystemText("x > 1", &builder, true, QELT::PART_GUARD, "/nta/template[1]") != 0)
//   ... QELT::parsePropertyBuffer("A[] not deadlock\nE<> P.done", &queryBuilder);
//
// All parser state (current builder, syntax, position tracking, scanner buffers) is process-wide:
// one parse at a time, and a builder operation must never start another parse. Positions keep
// counting over every text parsed during the life of the process; each text begins one position
// after the previous one. Exceptions other than QELT::TypeException thrown by builder operations
// (for example QELT::NotSupportedException) and the scanner's fatal errors (QELT::TypeException)
// leave the entry point.

#include <cstdint>
#include <cstdio>
#include <string>

#include "language/parser/parser_builder.h"

namespace QELT {

// The part of a model a text holds; selects the grammar's start token.
enum XTAPart : int32_t {
  PART_XTA = 0,
  PART_DECLARATION = 1,
  PART_LOCAL_DECL = 2,
  PART_INST = 3,
  PART_SYSTEM = 4,
  PART_PARAMETERS = 5,
  PART_INVARIANT = 6,
  PART_EXPONENTIALRATE = 7,
  PART_SELECT = 8,
  PART_GUARD = 9,
  PART_SYNC = 10,
  PART_ASSIGN = 11,
  PART_EXPRESSION = 12,
  PART_EXPRESSION_LIST = 13,
  PART_PROPERTY = 14,
  PART_XTA_PROCESS = 15,
  PART_PROBABILITY = 16,
  PART_INSTANCELINE = 17,
  PART_MESSAGE = 18,
  PART_UPDATE = 19,
  PART_CONDITION = 20,
};

// The set of syntaxes: the one the scanner reads, and in the keyword table the syntaxes a keyword
// belongs to.
enum SyntaxMask : int32_t {
  SYNTAX_OLD = 1,
  SYNTAX_NEW = 2,
  SYNTAX_PROPERTY = 4,
  SYNTAX_MODEL = 8,           // set by the model driver in both model syntaxes
  SYNTAX_NEVER_KEYWORD = 16,  // keyword-table entries the scanner never returns as keywords
  SYNTAX_PMAX = 32,           // carried by "Pmax" only
};

// Parses one text with the start token of `part` (current syntax when newSyntax is set); its
// positions are recorded under `path`.
int parseSystemText(const char* text, ParserBuilder* builder, bool newSyntax, int32_t part,
                    const std::string& path);
// A whole model held in a string.
int parseSystemBuffer(const char* text, ParserBuilder* builder, bool newSyntax);
// A whole model read from an open stream, from its current position to its end; not closed.
int parseSystemFile(FILE* stream, ParserBuilder* builder, bool newSyntax);
// A list of queries, one per line.
int parsePropertyBuffer(const char* text, ParserBuilder* builder);
int parsePropertyFile(FILE* stream, ParserBuilder* builder);

// The drivers behind the entry points; they parse the current scanner buffer.
int runSystemParser(ParserBuilder* builder, bool newSyntax, int32_t part, const std::string& path);
int runPropertyParser(ParserBuilder* builder);

// Position tracking shared with the XML reader. A new text begins: the running position goes up by
// one, offset 0, line 1, and the builder records it with addPosition. The builder's range is
// untouched.
void positionSetPath(ParserBuilder* builder, const std::string& path);
// n characters of the current text were consumed: setPosition(position, position + n), then
// advance.
void positionAdvance(ParserBuilder* builder, uint32_t n);
// n line ends were consumed: the builder records the new line with addPosition.
void positionNewLines(ParserBuilder* builder, uint32_t n);

// True when `word` is a keyword of the model or query languages whose syntax bits share a bit with
// `mask` (entries the scanner never returns as keywords included).
bool isKeyword(const std::string& word, int32_t mask);

}  // namespace QELT
