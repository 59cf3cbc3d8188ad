#include "storage/symmetry_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/scalarset_info.h"
#include "language/expression.h"
#include "language/kinds.h"
#include "model/network_test_support.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/property_keys.h"
#include "storage/list_test_support.h"

namespace {

using list_test::RecordingSink;

QELT::type_t scalarType(const std::string& name, int32_t size) {
  const QELT::type_t range = QELT::type_t::createRange(
      QELT::type_t::createPrimitive(QELT::SCALAR), QELT::expression_t::createConstant(0),
      QELT::expression_t::createConstant(size - 1));
  return QELT::type_t::createLabel(range, name);
}

int32_t constantValue(const QELT::expression_t& e) { return e.getValue(); }

// Two symmetric processes P0 and P1 (elements 0 and 1 of scalarset S), each with a variable v_i
// (cells 0 and 1) and a clock x_i (clocks 1 and 2), and a data variable d of type S (cell 2).
class SymmetryTest : public ::testing::Test {
 protected:
  SymmetryTest() : system(new System), info(constantValue) {
    system->addClock("t(0)", false, 0.0);
    const QELT::type_t s = scalarType("S", 2);
    std::vector<std::unique_ptr<model_test::ProcessBuilder>> builders;
    system->reserveLocations(8);
    info.beginArray(s);
    for (int32_t i = 0; i < 2; ++i) {
      info.enterCell(i);
      const std::string n = std::to_string(i);
      v[i] = system->addVariable("v" + n, 0, 10, 0, false);
      info.addVariable(QELT::type_t::createPrimitive(QELT::INT), v[i]);
      system->addClock("x" + n, false, 0.0);
      info.addClock(1 + i);
      builders.push_back(std::make_unique<model_test::ProcessBuilder>(
          *system, "P" + n, std::vector<std::string>{"l0", "l1", "l2", "l3"}));
      info.addProcess(i);
      info.leaveCell();
    }
    info.endArray();
    d = system->addVariable("d", 0, 1, 0, false);
    info.addVariable(s, d);
    for (auto& b : builders) b->finish();
    system->finalizeProcesses();
    filter = SymmetryFilter::create();
    filter->setProperty(pipeline::kPropertyScalarsetInfo, &info);
    filter->setProperty(pipeline::kPropertySystem, system.get());
    filter->connect(&sink);
    filter->prepare();
  }

  // Locations l_a and l_b, v = (va, vb), d, and a zone with x0 - x1 in [lo, hi].
  SymbolicState* state(int la, int lb, int32_t va, int32_t vb, int32_t dv, int32_t lo, int32_t hi) {
    SymbolicState* s = system->allocateState().release();
    s->setLocation(0, system->getProcess(0)->getLocations()[la]);
    s->setLocation(1, system->getProcess(1)->getLocations()[lb]);
    s->integers()[0] = va;
    s->integers()[1] = vb;
    s->integers()[2] = dv;
    dbm::dbm_t z(3);
    z.setInit();
    z.constrainBound(1, 2, dbm_boundFromValue(hi, true));
    z.constrainBound(2, 1, dbm_boundFromValue(-lo, true));
    s->zone.assignDbm(z);
    return s;
  }

  int location(SymbolicState* s, uint32_t p) { return s->getLocation(p)->getNumber(); }

