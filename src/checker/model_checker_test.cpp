/*
 * Checks that constructing a ModelChecker from parsed model text and a set of options yields the
 * expected compiled system and search stages. The tests parse a small model into a ParsedModel,
 * hand its address to a checker, and inspect the outcome through the compiled system, the filter
 * registry or the properties published to a recording stage. Compilation runs inside the
 * constructor, so a failure shows either as an error added to the parsed model or as a thrown
 * SystemException. The parsed model is declared before its checker, so that it is destroyed after
 * it.
 */
#include "checker/model_checker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/typechecker/entry_points.h"
#include "model/exceptions.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/variable.h"
#include "pipeline/csp_transition_filter.h"
#include "pipeline/extrapolation_filter.h"
#include "pipeline/priority_filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/sorting_filter.h"
#include "pipeline/successor_filter_broadcast.h"
#include "storage/css_passed_waiting_list.h"
#include "storage/passed_list.h"

namespace {

// The baseline model: it compares clocks with constants only and resets x to 0, so it has neither
// clock differences nor non-zero clock assignments. Tests that expect lower-upper extrapolation
// under the automatic option depend on that. Sender enters the system directly, while Receiver
// enters through the instance R, which lets a test tell instance names from template names.
const char* const kTwoTemplates = R"(
int[0,3] n = 1;
clock x;
chan go;
process Sender() { state idle, sent; init idle; trans idle -> sent { sync go!; assign n = 2; }; }
process Receiver(int k) { state wait { x <= 5 }, done; init wait;
  trans wait -> done { guard x >= 1; sync go?; assign x := 0; }; }
R = Receiver(3);
system Sender, R;
)";

// Owns the parsed system that a checker points to, so it has to outlive that checker.
struct ParsedModel {
  explicit ParsedModel(const std::string& text) {
    QELT::parseXTABuffer(text.c_str(), &parsed, true);
    // ADD_FAILURE is used because fatal assertions cannot appear in a constructor. The test is
    // marked as failed but goes on with whatever was parsed.
    for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
  }
  QELT::TimedAutomataSystem parsed;
};

TEST(ModelChecker, ConstructionCompilesTheModelWithACopyOfTheOptions) {
  ParsedModel model(kTwoTemplates);
  VerifierOptions options;
  options.modest = true;
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, options));
  options.modest = false;  // a later change does not reach the model checker

  EXPECT_FALSE(model.parsed.hasErrors());
  // A fatal assertion, because the lines below dereference the system.
  ASSERT_NE(checker->getSystem().get(), nullptr);
  EXPECT_EQ(checker->getParsedSystem(), &model.parsed);
  EXPECT_TRUE(checker->getOptions().modest);
  EXPECT_TRUE(checker->getSystem()->simultaneousAssignment);
  EXPECT_EQ(checker->getMessage(), "");
  EXPECT_FALSE(checker->hasNonZeroClockAssignments());

  const auto& processes = checker->getSystem()->getProcesses();
  ASSERT_EQ(processes.size(), 2u);
  EXPECT_EQ(processes[0]->templateName, "Sender");
  EXPECT_EQ(processes[1]->getName(), "R");
  EXPECT_EQ(processes[1]->templateName, "Receiver");
}

// The counterpart of the baseline, whose only clock assignment is x := 0: here the edge sets x to
// 2, and the flag must turn true.
TEST(ModelChecker, ReportsNonZeroClockAssignments) {
  ParsedModel model(
      "clock x;\nprocess P() { state a, b; init a; trans a -> b { assign x := 2; }; }\n"
      "system P;\n");
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, VerifierOptions()));
  ASSERT_NE(checker->getSystem().get(), nullptr);
  EXPECT_TRUE(checker->hasNonZeroClockAssignments());
}

