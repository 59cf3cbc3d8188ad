/*
 * Checks the framing functions from both ends: what the writers produce is compared byte for byte,
 * and text fields are also read back by a small client-side decoder, while the readers run over
 * in-memory streams. After a successful read the tests look at what is left in the input, since a
 * reader that took one character too many would spoil the next command. Each test builds its own
 * streams, so none depends on another.
 */
#include "server/framing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// What a client makes of a text field: text up to the first "." not followed by another, with
// ".." turned back into "."; the newline after the closing dot is framing.
std::string readTextField(std::istream& in) {
  // One character of lookahead tells a doubled dot from the closing one. For "...\n" the first dot
  // sees another behind it and yields ".", the third sees the newline and ends the field.
  std::string text;
  char c;
  while (in.get(c)) {
    if (c != '.') {
      text.push_back(c);
    } else if (in.peek() == '.') {
      in.get();
      text.push_back('.');
    } else {
      EXPECT_EQ(in.get(), '\n');
      return text;
    }
  }
  // Reached when the input ends before a closing dot; ADD_FAILURE does not stop the test, so the
  // text read so far is still returned.
  ADD_FAILURE() << "text field not closed";
  return text;
}

TEST(TextField, WritesDotsDoubledAndRoundTrips) {
  struct Case {
    const char* name;
    std::string text;
    std::string wire;
  };
  const Case cases[] = {
      {"dot between letters", "a.b", "a..b.\n"},
      {"single dot", ".", "...\n"},
      {"empty text", "", ".\n"},
      {"text ending in a newline", "line\n", "line\n.\n"},
      {"dots at both ends", ".x.", "..x...\n"},
      {"no dot", "ok", "ok.\n"},
      {"several lines", "a\n.\nb", "a\n..\nb.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    writeTextField(out, c.text);
    EXPECT_EQ(out.str(), c.wire);
    std::istringstream in(out.str());
    EXPECT_EQ(readTextField(in), c.text);
    EXPECT_EQ(in.peek(), std::istream::traits_type::eof());
  }
}

TEST(TextField, PiecesMakeOneField) {
  std::ostringstream out;
  writeDotDoubled(out, "v1.2");
  writeDotDoubled(out, " and 3.");
  // The empty last piece adds just the closing dot and newline, so "3." ends as "3..." on the
  // wire: two for its own dot, one to close.
  writeTextField(out, "");
  EXPECT_EQ(out.str(), "v1..2 and 3...\n");
}

// A text far longer than the stream's buffer, dots everywhere (at its edges too), written through
// the stream in pieces of every size and as formatted numbers, comes out as writeDotDoubled writes
// it whole.
TEST(DotDoublingStream, WritesWhatWriteDotDoubledWritesInAnyPieces) {
  std::string text;
  for (int i = 0; text.size() < 20000; ++i) {
    // The first conditional mixes double and int, so its result is a double either way and each
    // number prints with six decimals: i = 0 gives "0.500000...", i = 1 gives "1.000000 .x".
    text += std::to_string(i % 7 == 0 ? 0.5 + i : i) + (i % 5 == 0 ? "..." : " .x");
  }
  std::ostringstream whole;
  writeDotDoubled(whole, text);
  // One character at a time, sizes just below and equal to the 4096-character buffer, and one
  // larger than the buffer.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{4095}, size_t{4096}, size_t{10000}}) {
    SCOPED_TRACE(piece);
    std::ostringstream out;
    out << "<";
    {
      // The inner block destroys the stream, and so flushes it, before ">" is written; otherwise
      // buffered characters would come out after it.
      DotDoublingStream field(out);
      for (size_t at = 0; at < text.size(); at += piece) field << text.substr(at, piece);
      field << 2.25 << '.';
    }
    out << ">";
    EXPECT_EQ(out.str(), "<" + whole.str() + "2..25..>");
  }
}

TEST(NameList, NamesFollowedByBlanksThenADotLine) {
  std::ostringstream out;
  writeNameList(out, {"P.idle", "x"});
  EXPECT_EQ(out.str(), "P.idle x \n.\n");
  std::ostringstream empty;
  writeNameList(empty, {});
  EXPECT_EQ(empty.str(), "\n.\n");
}

TEST(ReadUntilDotLine, Payloads) {
  struct Case {
    const char* name;
    std::string input;
    bool complete;
    std::string payload;  // when complete
    std::string rest;     // what the next reader sees
  };
  const Case cases[] = {
      {"one-line query", "E<> P.done\n.\nnext\n", true, "E<> P.done\n", "next\n"},
      {"dots are not undoubled", "a..b\n.\n", true, "a..b\n", ""},
      {"carriage returns anywhere", "A[] x\r<3\r\n.\r\n", true, "A[] x<3\n", ""},
      {"carriage returns in the terminator", "q\r\n\r.\r\r\nnext", true, "q\n", "next"},
      {"first line dot is payload", ".\nE<> true\n.\n", true, ".\nE<> true\n", ""},
      {"empty payload", "\n.\n", true, "\n", ""},
      {"dot inside a line", "x\n.a\n.\n", true, "x\n.a\n", ""},
      {"end of input before terminator", "E<> P.done\n.", false, "", ""},
      {"end of input after dot line without newline", "abc\n.", false, "", ""},
      {"input shorter than the window", "\n.", false, "", ""},
      {"empty input", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.input);
    std::ostringstream payload;
    EXPECT_EQ(readUntilDotLine(in, payload), c.complete);
    if (c.complete) {
      EXPECT_EQ(payload.str(), c.payload);
      // Reads the stream buffer directly, so blanks and newlines are kept and an end-of-file state
      // left by the reader does not matter.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.rest);
    }
  }
}

TEST(ReadLine, BoundedLines) {
  struct Case {
    const char* name;
    std::string input;
    LineStatus status;
    std::string line;
    std::string rest;
  };
  const std::string atLimit(10, 'a');
  const Case cases[] = {
      {"plain line", "quit\nnext", LineStatus::kComplete, "quit", "next"},
      {"carriage return stays", "quit\r\n", LineStatus::kComplete, "quit\r", ""},
      {"empty line", "\nx", LineStatus::kComplete, "", "x"},
      {"exactly at the limit", atLimit + "\nx", LineStatus::kComplete, atLimit, "x"},
      {"one over the limit", atLimit + "b\nx", LineStatus::kTooLong, atLimit, "x"},
      {"rest of a long line discarded", atLimit + "quit\nquit\nx", LineStatus::kTooLong, atLimit,
       "quit\nx"},
      {"long line at the end of input", atLimit + "bbbb", LineStatus::kTooLong, atLimit, ""},
      {"last line without newline", "quit", LineStatus::kUnterminated, "quit", ""},
      {"end of input", "", LineStatus::kEndOfInput, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.input);
    // The leftover value shows that readLine clears the line even when it reads no character.
    std::string line = "stale";
    EXPECT_EQ(readLine(in, atLimit.size(), line), c.status);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.rest);
  }
}

}  // namespace
