/*
 * Frames text for a stream on which a line holding a lone dot ends a block. Outgoing dots are
 * doubled, either directly or through a stream that buffers raw text and doubles dots when it
 * drains. Incoming payloads are copied up to the dot line without undoing any doubling, and single
 * lines are read under a length limit.
 */
#include "server/framing.h"

#include <algorithm>
#include <limits>

namespace {

constexpr char kCarriageReturn = '\r';

// Next character of a payload, carriage returns skipped; false at the end of the input.
bool nextPayloadChar(std::istream& in, char& c) {
  while (in.get(c)) {
    if (c != kCarriageReturn) return true;
  }
  return false;
}

}  // namespace

void writeDotDoubled(std::ostream& out, std::string_view text) {
  for (char c : text) {
    if (c == '.') out.put('.');
    out.put(c);
  }
}

DotDoublingStream::Buffer::Buffer(std::streambuf* out) : target(out) {
  setp(characters, characters + sizeof characters);
}

bool DotDoublingStream::Buffer::drain() {
  const char* from = pbase();
  const char* const end = pptr();
  // Resetting the put area first leaves the characters in place for the loop, but text is dropped
  // if the target fails.
  setp(characters, characters + sizeof characters);
  while (from != end) {
    // The text up to and including the next dot, then the dot once more.
    const char* dot = std::find(from, end, '.');
    const char* upTo = dot == end ? end : dot + 1;
    const auto length = static_cast<std::streamsize>(upTo - from);
    if (target->sputn(from, length) != length) return false;
    if (dot != end && target->sputc('.') == traits_type::eof()) return false;
    from = upTo;
  }
  return true;
}

DotDoublingStream::Buffer::int_type DotDoublingStream::Buffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // An end-of-file argument only asks for a drain, so success must return some other value.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DotDoublingStream::Buffer::sync() { return drain() ? 0 : -1; }

DotDoublingStream::DotDoublingStream(std::ostream& target)
    : std::ostream(nullptr), buffer(target.rdbuf()) {
  // The base is built before the buffer member, so it starts on null; setting the buffer here also
  // clears the resulting bad state.
  rdbuf(&buffer);
}

// Drains what is still buffered, so the target's buffer must outlive this stream.
DotDoublingStream::~DotDoublingStream() { buffer.pubsync(); }

void writeTextField(std::ostream& out, std::string_view text) {
  writeDotDoubled(out, text);
  out << ".\n";
}

void writeNameList(std::ostream& out, const std::vector<std::string>& names) {
  for (const std::string& name : names) out << name << ' ';
  out << "\n.\n";
}

bool readUntilDotLine(std::istream& in, std::ostream& payload) {
  char window[3];
  for (char& c : window) {
    if (!nextPayloadChar(in, c)) return false;
  }
  // The terminator includes the preceding newline: "a\n.\n" yields "a\n", while a leading ".\n"
  // does not end the payload.
  while (!(window[0] == '\n' && window[1] == '.' && window[2] == '\n')) {
    payload.put(window[0]);
    window[0] = window[1];
    window[1] = window[2];
    if (!nextPayloadChar(in, window[2])) return false;
  }
  payload.put('\n');
  return true;
}

LineStatus readLine(std::istream& in, std::size_t maxLength, std::string& line) {
  line.clear();
  char c;
  bool readAny = false;
  while (in.get(c)) {
    readAny = true;
    if (c == '\n') return LineStatus::kComplete;
    if (line.size() == maxLength) {
      // Skips the rest of the line so the next call starts on a fresh one; exactly maxLength
      // characters still fit.
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      return LineStatus::kTooLong;
    }
    line.push_back(c);
  }
  return readAny ? LineStatus::kUnterminated : LineStatus::kEndOfInput;
}
