#pragma once
// The framing rules of the line protocol, shared by the command loop and every handler.
//
// An answer begins with a status line, "ok" or "error". Free text travels in a text field: the text
// with every "." doubled, closed by a single "." and a newline, so the client reads up to the first
// "." not followed by another. A payload that a client sends ends with a line ".". Commands and
// option lines are single lines of bounded length.
//
//   out << "ok\n";
//   writeTextField(out, "v1.2");          // writes "v1..2.\n"
//   std::ostringstream query;
//   if (!readUntilDotLine(in, query)) throw ProtocolError("...");

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Writes `text` with every "." doubled, then "." and a newline. A text ending in a newline ends
// with a line "."; the empty text is the single line ".".
void writeTextField(std::ostream& out, std::string_view text);

// Writes `text` with every "." doubled and no closing dot: one piece of a longer text field.
void writeDotDoubled(std::ostream& out, std::string_view text);

// A stream that passes what is written to it on to another stream with every "." doubled: a piece
// of a text field written as it is made, however long, without holding it. What it buffers reaches
// the other stream at flush() (and when it is destroyed).
//
//   DotDoublingStream field(out);
//   field << 2.5 << " items";        // "2..5 items" on out after
//   field.flush();
class DotDoublingStream : public std::ostream {
 public:
  explicit DotDoublingStream(std::ostream& target);
  ~DotDoublingStream() override;
  DotDoublingStream(const DotDoublingStream&) = delete;
  DotDoublingStream& operator=(const DotDoublingStream&) = delete;

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::streambuf* target);

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    // Passes the buffered characters on, dots doubled; false when the target refused them.
    bool drain();

    std::streambuf* target;
    char characters[4096];
  };

  Buffer buffer;
};

// Writes each name followed by a blank, then a newline and a line ".". Names are written as they
// are (not dot-doubled).
void writeNameList(std::ostream& out, const std::vector<std::string>& names);

// Reads a payload up to the first newline-"."-newline. Carriage returns are dropped wherever they
// occur. On success `payload` receives every character before that terminator followed by one
// newline; dots are not undoubled. Because the terminator needs a newline in front of it, a first
// line "." belongs to the payload. Returns false when the input ends (or fails) first; the caller
// then refuses the command and uses nothing of what was read.
bool readUntilDotLine(std::istream& in, std::ostream& payload);

enum class LineStatus {
  kComplete,      // a whole line, ended by a newline
  kUnterminated,  // the input ended inside the line: what was read is kept, no newline followed
  kTooLong,       // longer than the limit: the first characters are kept, the rest was discarded
  kEndOfInput,    // the input ended before any character of a line
};

// Reads one line of at most `maxLength` characters; the newline is removed, nothing else is (a
// carriage return stays part of the line). The rest of a longer line is read and thrown away, so
// it never counts as further lines.
LineStatus readLine(std::istream& in, std::size_t maxLength, std::string& line);