  ObjectRef<System> system;
  ScalarsetInfo info;
  Variable* v[2];
  Variable* d;
  RecordingSink sink;
  std::unique_ptr<SymmetryFilter> filter;
};

TEST_F(SymmetryTest, ProcessesAreOrderedByLocationAndTheirPartsFollow) {
  SymbolicState* s = state(3, 1, 5, 6, 0, 1, 2);  // x0 - x1 in [1, 2]
  filter->canonicalize(*s);
  EXPECT_EQ(location(s, 0), 1);
  EXPECT_EQ(location(s, 1), 3);
  EXPECT_EQ(s->integers()[0], 6);
  EXPECT_EQ(s->integers()[1], 5);
  EXPECT_EQ(s->integers()[2], 1);  // d named element 0, which is now element 1
  // The clocks were exchanged: x1 - x0 in [1, 2].
  const dbm::dbm_t& z = s->zone.first()->dbm;
  EXPECT_EQ(z(2, 1), dbm_boundFromValue(2, true));
  EXPECT_EQ(z(1, 2), dbm_boundFromValue(-1, true));
  s->recycle();
}

TEST_F(SymmetryTest, DataVariableDecidesBetweenOtherwiseEqualElements) {
  // Equal locations and v; the clocks alone would exchange the elements (x1 <= x0).
  struct Case {
    int32_t d;
    bool exchanged;
  };
  const Case cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    SymbolicState* s = state(2, 2, 4, 4, c.d, 1, 2);
    filter->canonicalize(*s);
    EXPECT_EQ(s->integers()[2], 0);
    const dbm::dbm_t& z = s->zone.first()->dbm;
    EXPECT_EQ(z(1, 2), dbm_boundFromValue(c.exchanged ? -1 : 2, true));
    s->recycle();
  }
}

TEST_F(SymmetryTest, VariablesDecideBeforeClocks) {
  SymbolicState* s = state(2, 2, 7, 3, 5, -3, 3);
  filter->canonicalize(*s);
  EXPECT_EQ(s->integers()[0], 3);
  EXPECT_EQ(s->integers()[1], 7);
  s->recycle();
}

TEST_F(SymmetryTest, ClocksDecideLast) {
  struct Case {
    int32_t lo, hi;  // x0 - x1 in [lo, hi]
    bool exchanged;
  };
  const Case cases[] = {
      {-3, 0, false},  // x0 <= x1: kept
      {0, 3, true},    // x1 <= x0: exchanged
      {0, 0, false},   // equal: undecided
      {-2, 2, false},  // unordered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    // d names no element, so it decides nothing.
    SymbolicState* s = state(1, 1, 2, 2, 5, c.lo, c.hi);
    filter->canonicalize(*s);
    const dbm::dbm_t& z = s->zone.first()->dbm;
    const int32_t upper = c.exchanged ? -c.lo : c.hi;  // bound on x0 - x1 afterwards
    EXPECT_EQ(z(1, 2), dbm_boundFromValue(upper, true));
    EXPECT_EQ(s->integers()[2], 5);
    s->recycle();
  }
}

TEST_F(SymmetryTest, EveryZoneMemberLeavesAsItsOwnSuccessor) {
  SymbolicState* s = state(3, 1, 0, 0, 0, 0, 0);
  dbm::fed_t zone(3);
  for (int32_t x : {1, 3, 5}) {
    dbm::dbm_t z(3);
    z.setInit();
    z.constrainBound(1, 0, dbm_boundFromValue(x, true));
    z.constrainBound(0, 1, dbm_boundFromValue(-x, true));
    zone.addDbm(z);
  }
  s->zone = zone;
  Successor item;
  item.state = s;
  item.edges = noTransition();
  EXPECT_TRUE(filter->put(&item));
  ASSERT_EQ(sink.seen.size(), 3u);
  for (const list_test::Seen& seen : sink.seen) EXPECT_EQ(seen.zone.size(), 1u);
  // The incoming successor comes last, holding the first member (clocks now exchanged: x1 fixed).
  dbm::fed_t all(3);
  for (const list_test::Seen& seen : sink.seen) all.unionWith(seen.zone);
  EXPECT_EQ(all.size(), 3u);
  sink.answer = false;
  SymbolicState* single = state(0, 0, 0, 0, 0, 0, 0);
  item.state = single;
  EXPECT_FALSE(filter->put(&item));
}

TEST_F(SymmetryTest, ScalarsetOfSizeOneChangesNothing) {
  ScalarsetInfo one(constantValue);
  one.beginArray(scalarType("U", 1));
  one.enterCell(0);
  one.addProcess(1);
  one.leaveCell();
  one.endArray();
  filter->setProperty(pipeline::kPropertyScalarsetInfo, &one);
  filter->prepare();
  SymbolicState* s = state(3, 1, 5, 6, 0, 1, 2);
  filter->canonicalize(*s);
  EXPECT_EQ(location(s, 0), 3);
  EXPECT_EQ(s->integers()[0], 5);
  s->recycle();
}

}  // namespace
