#include "smc/instance_series.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/exceptions.h"
#include "smc/concrete_run_test_support.h"

namespace {

// Leaves the loop variable's value, the instance being observed, as the floating-point result.
class LoopValue : public TrivialExpression {
 public:
  explicit LoopValue(Variable* loopVariable) : variable(loopVariable) {}
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState& state) override {
    state.doubleResult = variable->evaluate(state);
    return 0;
  }

 private:
  Variable* variable;
};

// Two dynamic templates whose live instances the tests set by hand; variable a is the loop
// variable of the per-instance expressions.
struct Fixture {
  Fixture() {
    network.start();
    table = std::make_shared<InstanceTable>(2);
    network.state->setInstances(table);
  }

  // A series as the query compilation makes it, over dynamic template `templateNumber`.
  SimulationSeries perInstance(int32_t templateNumber, const char* label) {
    Variable* a = network.net.a;
    SimulationTrajectories record;
    record.addSeries(ObjectRef<Expression>(new ForeachExpr(ObjectRef<Expression>(new LoopValue(a)),
                                                           a, templateNumber, "a")),
                     false, label);
    return record.series[0];
  }
  void live(int32_t templateNumber, std::vector<int32_t> ids) {
    (*table)[static_cast<size_t>(templateNumber)].numbers = std::move(ids);
  }
  std::vector<int32_t> idsOf(size_t from) const {
    std::vector<int32_t> ids;
    for (size_t i = from; i < series.size(); ++i) ids.push_back(series[i].instanceId);
    return ids;
  }
  void follow() { instances.follow(*network.state, series, pending); }

  run_test::RunNetwork network;
  std::shared_ptr<InstanceTable> table;
  std::vector<SimulationSeries> series;
  std::vector<PendingSample> pending;
  InstanceSeries instances;
};

TEST(InstanceSeries, EachInstanceThatBecomesLiveGetsACopyOfEveryPrototype) {
  Fixture f;
  SimulationTrajectories plain;
  plain.addSeries(ObjectRef<Expression>(new DoubleConstant(1)), false, "1");
  f.series = {f.perInstance(0, "first"), plain.series[0], f.perInstance(0, "second"),
              f.perInstance(1, "other")};
  f.pending.assign(f.series.size(), PendingSample{false, 0, 0});
  ASSERT_TRUE(f.series[0].isPrototype());
  ASSERT_FALSE(f.series[1].isPrototype());

  f.follow();  // nothing live yet
  EXPECT_EQ(f.series.size(), 4u);

  f.live(0, {3});
  f.follow();
  // Both prototypes over template 0, in list order; the one over template 1 sees nothing new.
  ASSERT_EQ(f.idsOf(4), (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(f.series[4].label, "first");
  EXPECT_EQ(f.series[5].label, "second");
  EXPECT_TRUE(f.series[4].recorded.empty());
  EXPECT_FALSE(f.series[4].ended);
  EXPECT_EQ(f.series[4].expression.get(), f.series[0].expression.get());
  ASSERT_EQ(f.pending.size(), 6u);
  EXPECT_TRUE(f.pending[4].recorded);
  EXPECT_TRUE(f.pending[5].recorded);

  f.follow();  // still live: no second copy
  EXPECT_EQ(f.series.size(), 6u);

  f.live(0, {5, 3});
  f.live(1, {7});
  f.follow();
  EXPECT_EQ(f.idsOf(6), (std::vector<int32_t>{5, 5, 7}));
  EXPECT_EQ(f.series[8].label, "other");

  // 3 is gone, then back (its process revived): a new series, the old one stays.
  f.live(0, {5});
  f.follow();
  EXPECT_EQ(f.series.size(), 9u);
  f.live(0, {5, 3});
  f.follow();
  EXPECT_EQ(f.idsOf(9), (std::vector<int32_t>{3, 3}));

  // A new run starts with nothing live; what was live at the end of the last run is forgotten
  // only by a step that sees it gone.
  f.live(0, {});
  f.live(1, {});
  f.follow();
  f.live(0, {3});
  f.follow();
  EXPECT_EQ(f.idsOf(11), (std::vector<int32_t>{3, 3}));
}

TEST(InstanceSeries, OnlyLiveInstancesAreObserved) {
  Fixture f;
  f.series = {f.perInstance(0, "p")};
  f.pending.assign(1, PendingSample{});
  ConcreteState& state = *f.network.state;
  // The prototype has no instance: it is never evaluated, before or after instances exist.
  EXPECT_FALSE(observes(f.series[0], state));
  f.live(0, {4});
  EXPECT_FALSE(observes(f.series[0], state));

  f.follow();
  SimulationSeries& copy = f.series[1];
  ASSERT_TRUE(observes(copy, state));
  EXPECT_EQ(observe(copy, state), 4);
  // The expression forgot the instance: evaluating it again unbound is refused.
  EXPECT_THROW(copy.expression->evaluate(state), Bug);

  copy.ended = true;
  EXPECT_FALSE(observes(copy, state));
  copy.ended = false;
  f.live(0, {});
  EXPECT_FALSE(observes(copy, state));
  // A state without instance records has no live instance.
  f.network.state->setInstances(nullptr);
  EXPECT_FALSE(observes(copy, state));

  SimulationTrajectories plain;
  plain.addSeries(ObjectRef<Expression>(new DoubleConstant(2.5)), false, "2.5");
  EXPECT_TRUE(observes(plain.series[0], state));
  EXPECT_EQ(observe(plain.series[0], state), 2.5);
}

}  // namespace
