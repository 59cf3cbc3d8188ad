// The values the command-loop targets draw into requests: each lands where its kind belongs (a
// bound or count of a query, a value of a client's state, a clock at or past an invariant's end),
// and transcripts with drawn values are served whole.
#include "drawn_request_values.h"

#include "base/large_stack.h"
#include "fuzz_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// P waits until x = 2 under an invariant that ends at 2.5, then moves on.
const char* const kModel =
    "newXMLSystem3\n<nta><declaration>clock x; int done;</declaration>"
    "<template><name>P</name><location id=\"a\"><name>Wait</name>"
    "<label kind=\"invariant\">x &lt;= 2.5</label></location>"
    "<location id=\"b\"><name>Done</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/>"
    "<label kind=\"guard\">x &gt;= 2</label><label kind=\"assignment\">done = 1</label>"
    "</transition></template><system>system P;</system></nta>\n.\n";

const char* const kQueries =
    "modelCheck\nPr[<=5](<> done == 1)\n.\n"
    "modelCheck\nE[<=3; 10](max: done) \n.\n"
    "modelCheck\nsimulate 2 [<=4] {x}\n.\n"
    "modelCheck\nPr[#<=6](<> done == 1) >= Pr[x<=7](<> done == 1)\n.\n"
    "modelCheck\nE<> P.Done\n.\n";

const char* const kStates =
    "getTransitions\n0 \n.\n0 1 -2\n.\n1 0 3\n.\n.\n0 \n.\n"
    "modelCheckFromState\n0 \n.\n.\n0 \n.\nsimulate 1 [<=1] {x}\n.\n"
    "concreteGetSuccessor\n0\n1 0 3 0 0 1.5\n1 0 0 0\n.\n";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> tokensOf(const std::string& line) {
  std::vector<std::string> tokens;
  std::istringstream in(line);
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

// The one line a replacement changed, before and after.
struct ChangedLine {
  std::string before;
  std::string after;
};

ChangedLine changedLine(const std::string& before, const std::string& after) {
  const std::vector<std::string> a = linesOf(before);
  const std::vector<std::string> b = linesOf(after);
  EXPECT_EQ(a.size(), b.size());
  ChangedLine changed;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    if (a[k] == b[k]) continue;
    EXPECT_TRUE(changed.before.empty()) << "a second line changed: " << a[k];
    changed = {a[k], b[k]};
  }
  return changed;
}

// The tokens of the two lines that differ, in order.
std::vector<std::pair<std::string, std::string>> changedTokens(const ChangedLine& line) {
  const std::vector<std::string> a = tokensOf(line.before);
  const std::vector<std::string> b = tokensOf(line.after);
  std::vector<std::pair<std::string, std::string>> changed;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    if (a[k] != b[k]) changed.emplace_back(a[k], b[k]);
  }
  return changed;
}

TEST(DrawnRequestValues, QueryNumbersReplaceBoundsAndCounts) {
  const std::string transcript = std::string(kModel) + kQueries;
  std::set<std::string> lines;
  bool wholeAsDouble = false;
  bool largest = false;
  bool notFinite = false;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    SCOPED_TRACE(seed);
    const ChangedLine line = changedLine(transcript, fuzz::withDrawnQueryNumber(transcript, seed));
    // A query line, with one number in place of a bound or a count.
    EXPECT_TRUE(line.before.rfind("Pr", 0) == 0 || line.before.rfind("E[", 0) == 0 ||
                line.before.rfind("simulate", 0) == 0)
        << line.before;
    lines.insert(line.before);
    wholeAsDouble = wholeAsDouble || line.after.find(".0]") != std::string::npos;
    largest = largest || line.after.find("1.7976931348623157e308") != std::string::npos;
    notFinite = notFinite || line.after.find("1e308*10.0") != std::string::npos;
  }
  // Each query line that takes a bound or a count took a drawn number.
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_TRUE(wholeAsDouble);
  EXPECT_TRUE(largest);
  EXPECT_TRUE(notFinite);
  const std::string symbolic = std::string(kModel) + "modelCheck\nE<> P.Done\n.\n";
  EXPECT_EQ(fuzz::withDrawnQueryNumber(symbolic, 3), symbolic);
}

TEST(DrawnRequestValues, StateValuesReplaceConcreteValuesAndZoneBounds) {
  const std::string transcript = std::string(kModel) + kStates;
  bool concrete = false;
  bool zone = false;
  for (uint32_t seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    const ChangedLine line = changedLine(transcript, fuzz::withDrawnStateValue(transcript, seed));
    const auto tokens = changedTokens(line);
    ASSERT_EQ(tokens.size(), 1u) << line.after;
    if (line.before == "1 0 3 0 0 1.5") {
      // One of the three values: the integer, the reference clock or x.
      EXPECT_EQ(tokensOf(line.after).size(), 6u);
      concrete = true;
    } else {
      // The bound of a zone record.
      EXPECT_TRUE(line.before == "0 1 -2" || line.before == "1 0 3") << line.before;
      EXPECT_EQ(tokens[0].first, tokensOf(line.before)[2]);
      zone = true;
    }
  }
  EXPECT_TRUE(concrete);
  EXPECT_TRUE(zone);
}

TEST(DrawnRequestValues, StatesBeyondInvariantsStartAtOrPastTheirEnd) {
  const std::string transcript = std::string(kModel) + kStates;
  std::set<std::string> records;
  for (uint32_t seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    const std::string drawn = fuzz::withStateBeyondInvariant(transcript, seed);
    if (linesOf(drawn).size() == linesOf(transcript).size()) {
      // A value of the concrete state at or past 2.5.
      const auto tokens = changedTokens(changedLine(transcript, drawn));
      ASSERT_EQ(tokens.size(), 1u);
      EXPECT_GE(std::strtod(tokens[0].second.c_str(), nullptr), 2.5);
    } else {
      // A zone record inserted after the locations of a symbolic state: x_k >= 3, x_k > 3 or
      // x_k >= 4.
      const std::vector<std::string> before = linesOf(transcript);
      const std::vector<std::string> after = linesOf(drawn);
      std::size_t k = 0;
      while (before[k] == after[k]) ++k;
      EXPECT_EQ(after[k - 1], ".");
      EXPECT_EQ(after[k + 1], ".");
      records.insert(after[k]);
    }
  }
  std::set<std::string> bounds;
  for (const std::string& record : records) bounds.insert(tokensOf(record).at(2));
  EXPECT_EQ(bounds, (std::set<std::string>{"-6", "-5", "-8"}));
}

TEST(DrawnRequestValues, TranscriptsWithDrawnValuesAreServed) {
  // The command loop entry aborts on a fault of the server, the fault these values look for. The
  // invariant ends at 3 here: with a fraction in a bound of an invariant, runs step in the
  // statistical time step, and a run bounded by the largest double would take as many steps. The
  // concrete step is left out: it answers a clock at the largest double only with time.
  std::string model = kModel;
  model.replace(model.find("2.5"), 3, "3");
  const std::string transcript = model + kQueries + "getTransitions\n0 \n.\n0 1 -2\n.\n.\n0 \n.\n" +
                                 "modelCheckFromState\n0 \n.\n.\n0 \n.\nsimulate 1 [<=1] {x}\n.\n";
  for (uint32_t seed = 0; seed < 120; ++seed) {
    const std::string drawn = fuzz::withDrawnValue(transcript, seed);
    base::runOnLargeStack(
        [&] { fuzz::commandLoop(reinterpret_cast<const uint8_t*>(drawn.data()), drawn.size()); });
  }
}

}  // namespace
