/*
 * Tests the option commands at three levels: the key lookup, single option lines applied to a
 * state, and whole "setOptions" blocks read from a string stream. A last test looks at the
 * description document. The line tests are tables of `LineCase` run by `runLineCases`, which gives
 * every row its own `Fixture`, so rows don't affect one another and each starts from the default
 * options. A probe in place of a real model checker shows whether a line dropped it. The stream
 * tests also check what is left unread, because the command loop goes on from there.
 */
#include "server/options.h"

#include "server/model_checker_probe_test_support.h"
#include "server/protocol_error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using server_test::CountedProbe;

// A server state holding a model checker, so each test can see whether a line dropped it.
struct Fixture {
  ServerState state;
  bool dropped = false;
  // The probe reports through `dropped`, so the flag has to stay at its address while the probe
  // lives; a fixture is used in place and not copied.
  Fixture() { state.modelChecker = new CountedProbe(dropped); }
};

TEST(LookupOption, FindsEveryKeyExactly) {
  const char* keys[] = {"reuse",      "modest",        "hashsize",      "reduction",
                        "zoneFormat", "statistical",   "smcparametric", "representation",
                        "trace",      "extrapolation", "order"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const OptionEntry* entry = lookupOption(key, std::string(key).size());
    // An assertion that ends the test, since the next line dereferences the entry.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, key);
  }
  // Near misses: wrong case ("Order", "reusE", "zoneformat"), one letter too many ("orders",
  // "traced") or too few ("trac", "hashsiz"), and "sssss", which has the length of "order",
  // "reuse" and "trace" but is none of them.
  const char* others[] = {"Order", "orders", "zoneformat", "trac",  "", "representations",
                          "sssss", "traced", "hashsiz",    "reusE", "x"};
  for (const char* key : others) {
    SCOPED_TRACE(key);
    EXPECT_EQ(lookupOption(key, std::string(key).size()), nullptr);
  }
}

// One option line applied to a fresh state: what it stores, whether it drops the model checker,
// and the refusal it raises (empty for none).
struct LineCase {
  const char* line;
  bool drops;
  const char* refusal;
  // Further checks on the state after the line; null when the refusal and the drop say enough. It
  // is a plain function pointer, so the lambdas in the tables can't capture anything.
  void (*check)(const ServerState&);
};

void runLineCases(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    Fixture f;
    // Stays empty when nothing is thrown, so a row with the refusal "" also demands that the line
    // is accepted. Exceptions of other types are not caught here and fail the test.
    std::string refusal;
    try {
      applyOptionLine(f.state, c.line);
    } catch (const ProtocolError& e) {
      refusal = e.what();
    }
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(f.dropped, c.drops);
    // The flag shows that the probe was destroyed, this check that the state doesn't keep a
    // pointer to it.
    EXPECT_EQ(f.state.modelChecker == nullptr, c.drops);
    if (c.check != nullptr) c.check(f.state);
  }
}

// The start values, for rows that expect a field to be left alone. It stands at namespace scope so
// that the captureless lambdas can use it.
const VerifierOptions kStart;

