/*
 * Prepares the shared parser state for one parse, runs the parser and clears the state again. The
 * public functions hand a string or a stream to a BufferSession and call runSystemParser() or
 * runPropertyParser(), which expect the scanner's input to be set already. These choose the syntax
 * and a start token, open a ParseSession for the builder, set the path and start the parser. The
 * start token comes ahead of the text and selects the part of the grammar to apply. Results reach
 * the caller through the builder's operations, and the return value is 0 or -1.
 */
#include "language/parser/parser.h"

#include "language/parser/grammar.hpp"
#include "language/parser/parser_state.h"

namespace QELT {

namespace {

// The table is indexed by the part number, so its rows must keep the order of XTAPart. A row
// missing at the end would still compile and read as 0, which means no start token.
constexpr int kPartCount = 21;

// Start tokens per XTAPart: current syntax, old syntax.
constexpr int kStartTokens[kPartCount][2] = {
    {T_NEW, T_OLD},
    {T_NEW_DECLARATION, T_OLD_DECLARATION},
    {T_NEW_LOCAL_DECL, T_OLD_LOCAL_DECL},
    {T_NEW_INST, T_OLD_INST},
    {T_NEW_SYSTEM, T_NEW_SYSTEM},
    {T_NEW_PARAMETERS, T_OLD_PARAMETERS},
    {T_NEW_INVARIANT, T_OLD_INVARIANT},
    {T_EXPONENTIALRATE, T_EXPONENTIALRATE},
    {T_NEW_SELECT, T_NEW_SELECT},
    {T_NEW_GUARD, T_OLD_GUARD},
    {T_NEW_SYNC, T_NEW_SYNC},
    {T_NEW_ASSIGN, T_OLD_ASSIGN},
    {T_EXPRESSION, T_EXPRESSION},
    {T_EXPRESSION_LIST, T_EXPRESSION_LIST},
    {T_PROPERTY, T_PROPERTY},
    {T_XTA_PROCESS, T_XTA_PROCESS},
    {T_PROBABILITY, T_PROBABILITY},
    {T_INSTANCELINE, T_INSTANCELINE},
    {T_MESSAGE, T_MESSAGE},
    {T_UPDATE, T_UPDATE},
    {T_CONDITION, T_CONDITION},
};

constexpr int32_t kNewModelSyntax = SYNTAX_NEW | SYNTAX_MODEL;
constexpr int32_t kOldModelSyntax = SYNTAX_OLD | SYNTAX_MODEL;

// Holds the builder and the scanner buffer for one parse; both are let go however the parse ends,
// so no dangling builder or buffer survives an exception from a builder operation.
class ParseSession {
 public:
  // The state is shared and the destructor clears it, so parses must not overlap: a builder
  // operation that started another one would leave the outer parse without its builder.
  explicit ParseSession(ParserBuilder* builder) { parserState().builder = builder; }
  ~ParseSession() {
    ParserState& state = parserState();
    state.builder = nullptr;
    // An unknown part sets no start token and relies on this reset; a token left over from an
    // earlier parse would otherwise be taken for its own.
    state.pendingStartToken = 0;
    state.names.clear();
  }
  ParseSession(const ParseSession&) = delete;
  ParseSession& operator=(const ParseSession&) = delete;
};

class BufferSession {
 public:
  explicit BufferSession(const char* text) { scannerUseText(text); }
  explicit BufferSession(FILE* stream) { scannerUseStream(stream); }
  ~BufferSession() { scannerRelease(); }
  // A copy would release the scanner's input a second time.
  BufferSession(const BufferSession&) = delete;
  BufferSession& operator=(const BufferSession&) = delete;
};

// Any failure code becomes -1. A parse that recovers from a syntax error can still end with 0, so
// callers learn of errors from the builder.
int runParser() { return qelt_parse() == 0 ? 0 : -1; }

}  // namespace

int runSystemParser(ParserBuilder* builder, bool newSyntax, int32_t part, const std::string& path) {
  ParserState& state = parserState();
  state.syntax = newSyntax ? kNewModelSyntax : kOldModelSyntax;
  // An unknown part leaves no start token, so the text's first token meets the start state and is
  // reported as a syntax error.
  if (part >= 0 && part < kPartCount)
    state.pendingStartToken = kStartTokens[part][newSyntax ? 0 : 1];
  ParseSession session(builder);
  // Runs with the session already open, so an exception from here also clears the state.
  positionSetPath(builder, path);
  return runParser();
}

// Unlike the T_PROPERTY row of the table, which keeps a model syntax, this scans with the query
// syntax, so words such as "sup" are keywords.
int runPropertyParser(ParserBuilder* builder) {
  ParserState& state = parserState();
  state.syntax = SYNTAX_PROPERTY;
  state.pendingStartToken = T_PROPERTY;
  ParseSession session(builder);
  positionSetPath(builder, "");
  return runParser();
}

int parseSystemText(const char* text, ParserBuilder* builder, bool newSyntax, int32_t part,
                    const std::string& path) {
  // Outlives the ParseSession inside runSystemParser(), so the input is released only after the
  // parse has ended, also when an exception ends it.
  BufferSession buffer(text);
  return runSystemParser(builder, newSyntax, part, path);
}

int parseSystemBuffer(const char* text, ParserBuilder* builder, bool newSyntax) {
  return parseSystemText(text, builder, newSyntax, PART_XTA, "");
}

int parseSystemFile(FILE* stream, ParserBuilder* builder, bool newSyntax) {
  BufferSession buffer(stream);
  return runSystemParser(builder, newSyntax, PART_XTA, "");
}

int parsePropertyBuffer(const char* text, ParserBuilder* builder) {
  BufferSession buffer(text);
  return runPropertyParser(builder);
}

int parsePropertyFile(FILE* stream, ParserBuilder* builder) {
  BufferSession buffer(stream);
  return runPropertyParser(builder);
}

}  // namespace QELT
