/*
 * Holds the one state object that the scanner, grammar and drivers share, and moves its tracker as
 * text is consumed. Each text starts with positionSetPath; positionAdvance then reports the range
 * of each piece, and positionNewLines ties the position reached to a line. Errors go to the
 * builder, cut to a fixed length.
 */
#include "language/parser/parser_state.h"

#include <cassert>

#include "language/parser/parser.h"

namespace QELT {

namespace {

constexpr size_t kMaxReportLength = 255;

}  // namespace

ParserState& parserState() {
  static ParserState state;
  return state;
}

void reportErrorText(ParserBuilder& builder, const std::string& text) {
  // A text of exactly 255 characters passes whole; one of 300 loses its last 45.
  builder.handleError(text.size() > kMaxReportLength ? text.substr(0, kMaxReportLength) : text);
}

void reportScanError(const std::string& message) {
  ParserState& state = parserState();
  assert(state.builder != nullptr);
  state.builder->setPosition(static_cast<uint32_t>(state.tokenStart),
                             static_cast<uint32_t>(state.tokenEnd));
  reportErrorText(*state.builder, message);
}

void positionSetPath(ParserBuilder* builder, const std::string& path) {
  PositionTracker& tracker = parserState().tracker;
  tracker.line = 1;
  // The extra step keeps the start of a text apart from the end of the one before: a two-character
  // text begun at 1 ends at 3, and the next begins at 4.
  tracker.position += 1;
  tracker.offset = 0;
  tracker.path = path;
  builder->addPosition(static_cast<uint32_t>(tracker.position),
                       static_cast<uint32_t>(tracker.offset), static_cast<uint32_t>(tracker.line),
                       tracker.path);
}

void positionAdvance(ParserBuilder* builder, uint32_t n) {
  PositionTracker& tracker = parserState().tracker;
  builder->setPosition(static_cast<uint32_t>(tracker.position),
                       static_cast<uint32_t>(tracker.position) + n);
  tracker.offset += static_cast<int32_t>(n);
  tracker.position += static_cast<int32_t>(n);
}

void positionNewLines(ParserBuilder* builder, uint32_t n) {
  PositionTracker& tracker = parserState().tracker;
  tracker.line += static_cast<int32_t>(n);
  builder->addPosition(static_cast<uint32_t>(tracker.position),
                       static_cast<uint32_t>(tracker.offset), static_cast<uint32_t>(tracker.line),
                       tracker.path);
}

}  // namespace QELT