// Numbers out of range are treated in two ways. "order", "extrapolation" and "hashsize" ignore
// them: "order 7" raises nothing and keeps the breadth-first start value. "reduction",
// "representation" and "zoneFormat" refuse them. In both cases the old value and the model checker
// stay.
TEST(ApplyOptionLine, IntegerKeys) {
  // Giving a key the value it already has keeps the model checker, as "reduction 1" and
  // "representation 1" show; "hashsize 27" is the exception and drops it although 27 is the start
  // value. Digits are read up to the first other character, so "order 1xyz" counts as 1, while
  // "order x" has no digits and "order 99999999999" doesn't fit an int, and both are refused.
  runLineCases({
      {"order 2", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.searchOrder, SearchOrder::kRandomDepthFirst);
       }},
      {"order 1xyz", true, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.searchOrder, SearchOrder::kDepthFirst); }},
      {"order 7", false, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.searchOrder, SearchOrder::kBreadthFirst); }},
      // The orders only the model checker runs are not the client's to set.
      {"order 3", false, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.searchOrder, SearchOrder::kBreadthFirst); }},
      {"order 5", false, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.searchOrder, SearchOrder::kBreadthFirst); }},
      {"order -1", false, "", nullptr},
      {"order x", false, "Bad integer value", nullptr},
      {"order 99999999999", false, "Bad integer value", nullptr},
      {"reduction 1", false, "", nullptr},
      {"reduction 3", true, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.reduction, Reduction::kExtreme); }},
      {"reduction 9", false, "Invalid reduction",
       [](const ServerState& s) { EXPECT_EQ(s.options.reduction, Reduction::kConservative); }},
      {"reduction -1", false, "Invalid reduction", nullptr},
      {"representation 1", false, "", nullptr},
      {"representation 3", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.representation, Representation::kOverApproximation);
       }},
      {"representation 0", true, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.representation, Representation::kDbm); }},
      {"representation 7", false, "Invalid representation",
       [](const ServerState& s) { EXPECT_EQ(s.options.representation, Representation::kCompact); }},
      {"representation -1", false, "Invalid representation", nullptr},
      {"representation ", false, "$syntax_error", nullptr},
      {"extrapolation 4", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.extrapolation, Extrapolation::kLowerUpper);
       }},
      {"extrapolation 0", false, "", nullptr},
      {"extrapolation 5", false, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.extrapolation, Extrapolation::kAutomatic); }},
      {"extrapolation no", false, "Bad integer value", nullptr},
      {"zoneFormat 1", false, "", nullptr},
      {"zoneFormat 0", true, "", [](const ServerState& s) { EXPECT_EQ(s.zoneFormat, 0); }},
      {"zoneFormat 2", false, "Invalid zone format",
       [](const ServerState& s) { EXPECT_EQ(s.zoneFormat, 1); }},
      {"hashsize 27", true, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.hashSizeExponent, 27); }},
      {"hashsize 5", true, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.hashSizeExponent, 5); }},
      {"hashsize 33", false, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.hashSizeExponent, 27); }},
      {"hashsize 4", false, "", nullptr},
  });
}

// One number sets two fields. 1 gives `kSome` without optimisation, while 2 and 3 both give
// `kOptimised` and differ in `traceOptimisation` only, so both fields have to be checked. 0 is the
// start value and drops nothing.
TEST(ApplyOptionLine, TraceSettings) {
  runLineCases({
      {"trace 0", false, "", nullptr},
      {"trace 1", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.traceKind, TraceKind::kSome);
         EXPECT_EQ(s.options.traceOptimisation, TraceOptimisation::kNone);
       }},
      {"trace 2", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.traceKind, TraceKind::kOptimised);
         EXPECT_EQ(s.options.traceOptimisation, TraceOptimisation::kShortest);
       }},
      {"trace 3", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.traceKind, TraceKind::kOptimised);
         EXPECT_EQ(s.options.traceOptimisation, TraceOptimisation::kFastest);
       }},
      {"trace 4", false, "Invalid setting for trace option",
       [](const ServerState& s) { EXPECT_EQ(s.options.traceKind, TraceKind::kNone); }},
  });
}

// "True" passes because it begins with "T", but a lower-case "t" is refused. "reuse F" repeats the
// start value and so keeps the model checker, whereas each accepted form of true changes it and
// drops the model checker.
TEST(ApplyOptionLine, FlagKeys) {
  runLineCases({
      {"reuse T", true, "", [](const ServerState& s) { EXPECT_TRUE(s.options.reuse); }},
      {"reuse 1", true, "", [](const ServerState& s) { EXPECT_TRUE(s.options.reuse); }},
      {"reuse True", true, "", [](const ServerState& s) { EXPECT_TRUE(s.options.reuse); }},
      {"reuse F", false, "", [](const ServerState& s) { EXPECT_FALSE(s.options.reuse); }},
      {"reuse yes", false, "Protocol violation: T, F, 0 or 1 expected", nullptr},
      {"reuse t", false, "Protocol violation: T, F, 0 or 1 expected", nullptr},
      // These two are stored without dropping the model checker.
      {"smcparametric 0", false, "",
       [](const ServerState& s) { EXPECT_FALSE(s.options.smcParametric); }},
      {"modest 1", false, "", [](const ServerState& s) { EXPECT_TRUE(s.options.modest); }},
      {"modest maybe", false, "Protocol violation: T, F, 0 or 1 expected",
       [](const ServerState& s) { EXPECT_FALSE(s.options.modest); }},
  });
}

// A line without a value is a syntax error, even if its key is known; a line with a value but an
// unknown key is ignored. That is why "   " is refused and " 1", an empty key with the value 1, is
// not. Only a blank ends the key: "order\t2" contains none and therefore has no value.
TEST(ApplyOptionLine, KeysAndValues) {
  runLineCases({
      {"", false, "$syntax_error", nullptr},
      {"reuse", false, "$syntax_error", nullptr},
      {"reuse    ", false, "$syntax_error", nullptr},
      {"   ", false, "$syntax_error", nullptr},
      // An empty key, an unknown key and keys of the wrong length are ignored.
      {" 1", false, "", nullptr},
      {"unknownKey 1", false, "", nullptr},
      {"ord 1", false, "", nullptr},
      {"Order 1", false, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.searchOrder, SearchOrder::kBreadthFirst); }},
      // The value starts after all blanks that follow the key.
      {"order     2", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.searchOrder, SearchOrder::kRandomDepthFirst);
       }},
      {"order\t2", false, "$syntax_error", nullptr},
  });
}

