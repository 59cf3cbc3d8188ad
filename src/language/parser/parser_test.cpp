// Entry points, drivers and position tracking.
#include "language/parser/parser.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <string>

#include "language/exceptions.h"
#include "language/parser/recording_builder.h"

namespace {

// Parses with a fresh builder that takes T for a type name, which the select case "j : T" needs.
// The return value is dropped and trace() leaves errors out, so a test that cares about either
// must call parseSystemText itself.
std::string traceOf(const char* text, int32_t part, bool newSyntax = true) {
  RecordingBuilder builder;
  builder.typeNames = {"T"};
  QELT::parseSystemText(text, &builder, newSyntax, part, "");
  return builder.trace();
}

TEST(ParserDriver, EachPartStartsItsOwnSubGrammar) {
  struct Case {
    int32_t part;
    const char* text;
    const char* trace;
  };
  // In the sync rows the mark decides the direction: "?" gives 0, "!" gives 1 and no mark gives 2,
  // whereas an unmarked message label gives 0. The system line ends with done() under PART_XTA but
  // not under PART_SYSTEM, and an empty declaration text is accepted without a single operation.
  const Case cases[] = {
      {QELT::PART_GUARD, "x > 1", "exprId(x) exprNar(1) exprBinary(GT) procGuard()"},
      {QELT::PART_INVARIANT, "x <= 5", "exprId(x) exprNar(5) exprBinary(LE)"},
      {QELT::PART_SYNC, "c!", "exprId(c) procSync(1)"},
      {QELT::PART_SYNC, "c[1]?", "exprId(c) exprNar(1) exprArray() procSync(0)"},
      {QELT::PART_SYNC, "c", "exprId(c) procSync(2)"},
      {QELT::PART_ASSIGN, "x = 1, y++",
       "exprId(x) exprNar(1) exprAssignment(ASSIGN) exprId(y) "
       "exprPostIncrement() exprComma() procUpdate()"},
      {QELT::PART_PROBABILITY, "3", "exprNar(3) procProb()"},
      {QELT::PART_EXPONENTIALRATE, "1:2", "exprNar(1) exprNar(2) exprBinary(FRACTION)"},
      {QELT::PART_SELECT, "i : int[0,3], j : T",
       "exprNar(0) exprNar(3) typeBoundedInt(0) procSelect(i) typeName(0,T) procSelect(j)"},
      {QELT::PART_PARAMETERS, "int a, const bool &b",
       "typeInt(0) declParameter(a,0) typeBool(1) declParameter(b,1)"},
      {QELT::PART_EXPRESSION_LIST, "a, b", "exprId(a) exprId(b) exprComma()"},
      {QELT::PART_INSTANCELINE, "P", "instanceName(P,0)"},
      {QELT::PART_INSTANCELINE, "P(1, 2)",
       "instanceNameBegin(P) exprNar(1) exprNar(2) instancNameEnd(P,2)"},
      {QELT::PART_MESSAGE, "c", "exprId(c) procMessage(0)"},
      {QELT::PART_UPDATE, "x = 2", "exprId(x) exprNar(2) exprAssignment(ASSIGN) procLscUpdate()"},
      {QELT::PART_CONDITION, "x > 2", "exprId(x) exprNar(2) exprBinary(GT) procCondition()"},
      {QELT::PART_SYSTEM, "P1 = P(); system P1;",
       "instantiationBegin(P1,0,P) instantiationEnd(P1,0,P,0) process(P1)"},
      {QELT::PART_XTA, "system P;", "process(P) done()"},
      {QELT::PART_DECLARATION, "", ""},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows are compared by the same statement.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(traceOf(c.text, c.part), c.trace);
  }
}

TEST(ParserDriver, ReturnsFailureOnlyWhenTheParserGivesUp) {
  RecordingBuilder recovered;
  // The declaration of x breaks off at the semicolon and the parser resumes with y. The trace
  // shows how far the first one got: its typeInt and typeDuplicate were made, its declVar and
  // typePop were not.
  EXPECT_EQ(QELT::parseSystemText("int x = ; int y;", &recovered, true, QELT::PART_DECLARATION, ""),
            0);
  EXPECT_EQ(recovered.errors.size(), 1u);
  EXPECT_EQ(recovered.trace(),
            "typeInt(0) typeDuplicate() typeInt(0) typeDuplicate() declVar(y,0) typePop()");

  RecordingBuilder failed;
  // The text ends where the right operand is due, so no later token is left to resume at.
  EXPECT_EQ(QELT::parseSystemText("x >", &failed, true, QELT::PART_GUARD, ""), -1);
  ASSERT_EQ(failed.errors.size(), 1u);
}

TEST(ParserDriver, AnUnknownPartIsASyntaxErrorAtTheFirstToken) {
  RecordingBuilder builder;
  // The part is a plain int32_t, so a value outside XTAPart (0 to 20) can be passed. It shows up
  // as an error about whatever token the text begins with, here the name x.
  EXPECT_EQ(QELT::parseSystemText("x", &builder, true, 42, ""), -1);
  ASSERT_EQ(builder.errors.size(), 1u);
  EXPECT_EQ(builder.errors[0].message, "$syntax_error: $unexpected T_ID");

  RecordingBuilder empty;
  // With an empty text the first token is already the end of the input, so that is the one named.
  EXPECT_EQ(QELT::parseSystemText("", &empty, true, -1, ""), -1);
  ASSERT_EQ(empty.errors.size(), 1u);
  EXPECT_EQ(empty.errors[0].message, "$syntax_error: $unexpected $end");
}

TEST(ParserDriver, TextsFollowEachOtherInThePositionSpace) {
  RecordingBuilder builder;
  QELT::parseSystemText("ab", &builder, true, QELT::PART_EXPRESSION, "/first");
  QELT::parseSystemText("cd", &builder, true, QELT::PART_EXPRESSION, "/second");
  ASSERT_EQ(builder.lines.size(), 2u);
  const RecordedLine& first = builder.lines[0];
  const RecordedLine& second = builder.lines[1];
  EXPECT_EQ(first.path, "/first");
  EXPECT_EQ(second.path, "/second");
  // Two characters of "ab" plus the single step between texts. Only the difference is checked,
  // because the absolute position depends on what was parsed earlier in the process.
  EXPECT_EQ(second.position, first.position + 2 + 1);
  EXPECT_EQ(first.offset, 0u);
  EXPECT_EQ(second.offset, 0u);
  EXPECT_EQ(first.line, 1u);
  EXPECT_EQ(second.line, 1u);
  QELT::position_t ab = builder.positionOf("exprId(ab)");
  QELT::position_t cd = builder.positionOf("exprId(cd)");
  EXPECT_EQ(ab.start, static_cast<int32_t>(first.position));
  // The end is exclusive: a name of two characters at p has the range p to p + 2.
  EXPECT_EQ(ab.end, ab.start + 2);
  EXPECT_EQ(cd.start, static_cast<int32_t>(second.position));
}

TEST(ParserDriver, LineEndsAreRecordedWithTheRunningOffset) {
  RecordingBuilder builder;
  QELT::parseSystemText("int a;\nint b;\n\nint c;", &builder, true, QELT::PART_DECLARATION, "/d");
  ASSERT_EQ(builder.lines.size(), 3u);
  uint32_t start = builder.lines[0].position;
  EXPECT_EQ(builder.lines[1].line, 2u);
  // "int a;" and its line end make 7 characters.
  EXPECT_EQ(builder.lines[1].offset, 7u);
  EXPECT_EQ(builder.lines[1].position, start + 7);
  EXPECT_EQ(builder.lines[2].line, 4u);  // a run of two line ends is one step
  // "int b;" with its line end adds 7 and the empty line adds 1: 7 + 7 + 1 = 15.
  EXPECT_EQ(builder.lines[2].offset, 15u);
  EXPECT_EQ(builder.lines[2].path, "/d");
}

TEST(ParserDriver, PositionSetPathAndAdvanceServeTheXmlReader) {
  RecordingBuilder builder;
  QELT::positionSetPath(&builder, "/nta/template[1]/name");
  ASSERT_EQ(builder.lines.size(), 1u);
  uint32_t start = builder.lines[0].position;
  EXPECT_EQ(builder.lines[0].line, 1u);
  EXPECT_TRUE(builder.currentPosition().isUnset());  // the range is not touched
  QELT::positionAdvance(&builder, 4);
  EXPECT_EQ(builder.currentPosition(), QELT::position_t(start, start + 4));
  // The second piece starts where the first ended, so the ranges of consecutive pieces touch
  // without a gap.
  QELT::positionAdvance(&builder, 1);
  EXPECT_EQ(builder.currentPosition(), QELT::position_t(start + 4, start + 5));
}

TEST(ParserDriver, TextStopsAtAZeroByte) {
  // The array goes on after the zero byte, but a char pointer carries no length, so the text ends
  // there and " + b" is not parsed.
  const char text[] = "a\0 + b";
  RecordingBuilder builder;
  EXPECT_EQ(QELT::parseSystemText(text, &builder, true, QELT::PART_EXPRESSION, ""), 0);
  EXPECT_EQ(builder.trace(), "exprId(a)");
}

TEST(ParserDriver, ModelsAndQueriesFromStreams) {
  FILE* model = std::tmpfile();
  ASSERT_NE(model, nullptr);
  std::string text = "int x;\n";
  // These lines bring the text to about 52,000 characters, so a scanner buffer smaller than that
  // has to be refilled in the middle of the model.
  for (int i = 0; i < 3000; ++i)
    text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  text += "system P;\n";
  std::fputs(text.c_str(), model);
  // Parsing starts at the stream's current position, which after writing is its end; without the
  // rewind there would be no model to read.
  std::rewind(model);
  RecordingBuilder builder;
  EXPECT_EQ(QELT::parseSystemFile(model, &builder, true), 0);
  std::fclose(model);
  EXPECT_TRUE(builder.errors.empty());
  EXPECT_EQ(builder.calls.back(), "done()");
  EXPECT_EQ(builder.calls[builder.calls.size() - 2], "process(P)");
  // 1 for the start, 1 for the line of x, 3000 for the loop and 1 for the system line.
  EXPECT_EQ(builder.lines.size(), 3003u);  // the start and one per line end

  FILE* queries = std::tmpfile();
  ASSERT_NE(queries, nullptr);
  std::fputs("A[] x\n\nE<> y\n", queries);
  std::rewind(queries);
  RecordingBuilder queryBuilder;
  EXPECT_EQ(QELT::parsePropertyFile(queries, &queryBuilder), 0);
  std::fclose(queries);
  // The blank line between the two queries adds no call.
  EXPECT_EQ(queryBuilder.trace(),
            "exprId(x) exprUnary(AG) property() exprId(y) exprUnary(EF) property()");
}

TEST(ParserDriver, AZeroByteInsideAStreamIsAStrayCharacter) {
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  const char text[] = "A[] a\0b";
  // fwrite with an explicit length is needed because fputs would stop at the inner zero byte.
  // Subtracting 1 drops only the terminator of the literal, which leaves 7 bytes.
  std::fwrite(text, 1, sizeof text - 1, stream);
  std::rewind(stream);
  RecordingBuilder builder;
  EXPECT_EQ(QELT::parsePropertyFile(stream, &builder), -1);
  std::fclose(stream);
  // One stray byte gives two reports: the symbol itself, then the T_ERROR token that stands in its
  // place where the query should end.
  ASSERT_EQ(builder.errors.size(), 2u);
  EXPECT_EQ(builder.errors[0].message, "$Unknown_symbol");
  EXPECT_EQ(builder.errors[1].message, "$syntax_error: $unexpected T_ERROR, $expecting $end");
}

TEST(ParserDriver, ABuilderThatRefusesEndsTheParseWithItsException) {
  struct Refusing : RecordingBuilder {
    void exprId(const char*) override {
      throw QELT::NotSupportedException("exprId is not supported");
    }
  } builder;
  EXPECT_THROW(QELT::parseSystemText("a + b", &builder, true, QELT::PART_EXPRESSION, ""),
               QELT::NotSupportedException);
  // The parser state was released: the next parse runs normally.
  RecordingBuilder next;
  // Anything left over from the abandoned text or its start token would show up in this result or
  // trace.
  EXPECT_EQ(QELT::parseSystemText("/* c */ x", &next, true, QELT::PART_EXPRESSION, ""), 0);
  EXPECT_EQ(next.trace(), "exprId(x)");
}

TEST(ParserDriver, ATypeExceptionIsReportedAndSkipsTheRestOfTheAction) {
  RecordingBuilder builder;
  builder.throwOn = {"exprId(bad)"};
  EXPECT_EQ(QELT::parseSystemText("bad + 1", &builder, true, QELT::PART_EXPRESSION, ""), 0);
  ASSERT_EQ(builder.errors.size(), 1u);
  EXPECT_EQ(builder.errors[0].message, "$test_failure");
  // The recorder stores a call before it throws, so exprId(bad) is still listed. The number and
  // the sum belong to later grammar actions and are therefore made as usual.
  EXPECT_EQ(builder.trace(), "exprId(bad) exprNar(1) exprBinary(PLUS)");

  // Here the throwing call is followed by another one within the same action, which is the case
  // where something gets skipped.
  RecordingBuilder query;
  query.throwOn = {"exprUnary(AG_MULT)"};
  EXPECT_EQ(QELT::parsePropertyBuffer("A[]* x", &query), 0);
  EXPECT_EQ(query.trace(), "exprId(x) exprUnary(AG_MULT)");  // property() is not made
  EXPECT_EQ(query.errors.size(), 1u);
}

TEST(ParserDriver, ALongExceptionMessageIsCutTo255Characters) {
  struct Verbose : RecordingBuilder {
    // The message has 304 characters, so the cut removes 45 of the x and the whole "%s%n" tail.
    void exprId(const char*) override { throw QELT::TypeException(std::string(300, 'x') + "%s%n"); }
  } builder;
  QELT::parseSystemText("a", &builder, true, QELT::PART_EXPRESSION, "");
  ASSERT_EQ(builder.errors.size(), 1u);
  EXPECT_EQ(builder.errors[0].message, std::string(255, 'x'));
}

// The parser's stacks hold a pointer per name, not the name itself: a parse fits the stack of an
// ordinary thread (its stacks once took 800 KB of the caller's stack).
TEST(ParserDriver, AParseFitsTheStackOfAnOrdinaryThread) {
  // pthread_create takes a plain function pointer, hence the static member; the object passed as
  // the argument carries the trace back to the test.
  struct Parse {
    std::string trace;
    static void* run(void* argument) {
      static_cast<Parse*>(argument)->trace =
          traceOf("int a; int f(int b) { return a + b; }", QELT::PART_DECLARATION);
      return nullptr;
    }
  } parse;
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  // 512 << 10 is 524,288 bytes, less than the 800 KB named above, so a parse with stacks of that
  // size would overrun this thread. std::thread offers no way to set a stack size.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, std::size_t{512} << 10), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, Parse::run, &parse), 0);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  // The trace may be read only after the join, which orders the thread's write before this read.
  // exprId(b) comes from the return statement, so finding it shows that the parse got into the
  // function body.
  EXPECT_NE(parse.trace.find("exprId(b)"), std::string::npos) << parse.trace;
}

}  // namespace
