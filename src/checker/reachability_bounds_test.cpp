// Sup and inf of clocks through the model checker, where several edges enter one location with a
// clock bounded at one value, strictly and weakly: the weak lower bound reaches further down than
// the strict one, whichever edge the search meets first.
#include "checker/reachability_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "checker/query_session_test_support.h"

namespace {

using query_test::QueryJob;
using query_test::Session;

// The guard of an edge from l0 into l2: x compared with the value v.
enum class Guard { kAbove, kAtLeast, kExactly };

const char* guardOperator(Guard guard) {
  switch (guard) {
    case Guard::kAbove: return " > ";
    case Guard::kAtLeast: return " >= ";
    case Guard::kExactly: return " == ";
  }
  return "";
}

// The invariants of l0 and l2, upper bounds of x at v + shift (none where the operator is empty).
struct Invariants {
  const char* name;
  const char* l0Operator;
  int l0Shift;
  const char* l2Operator;
  int l2Shift;
  bool aboveDisabled;  // l0 is left at v at the latest, where no guard x > v holds
};

const Invariants kInvariants[] = {
    {"no invariants", "", 0, "", 0, false},
    {"weak in l0, strict in l2", " <= ", 2, " < ", 2, false},
    {"strict in l0, weak in l2", " < ", 2, " <= ", 2, false},
    {"l0 left at v", " <= ", 0, "", 0, true},
};

// Edges from l0 into l2 guarded in the given order; edge k sets n to k + 1, and the edge
// `resetting` (none when -1) resets y, which otherwise runs with x.
struct Arrangement {
  std::vector<Guard> guards;
  int resetting = -1;
  int value = 0;
  const Invariants* invariants = nullptr;

  std::string describe() const {
    std::ostringstream text;
    text << "v = " << value << ", guards";
    for (Guard guard : guards) text << guardOperator(guard);
    text << "in this order, edge " << resetting << " resets y, " << invariants->name;
    return text.str();
  }

  std::string model() const {
    std::ostringstream text;
    text << "clock x, y;\nint[0,3] n = 0;\nprocess P() {\n  state l0"
         << invariant(invariants->l0Operator, invariants->l0Shift) << ", l2"
         << invariant(invariants->l2Operator, invariants->l2Shift) << ";\n  init l0;\n  trans ";
    for (size_t k = 0; k < guards.size(); ++k) {
      text << (k > 0 ? ",\n        " : "") << "l0 -> l2 { guard x" << guardOperator(guards[k])
           << value << "; assign n = " << k + 1 << (resets('y', k) ? ", y = 0" : "") << "; }";
    }
    text << ";\n}\nsystem P;\n";
    return text.str();
  }

  std::vector<size_t> edges() const {
    std::vector<size_t> all(guards.size());
    for (size_t k = 0; k < all.size(); ++k) all[k] = k;
    return all;
  }

  // The expected inf line of a clock over the states that the edges `taken` lead to: a clock
  // reset on one of them reaches 0, else v, weakly once one of the guards is weak.
  std::string infLine(char clock, const std::vector<size_t>& taken) const {
    const std::vector<size_t> entering = enabled(taken);
    const std::string name(1, clock);
    if (entering.empty()) return name + " ???";
    if (std::any_of(entering.begin(), entering.end(), [&](size_t k) { return resets(clock, k); })) {
      return name + " >= 0";
    }
    const bool weak = std::any_of(entering.begin(), entering.end(),
                                  [&](size_t k) { return guards[k] != Guard::kAbove; });
    return name + (weak ? " >= " : " > ") + std::to_string(value);
  }

  // The lines of the answer to "inf{cond}: x, y" where the condition selects the edges `taken`.
  std::string infAnswer(const std::vector<size_t>& taken) const {
    return infLine('x', taken) + "\n" + infLine('y', taken) + "\n";
  }

  // The line of the answer to "sup{P.l2}: x": l2's invariant bounds x.
  std::string supAnswer() const {
    if (enabled(edges()).empty()) return "x ???\n";
    if (*invariants->l2Operator == '\0') return "x < inf\n";
    return "x" + std::string(invariants->l2Operator) + std::to_string(value + invariants->l2Shift) +
           "\n";
  }

 private:
  std::string invariant(const char* op, int shift) const {
    if (*op == '\0') return "";
    return " { x" + std::string(op) + std::to_string(value + shift) + " }";
  }

  bool resets(char clock, size_t k) const {
    return clock == 'y' && static_cast<int>(k) == resetting;
  }