// The model checker is dropped before the values are judged: "statistical 1 0.01" fails at its
// first value and stores nothing, yet `drops` is true. Values are stored one by one, so
// "statistical 0.02" leaves `deltaMinus` at 0.02 and is refused for the missing `deltaPlus`. Only
// the last value, the time step, is optional: when it is absent, negative, not a number or too
// large, the old one stays and nothing is refused.
TEST(ApplyOptionLine, StatisticalParameters) {
  // The later rows probe the limits. The first five values must lie strictly between 0 and 1, so
  // 0, 1 and "nan" are refused; u0 and u1 must not be 0 but may be 1 or more. The bucket width and
  // count may be 0 but not negative, and a count of 3e9 is refused because it exceeds the int
  // maximum of 2147483647. The resolution is refused at 255 and 20001 and accepted at 20000.
  runLineCases({
      {"statistical 0.02 0.03 0.04 0.06 0.07 0.8 1.2 0.5 12.9 300.7 0.25", true, "",
       [](const ServerState& s) {
         // The values on this line all differ, so two exchanged positions would show up. Bucket
         // count and resolution lose their fractions: 12.9 becomes 12 and 300.7 becomes 300.
         const VerifierOptions& o = s.options;
         EXPECT_EQ(o.deltaMinus, 0.02);
         EXPECT_EQ(o.deltaPlus, 0.03);
         EXPECT_EQ(o.alpha, 0.04);
         EXPECT_EQ(o.beta, 0.06);
         EXPECT_EQ(o.epsilon, 0.07);
         EXPECT_EQ(o.u0, 0.8);
         EXPECT_EQ(o.u1, 1.2);
         EXPECT_EQ(o.bucketWidth, 0.5);
         EXPECT_EQ(o.bucketCount, 12);
         EXPECT_EQ(o.resolution, 300);
         EXPECT_EQ(o.timeStep, 0.25);
       }},
      {"statistical 0.02 0.03 0.04 0.06 0.07 0.8 1.2 0.5 12 300", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.resolution, 300);
         EXPECT_EQ(s.options.timeStep, kStart.timeStep);
       }},
      {"statistical 0.02 0.03 0.04 0.06 0.07 0.8 1.2 0.5 12 300 -1", true, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.timeStep, kStart.timeStep); }},
      {"statistical 0.02 0.03 0.04 0.06 0.07 0.8 1.2 0.5 12 300 dt", true, "",
       [](const ServerState& s) { EXPECT_EQ(s.options.timeStep, kStart.timeStep); }},
      {"statistical 0.02", true, "Bad value for statistical parameter deltaPlus",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.deltaMinus, 0.02);
         EXPECT_EQ(s.options.deltaPlus, kStart.deltaPlus);
       }},
      {"statistical 1 0.01", true, "Bad value for statistical parameter deltaMinus",
       [](const ServerState& s) { EXPECT_EQ(s.options.deltaMinus, kStart.deltaMinus); }},
      {"statistical 0.02 0.03 0.04 0.06 0.07 0.8 1.2 -0.5 12 300", true,
       "Bad value for statistical parameter histogram bucket width",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.u1, 1.2);
         EXPECT_EQ(s.options.bucketWidth, kStart.bucketWidth);
       }},
      {"statistical 0.1 0.1 0.1 0.1 0.1 0 1", true, "Bad value for statistical parameter u0",
       nullptr},
      {"statistical 0.1 0.1 0.1 0.1 0.1 1 0", true, "Bad value for statistical parameter u1",
       nullptr},
      {"statistical 0.1 0.1 0 0.1 0.1", true, "Bad value for statistical parameter alpha", nullptr},
      {"statistical 0.1 0.1 0.1 1 0.1", true, "Bad value for statistical parameter beta", nullptr},
      {"statistical 0.1 0.1 0.1 0.1 nan", true, "Bad value for statistical parameter epsilon",
       nullptr},
      {"statistical 0.1 0.1 0.1 0.1 0.1 1 2 0 -1", true,
       "Bad value for statistical parameter histogram bucket count", nullptr},
      {"statistical 0.1 0.1 0.1 0.1 0.1 1 2 0 3e9", true,
       "Bad value for statistical parameter histogram bucket count",
       [](const ServerState& s) { EXPECT_EQ(s.options.bucketCount, 0); }},
      {"statistical 0.1 0.1 0.1 0.1 0.1 1 2 0 0 255", true,
       "Resolution should be between 256 and 20000", nullptr},
      {"statistical 0.1 0.1 0.1 0.1 0.1 1 2 0 0 20001", true,
       "Resolution should be between 256 and 20000", nullptr},
      {"statistical 0.1 0.1 0.1 0.1 0.1 1 2 0 0 20000 1e999", true, "",
       [](const ServerState& s) {
         EXPECT_EQ(s.options.resolution, 20000);
         EXPECT_EQ(s.options.timeStep, kStart.timeStep);
       }},
  });
}