// The text parses without complaint, since ParsedModel would otherwise record a failure. The
// single error therefore comes from constructing the checker, which finds 5 outside the declared
// range 0 to 3, leaves the system null and does not throw.
TEST(ModelChecker, CompileErrorsBecomeErrorsOfTheModelAtTheirPosition) {
  const std::string text = "int[0,3] n = 5;\nprocess P() { state s; init s; }\nsystem P;\n";
  ParsedModel model(text);
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, VerifierOptions()));

  EXPECT_EQ(checker->getSystem().get(), nullptr);
  ASSERT_EQ(model.parsed.getErrors().size(), 1u);
  const QELT::error_t& error = model.parsed.getErrors()[0];
  EXPECT_EQ(error.message, "$Initial_value_out_of_range");
  EXPECT_EQ(error.start.line, 1u);
  EXPECT_EQ(error.position.end - error.position.start, 1);  // the offending "5"
}

TEST(ModelChecker, ResetDropsTheCompiledModel) {
  ParsedModel model(kTwoTemplates);
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, VerifierOptions()));
  // This second reference is taken before the reset, so the system survives when the checker gives
  // up its own.
  ObjectRef<System> system = checker->getSystem();
  ASSERT_NE(system.get(), nullptr);
  checker->reset();
  EXPECT_EQ(checker->getSystem().get(), nullptr);
  EXPECT_EQ(system->getProcesses().size(), 2u);  // a holder's reference stays valid
}

// Comparing x - y with a constant makes this a model with clock differences. The automatic option
// then picks the difference extrapolation, and a request for fastest traces is refused.
const char* const kClockDifference = R"(
clock x, y;
process P() { state a, b; init a; trans a -> b { guard x - y <= 2; }; }
system P;
)";

enum class ExtrapolationStage { kNone, kDifference, kLocal, kLowerUpper };

// Classifies the stage that the registry builds under the given name, and destroys it again on
// return. The casts run from the lower-upper type through the local one to the general one and the
// first match wins, so a stage that satisfies several casts gets the earliest answer. Reordering
// them could change the result.
ExtrapolationStage extrapolationOf(FilterConfiguration& registry, const char* name) {
  std::unique_ptr<pipeline::Connectable> stage(registry.create(name));
  if (stage == nullptr) return ExtrapolationStage::kNone;
  if (dynamic_cast<LULocalExtrapolationFilter*>(stage.get()))
    return ExtrapolationStage::kLowerUpper;
  if (dynamic_cast<LocalExtrapolationFilter*>(stage.get())) return ExtrapolationStage::kLocal;
  // A stage that fails this last cast as well marks the test as failed, though the function still
  // returns kDifference.
  EXPECT_NE(dynamic_cast<ExtrapolationFilter*>(stage.get()), nullptr);
  return ExtrapolationStage::kDifference;
}

// Tells whether the registry builds a stage of the given type under this name. A dynamic_cast of a
// null pointer gives null, so false covers both an absent stage and one of another type.
template <class Stage>
bool creates(FilterConfiguration& registry, const char* name) {
  std::unique_ptr<pipeline::Connectable> stage(registry.create(name));
  return dynamic_cast<Stage*>(stage.get()) != nullptr;
}

