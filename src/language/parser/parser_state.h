#pragma once
// Process-wide state shared by the scanner, the grammar and the drivers, and the reporting helpers
// they use. Internal to the parser library.
//
// Invariant: `builder` is set only while a driver runs a parse; `pendingStartToken` is 0 and
// `names` empty between parses; the tracker's `position` never goes back, so positions stay unique
// over every text parsed during the life of the process.
//
//   ParserAction act;                 // one per grammar action
//   act.call(start, end, [&](ParserBuilder& b) { b.declVar(name, true); });
//   act.call(start, end, [&](ParserBuilder& b) { b.typePop(); });  // skipped if declVar threw

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "language/exceptions.h"
#include "language/parser/parser_builder.h"

namespace QELT {

struct PositionTracker {
  std::string path;
  int32_t position = 0;  // running character count over all texts
  int32_t offset = 0;    // characters consumed since the start of the current text
  int32_t line = 0;      // line within the current text, from 1
};

struct ParserState {
  ParserBuilder* builder = nullptr;
  int32_t syntax = 0;         // the SyntaxMask the scanner reads
  int pendingStartToken = 0;  // handed to the parser before the text's first token
  PositionTracker tracker;
  int32_t tokenStart = 0;  // range of the last piece the scanner consumed
  int32_t tokenEnd = 0;
  // The names the scanner read during the current parse, each kept once. The parser's values
  // point into them, so its stacks hold a pointer per entry instead of a whole name; they are
  // dropped when the parse ends.
  std::unordered_set<std::string> names;
};

ParserState& parserState();

// Reports at most the first 255 characters of a plain text through the builder's handleError.
void reportErrorText(ParserBuilder& builder, const std::string& text);

// The error hook: the message at the range of the last piece the scanner consumed.
void reportScanError(const std::string& message);

// Runs the builder operations of one grammar action. Each operation is preceded by setPosition; a
// QELT::TypeException it throws is reported at that range and the rest of the action is skipped.
// Other exceptions pass through.
class ParserAction {
 public:
  template <class Operation>
  void call(int32_t start, int32_t end, Operation&& operation) {
    if (skipped) return;
    ParserBuilder& builder = *parserState().builder;
    builder.setPosition(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
    try {
      operation(builder);
    } catch (const TypeException& e) {
      reportErrorText(builder, e.what());
      skipped = true;
    }
  }

 private:
  bool skipped = false;
};

// Name of a token code as it appears in syntax-error messages ("T_ID", "';'", "$end").
const char* parserTokenName(int token);

// Low-level scanner access used by the drivers: make a buffer over a text (copied) or an open
// stream the current one, and release the current buffer.
void scannerUseText(const char* text);
void scannerUseStream(FILE* stream);
void scannerRelease();

}  // namespace QELT