TEST(SetOptions, AppliesLinesUpToTheDotAndAnswersOk) {
  Fixture f;
  // "foo bar" must be skipped without ending the block, and "version" stands behind the dot as the
  // next command.
  std::istringstream in("order 1\nfoo bar\nmodest T\n.\nversion\n");
  std::ostringstream out;
  Session session{in, out, f.state};
  setOptions(session);
  EXPECT_EQ(out.str(), "ok\n.\n");
  EXPECT_EQ(f.state.options.searchOrder, SearchOrder::kDepthFirst);
  EXPECT_TRUE(f.state.options.modest);
  EXPECT_TRUE(f.dropped);
  // Reading on from the same stream shows that the handler took the "." line and nothing after it.
  std::string next;
  std::getline(in, next);
  EXPECT_EQ(next, "version");
}

// No "ok" may be written for a refused block. The refused line itself is consumed, so the next one
// read is "order 2", which has not been applied.
TEST(SetOptions, RefusedLineStopsReadingAndKeepsEarlierLines) {
  Fixture f;
  std::istringstream in("reuse 1\nreduction 7\norder 2\n.\n");
  std::ostringstream out;
  Session session{in, out, f.state};
  EXPECT_THROW(setOptions(session), ProtocolError);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(f.state.options.reuse);
  EXPECT_EQ(f.state.options.searchOrder, SearchOrder::kBreadthFirst);
  std::string next;
  std::getline(in, next);
  EXPECT_EQ(next, "order 2");
}

// The block has to end with a "." line; input that stops earlier is refused, and an unfinished
// last line such as "reuse" is not judged as an option. In the last row "statistical " has 12
// characters and the digits 87, together 99 and so one over the limit. That line is consumed with
// its newline, which leaves "quit" as the next command.
TEST(SetOptions, EndOfInputAndOverlongLinesAreRefused) {
  struct Case {
    const char* name;
    std::string input;
    std::string refusal;
    std::string rest;
  };
  const Case cases[] = {
      {"end of input", "order 1\n", "Protocol violation when receiving options", ""},
      {"end of input inside a line", "order 1\nreuse", "Protocol violation when receiving options",
       ""},
      {"line over 98 characters", "statistical " + std::string(87, '1') + "\nquit\n",
       "Option line too long", "quit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerState state;
    std::istringstream in(c.input);
    std::ostringstream out;
    Session session{in, out, state};
    try {
      setOptions(session);
      // Records the failure without throwing, so the checks after the catch still run.
      ADD_FAILURE() << "not refused";
    } catch (const ProtocolError& e) {
      EXPECT_EQ(std::string(e.what()), c.refusal);
    }
    EXPECT_EQ(out.str(), "");
    // The iterators read the stream's buffer directly, so this works even after the handler has
    // run into the end of input.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.rest);
  }
}

TEST(OptionsDocument, IsOneLineWithEveryOption) {
  const std::string document = optionsDocument();
  EXPECT_EQ(document.find('\n'), std::string::npos);
  // `rfind` with position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(document.rfind("<?xml version='1.0' encoding='UTF-8'?><server><option name='order' "
                           "type='choice' default='0' display='m_option_searchOrder'>",
                           0),
            0u);
  // The text runs from one option into the next, so it also fixes the order of "reuse" and
  // "smcparametric".
  EXPECT_NE(document.find("<option name='reuse' type='boolean' default='1' "
                          "display='m_option_reuse'/><option name='smcparametric'"),
            std::string::npos);
  EXPECT_NE(document.find("<parameter name='0' display='m_option_delta_minus' type='decimal' "
                          "rangemin='1e-99' rangemax='1' default='0.01' fracmin='1' "
                          "fracmax='9'/>"),
            std::string::npos);
  EXPECT_TRUE(document.ends_with("fracmax='9'/></option></server>"));
}

}  // namespace