TEST(SearchPreparation, ExtrapolationFollowsTheOptionAndTheModel) {
  struct Case {
    const char* name;
    const char* model;
    Extrapolation option;
    ExtrapolationStage expected;
  };
  using E = Extrapolation;
  // The explicit options map straight to their stage, while the automatic rows show the choice
  // depending on the model: lower-upper for the baseline, difference once clocks are compared with
  // each other, and local once channel priorities are present.
  const Case cases[] = {
      {"automatic, plain model", kTwoTemplates, E::kAutomatic, ExtrapolationStage::kLowerUpper},
      {"automatic, clock difference", kClockDifference, E::kAutomatic,
       ExtrapolationStage::kDifference},
      {"none", kTwoTemplates, E::kNone, ExtrapolationStage::kNone},
      {"difference", kTwoTemplates, E::kDifference, ExtrapolationStage::kDifference},
      {"local", kTwoTemplates, E::kLocal, ExtrapolationStage::kLocal},
      {"lower and upper", kTwoTemplates, E::kLowerUpper, ExtrapolationStage::kLowerUpper},
      {"automatic with priorities",
       "chan c; chan priority default < c;\n"
       "process P() { state a; init a; trans a -> a { sync c!; }; }\n"
       "process Q() { state a; init a; trans a -> a { sync c?; }; }\nsystem P, Q;\n",
       E::kAutomatic, ExtrapolationStage::kLocal},
  };
  for (const Case& c : cases) {
    // Adds the name of the case to failure messages, which would otherwise point at the same lines
    // for every row.
    SCOPED_TRACE(c.name);
    ParsedModel model(c.model);
    VerifierOptions options;
    options.extrapolation = c.option;
    ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, options));
    // A failure here leaves the whole test, so the remaining rows are not tried.
    ASSERT_NE(checker->getSystem().get(), nullptr);
    FilterConfiguration& registry = checker->getFilterConfiguration();
    EXPECT_EQ(extrapolationOf(registry, "extrapolation-filter"), c.expected);
    // Both registry names must yield the same kind of extrapolation.
    EXPECT_EQ(extrapolationOf(registry, "brix-extrapolation-filter"), c.expected);
  }
}

// Feature-specific stages have to appear for models that need them and stay away from the others,
// so each kind is checked in both directions: priorities against the broadcast model, and
// broadcast against the baseline.
TEST(SearchPreparation, TheRegistryServesTheModelsFeatures) {
  ParsedModel priorities(
      "chan c; chan priority default < c;\n"
      "process P() { state a; init a; trans a -> a { sync c!; }; }\n"
      "process Q() { state a; init a; trans a -> a { sync c?; }; }\nsystem P, Q;\n");
  ObjectRef<ModelChecker> withPriorities(new ModelChecker(&priorities.parsed, VerifierOptions()));
  EXPECT_TRUE(creates<PriorityFilter>(withPriorities->getFilterConfiguration(), "copy-filter"));

  ParsedModel broadcast(
      "clock x; broadcast chan b;\n"
      "process P() { state a; init a; trans a -> a { sync b!; }; }\n"
      "process Q() { state a; init a; trans a -> a { guard x <= 2; sync b?; }; }\n"
      "system P, Q;\n");
  ObjectRef<ModelChecker> withBroadcast(new ModelChecker(&broadcast.parsed, VerifierOptions()));
  EXPECT_TRUE(creates<SuccessorFilterBroadcast>(withBroadcast->getFilterConfiguration(),
                                                "successor-filter"));
  EXPECT_FALSE(creates<PriorityFilter>(withBroadcast->getFilterConfiguration(), "copy-filter"));

  ParsedModel plain(kTwoTemplates);
  ObjectRef<ModelChecker> checker(new ModelChecker(&plain.parsed, VerifierOptions()));
  FilterConfiguration& registry = checker->getFilterConfiguration();
  EXPECT_FALSE(creates<SuccessorFilterBroadcast>(registry, "successor-filter"));
  EXPECT_FALSE(creates<CSPTransitionFilter>(registry, "transition-filter"));
  // With the default search order there is no sorting stage and the registry returns null. The
  // unique_ptr frees the stage if one is built after all.
  EXPECT_EQ(std::unique_ptr<pipeline::Connectable>(registry.create("sorting-filter")), nullptr);
  EXPECT_TRUE(creates<CSSPassedWaitingList>(registry, "passed-waiting-list"));
  EXPECT_TRUE(creates<CSSPassedList>(registry, "passed-list"));
}