  std::vector<size_t> enabled(const std::vector<size_t>& taken) const {
    std::vector<size_t> kept;
    for (size_t k : taken) {
      if (!(invariants->aboveDisabled && guards[k] == Guard::kAbove)) kept.push_back(k);
    }
    return kept;
  }
};

// Two edges of distinct guards in both orders and three in every order; no edge resetting y, the
// first or the last one; each pair of invariants; at the value 0, where the weak bound is the
// lowest a clock takes and ends the search, and at 1.
std::vector<Arrangement> everyArrangement() {
  constexpr Guard kAbove = Guard::kAbove;
  constexpr Guard kAtLeast = Guard::kAtLeast;
  constexpr Guard kExactly = Guard::kExactly;
  const std::vector<std::vector<Guard>> orders = {
      {kAbove, kAtLeast},           {kAtLeast, kAbove},           {kAbove, kExactly},
      {kExactly, kAbove},           {kAtLeast, kExactly},         {kExactly, kAtLeast},
      {kAbove, kAtLeast, kExactly}, {kAbove, kExactly, kAtLeast}, {kAtLeast, kAbove, kExactly},
      {kAtLeast, kExactly, kAbove}, {kExactly, kAbove, kAtLeast}, {kExactly, kAtLeast, kAbove},
  };
  std::vector<Arrangement> arrangements;
  for (int value : {0, 1}) {
    for (const std::vector<Guard>& guards : orders) {
      for (int resetting : {-1, 0, static_cast<int>(guards.size()) - 1}) {
        for (const Invariants& invariants : kInvariants) {
          arrangements.push_back({guards, resetting, value, &invariants});
        }
      }
    }
  }
  return arrangements;
}

struct SearchConfig {
  SearchOrder order;
  Representation representation;
};

std::vector<SearchConfig> everyConfig() {
  std::vector<SearchConfig> configs;
  for (SearchOrder order :
       {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst, SearchOrder::kRandomDepthFirst}) {
    for (Representation representation :
         {Representation::kDbm, Representation::kCompact, Representation::kUnderApproximation,
          Representation::kOverApproximation}) {
      configs.push_back({order, representation});
    }
  }
  return configs;
}

std::string describe(const SearchConfig& config) {
  return "order " + std::to_string(static_cast<int>(config.order)) + ", representation " +
         std::to_string(static_cast<int>(config.representation));
}

// The lines of the answer to `query` after its header. The query holds: outright, or "maybe" over
// convex hulls.
std::string answer(Session& session, const std::string& query, const SearchConfig& config) {
  ObjectRef<QueryJob> job = session.run(query);
  if (job.get() == nullptr) return "not run";
  EXPECT_EQ(job->status, config.representation == Representation::kOverApproximation
                             ? JobStatus::kMaybeSatisfied
                             : JobStatus::kSatisfied)
      << query;
  const std::string message = session.checker->getMessage();
  return message.substr(message.find('\n') + 1);
}

// Where a line "x >= 3", "x > 3" or "x ???" of an inf answer stands in the order of reaching
// down: ">= v" below "> v" below ">= v + 1"; nothing reached above everything.
int depth(const std::string& line) {
  std::istringstream words(line);
  std::string clock, op;
  int value = 0;
  words >> clock >> op >> value;
  if (op == "???") return INT_MAX;
  return 2 * value + (op == ">" ? 1 : 0);
}

// No line of `part` reaches below the same line of `whole`.
void expectNotBelow(const std::string& part, const std::string& whole) {
  std::istringstream partLines(part), wholeLines(whole);
  std::string partLine, wholeLine;
  while (std::getline(partLines, partLine) && std::getline(wholeLines, wholeLine)) {
    EXPECT_GE(depth(partLine), depth(wholeLine)) << partLine << " reaches below " << wholeLine;
  }
}

TEST(ReachabilityInf, AWeakLowerBoundReachesBelowAStrictOneOfTheSameValue) {
  for (const Arrangement& arrangement : everyArrangement()) {
    for (const SearchConfig& config : everyConfig()) {
      SCOPED_TRACE(arrangement.describe() + ", " + describe(config));
      VerifierOptions options;
      options.searchOrder = config.order;
      options.representation = config.representation;
      options.hashSizeExponent = 16;  // bit-state hashing without the cost of the default table
      Session session(arrangement.model().c_str(), options);
      const std::string whole = answer(session, "inf{P.l2}: x, y", config);
      EXPECT_EQ(whole, arrangement.infAnswer(arrangement.edges()));
      for (size_t k : arrangement.edges()) {
        const std::string condition = "P.l2 && n == " + std::to_string(k + 1);
        const std::string part = answer(session, "inf{" + condition + "}: x, y", config);
        EXPECT_EQ(part, arrangement.infAnswer({k})) << condition;
        // A condition that selects part of a location never reaches below the whole of it.
        expectNotBelow(part, whole);
      }
      EXPECT_EQ(answer(session, "sup{P.l2}: x", config), arrangement.supAnswer());
    }
  }
}

}  // namespace
