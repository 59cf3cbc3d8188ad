#include "server/framing.h"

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
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      return LineStatus::kTooLong;
    }
    line.push_back(c);
  }
  return readAny ? LineStatus::kUnterminated : LineStatus::kEndOfInput;
}