TEST(SearchPreparation, SearchOrdersChooseTheSortingStageAndTheAuxiliaryVariables) {
  ParsedModel model(kTwoTemplates);
  VerifierOptions random;
  random.searchOrder = SearchOrder::kRandomDepthFirst;
  ObjectRef<ModelChecker> randomChecker(new ModelChecker(&model.parsed, random));
  EXPECT_TRUE(
      creates<RandomSortingFilter>(randomChecker->getFilterConfiguration(), "sorting-filter"));
  // The dot calls the reference's own reset, which lets go of the checker. That differs from
  // checker->reset(), which drops the compiled model but keeps the checker.
  randomChecker.reset();

  VerifierOptions distance;
  distance.searchOrder = SearchOrder::kByDistance;
  ObjectRef<ModelChecker> distanceChecker(new ModelChecker(&model.parsed, distance));
  EXPECT_NE(distanceChecker->getSystem()->findVariable("#dist"), nullptr);
  distanceChecker.reset();

  // Ordering by cost needs something to measure. Without a trace optimisation the constructor
  // throws, whereas the shortest-trace options below supply the criterion, and with it the
  // variable #depth and a trace store.
  VerifierOptions costWithoutCriterion;
  costWithoutCriterion.searchOrder = SearchOrder::kDepthFirstByCost;
  EXPECT_THROW(ObjectRef<ModelChecker>(new ModelChecker(&model.parsed, costWithoutCriterion)),
               SystemException);

  VerifierOptions shortest;
  shortest.searchOrder = SearchOrder::kDepthFirstByCost;
  shortest.traceKind = TraceKind::kOptimised;
  shortest.traceOptimisation = TraceOptimisation::kShortest;
  ObjectRef<ModelChecker> shortestChecker(new ModelChecker(&model.parsed, shortest));
  EXPECT_TRUE(
      creates<CostSortingFilter>(shortestChecker->getFilterConfiguration(), "sorting-filter"));
  EXPECT_NE(shortestChecker->getSystem()->findVariable("#depth"), nullptr);
  EXPECT_NE(shortestChecker->getTraceStore().get(), nullptr);
}

// Compares the clock count of a plain checker with that of a fastest-trace checker on the same
// model. If the plain system counts c clocks, indices 0 to c - 1 are taken, so the added clock has
// index c and the total becomes c + 1.
TEST(SearchPreparation, FastestTracesAddAClockTheClientNeverSees) {
  ParsedModel model(kTwoTemplates);
  VerifierOptions fastest;
  fastest.traceKind = TraceKind::kOptimised;
  fastest.traceOptimisation = TraceOptimisation::kFastest;
  {
    ObjectRef<ModelChecker> plain(new ModelChecker(&model.parsed, VerifierOptions()));
    const uint64_t clocks = plain->getSystem()->clockCount();
    // excludedClock() takes no checker as an argument, so its value is shared state. The plain
    // checker must leave it at -1, the value for no excluded clock.
    EXPECT_EQ(excludedClock(), -1);
    plain.reset();

    ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, fastest));
    ObjectRef<System> system = checker->getSystem();
    EXPECT_EQ(system->clockCount(), clocks + 1);
    EXPECT_EQ(excludedClock(), static_cast<int32_t>(clocks));
    EXPECT_NE(system->findVariable("#tau"), nullptr);
    EXPECT_EQ(extrapolationOf(checker->getFilterConfiguration(), "extrapolation-filter"),
              ExtrapolationStage::kLowerUpper);
    // The clock never reaches the client's text of a state.
    OwnedState initial = system->makeInitialState(nullptr);
    std::ostringstream text;
    initial->writeProtocol(text, false);
    // The spaces on both sides keep the search from finding a short index inside a longer number,
    // such as 2 inside 12.
    EXPECT_EQ(text.str().find(" " + std::to_string(clocks) + " "), std::string::npos) << text.str();
  }
  EXPECT_EQ(excludedClock(), -1);  // the model checker took it with it
}

// A constructor that throws must undo what it set up: the excluded clock is back at -1 and the
// parsed model carries no errors. The same parsed model is then used again with shortest traces,
// which clock differences do not rule out.
TEST(SearchPreparation, RefusalsLeaveTheModelCheckerReset) {
  ParsedModel model(kClockDifference);
  VerifierOptions fastest;
  fastest.traceKind = TraceKind::kOptimised;
  fastest.traceOptimisation = TraceOptimisation::kFastest;
  EXPECT_THROW(ObjectRef<ModelChecker>(new ModelChecker(&model.parsed, fastest)), SystemException);
  EXPECT_EQ(excludedClock(), -1);
  EXPECT_FALSE(model.parsed.hasErrors());

  VerifierOptions shortest;
  shortest.traceKind = TraceKind::kOptimised;
  shortest.traceOptimisation = TraceOptimisation::kShortest;
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, shortest));
  EXPECT_TRUE(checker->hasClockDifferences());
  EXPECT_EQ(extrapolationOf(checker->getFilterConfiguration(), "extrapolation-filter"),
            ExtrapolationStage::kDifference);
}

