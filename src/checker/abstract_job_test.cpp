/*
 * Checks a job's expression list and its trace hand-over through a minimal concrete subclass. The
 * first test tells expressions apart by their constant values, read singly through a cast and in
 * list order through a visitor. The second watches a trace's reference count while the job is
 * handed the traces it already holds.
 */
#include "checker/abstract_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/trivial_expressions.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/trace_store.h"

namespace {

class TestJob : public AbstractJob {
 public:
  using AbstractJob::AbstractJob;
  void resetLoadStatistic() override {}
  void tick() override { ++ticks; }
  void fail(const std::string&) override {}
  int ticks = 0;
};

ObjectRef<TestJob> makeJob(PropertyKind kind) {
  return ObjectRef<TestJob>(new TestJob({3, 1, kind}, QELT::expression_t::createConstant(1)));
}

// Records the constant values of the expressions it visits.
class ConstantVisitor : public ExpressionVisitor {
 public:
  void visitConstant(Constant& c) override { values.push_back(c.getValue()); }
  std::vector<int32_t> values;
};

TEST(AbstractJob, ExpressionPairsAndTheTrueDefault) {
  ObjectRef<TestJob> job = makeJob(PropertyKind::kReach);
  auto constantValue = [](const ObjectRef<Expression>& e) {
    auto* c = dynamic_cast<Constant*>(e.get());
    // -1 marks an expression that is not a Constant; no expected value here equals it.
    return c == nullptr ? -1 : c->getValue();
  };
  EXPECT_EQ(constantValue(job->getExpression(0)), 1) << "no pair: the constant true";

  const QELT::expression_t f1 = QELT::expression_t::createConstant(7);
  const QELT::expression_t f2 = QELT::expression_t::createConstant(9);
  job->addExpression(f1, ObjectRef<Expression>(new Constant(7)));
  job->addExpression(f2, ObjectRef<Expression>(new Constant(9)));
  EXPECT_EQ(job->getExpressionCount(), 2u);
  EXPECT_TRUE(job->getFormula(0).equal(f1));
  EXPECT_TRUE(job->lastFormula().equal(f2));
  EXPECT_EQ(job->lastExpression(), job->getExpression(1));
  // Index 5 lies past the two pairs, so the result is the default 1, not the stored 7 or 9.
  EXPECT_EQ(constantValue(job->getExpression(5)), 1);

  ConstantVisitor visitor;
  job->acceptAll(visitor);
  EXPECT_EQ(visitor.values, (std::vector<int32_t>{7, 9}));

  job->clearExpressions();
  EXPECT_EQ(job->getExpressionCount(), 0u);
}

TEST(AbstractJob, SetTracesWithTheHeldTracesKeepsThem) {
  ObjectRef<TestJob> job = makeJob(PropertyKind::kReach);
  ObjectRef<MemoryTraceStore> store(new MemoryTraceStore);
  store->add(nullptr, -1);
  job->setTraces(store->createTraceFromRoot(0), store->createTrace(0, -1));
  // A raw pointer adds no reference, so the count of 1 is the job's own.
  Trace* held = job->trace.get();
  EXPECT_EQ(held->refCount(), 1);
  // Copying the arguments raises the count during the call; a count back at 1 shows that no
  // reference was leaked.
  job->setTraces(job->trace, job->loopTrace);
  ASSERT_EQ(job->trace.get(), held);
  EXPECT_EQ(held->refCount(), 1);
  EXPECT_TRUE(job->trace->atEnd());
}

}  // namespace