// Records every property a stage receives.
class RecordingStage : public pipeline::Connectable {
 public:
  // Stores the two pointers in order of arrival and copies nothing, so the entries are usable only
  // as long as the published values live.
  void setProperty(const char* key, const void* value) override {
    received.push_back({key, value});
  }
  // Returns the first entry that matches the key. A missing key records a failure and gives null,
  // so T has to be a pointer type, and callers that dereference the result need a key published
  // with a non-null value.
  template <class T>
  T valueOf(const base::PropertyKey<T>& key) const {
    for (const auto& [k, v] : received) {
      if (auto value = base::matchProperty(key, k, v)) return *value;
    }
    ADD_FAILURE() << "not published: " << key.text;
    return nullptr;
  }
  // Keeps order and duplicates, which the checks on neighbouring entries and on the total rely on.
  std::vector<std::pair<const char*, const void*>> received;
};

TEST(SearchPreparation, PublishedValuesPointIntoTheModelChecker) {
  ParsedModel model(kTwoTemplates);
  VerifierOptions options;
  options.representation = Representation::kDbm;
  options.reuse = true;
  options.progress = true;
  options.hashSizeExponent = 20;
  options.reduction = Reduction::kAggressive;
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, options));
  RecordingStage stage;
  checker->publishSearchOptions(stage);
  auto flag = [&](const auto& key) -> bool { return *stage.valueOf(key); };
  auto number = [&](const auto& key) -> int64_t { return *stage.valueOf(key); };
  EXPECT_FALSE(flag(pipeline::kPropertyReduce));
  EXPECT_TRUE(flag(pipeline::kPropertyReuse));
  EXPECT_FALSE(flag(pipeline::kPropertySilent));
  EXPECT_TRUE(flag(pipeline::kPropertyReuseKeys));
  // The extrapolation option was left automatic, and the baseline model resolves it to
  // lower-upper.
  EXPECT_TRUE(flag(pipeline::kPropertyExtrapolateLu));
  EXPECT_FALSE(flag(pipeline::kPropertyUsePolyhedra));
  EXPECT_EQ(number(pipeline::kPropertyPassedSize), 20);
  EXPECT_EQ(number(pipeline::kPropertySpaceOpt), 2);
  EXPECT_EQ(stage.valueOf(pipeline::kPropertySystem), checker->getSystem().get());
  EXPECT_EQ(stage.valueOf(pipeline::kPropertyExpressionInfo), &checker->getBounds());
  // Null is the published value here. A key that was not published would also give null, but
  // valueOf would record a failure.
  EXPECT_EQ(stage.valueOf(pipeline::kPropertyTraceStore), nullptr);
  EXPECT_EQ(stage.valueOf(pipeline::kPropertyPruning), nullptr);
  // The compiler's scalarset tables follow the space option.
  size_t spaceOpt = 0;
  while (spaceOpt < stage.received.size() &&
         stage.received[spaceOpt].first != pipeline::kPropertySpaceOpt.text) {
    ++spaceOpt;
  }
  // Covers both ways the next entry can be absent: the key was not found, so spaceOpt equals the
  // size, or it was the last one received.
  ASSERT_LT(spaceOpt + 1, stage.received.size());
  EXPECT_EQ(stage.received[spaceOpt + 1].first, pipeline::kPropertyScalarsetInfo.text);

  EXPECT_NE(stage.received[spaceOpt + 1].second, nullptr);
  // Pins the total, so publishing one more or one fewer property has to be matched here.
  EXPECT_EQ(stage.received.size(), 16u);
}

}  // namespace
