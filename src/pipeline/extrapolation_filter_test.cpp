// The extrapolation stages and the active-clock reduction on the two-process test network: the
// bound tables they build, what they do to hand-made zones, and, on random federations, that a
// zone never shrinks and every member stays closed.

#include "pipeline/extrapolation_filter.h"

#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "model/clock_expr.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/active_clock_reduction_filter.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "zones/dbm.h"

namespace {

using model_test::clockGuard;
using pipeline_test::Collector;
using pipeline_test::Network;

constexpr int32_t kNone = VALUE_MINUS_INFINITY;

// Restores the process-wide extra clock when a test ends.
struct ExtraClock {
  explicit ExtraClock(int32_t clock) { setExcludedClock(clock); }
  ~ExtraClock() { setExcludedClock(-1); }
};

// Query bounds holding the clock expression.
ExtrapolationInfo queryBounds(const ObjectRef<Expression>& expression) {
  ExtrapolationInfo info;
  expression->accept(info);
  return info;
}

template <class Stage>
void configure(Stage& stage, Network& net, const ExtrapolationInfo* info = nullptr) {
  stage.setProperty(pipeline::kPropertySystem, net.system.get());
  if (info != nullptr) stage.setProperty(pipeline::kPropertyExpressionInfo, info);
  stage.prepare();
}

Location* locationOf(Network& net, int process, int number) {
  return (process == 0 ? net.P : net.Q)->getLocations()[number];
}

// A state in the given locations whose zone is `zone`.
SymbolicState* stateWith(Network& net, int p, int q, const dbm::fed_t& zone) {
  SymbolicState* s = net.stateAt(p, q, 0, 0);
  s->zone = zone;
  return s;
}

// The zone lo_x <= x <= hi_x, lo_y <= y <= hi_y, with x - y <= d when d is given.
dbm::fed_t box(int32_t loX, int32_t hiX, int32_t loY, int32_t hiY) {
  dbm::fed_t z(3);
  z.setInit();
  z.constrainBound(1, 0, dbm_boundFromValue(hiX, true));
  z.constrainBound(0, 1, dbm_boundFromValue(-loX, true));
  z.constrainBound(2, 0, dbm_boundFromValue(hiY, true));
  z.constrainBound(0, 2, dbm_boundFromValue(-loY, true));
  return z;
}

// Every grid point (halves up to `limit`) of `before` lies in `after`, and every member of `after`
// is closed.
void expectWidened(const dbm::fed_t& before, const dbm::fed_t& after, int limit = 16) {
  for (int i = 0; i <= 2 * limit; ++i) {
    for (int j = 0; j <= 2 * limit; ++j) {
      const double point[3] = {0.0, i / 2.0, j / 2.0};
      if (before.containsRealPoint(point, 3)) {
        ASSERT_TRUE(after.containsRealPoint(point, 3)) << "x=" << point[1] << " y=" << point[2];
      }
    }
  }
  for (const dbm::MemberNode* m = after.first(); m != nullptr; m = m->next) {
    EXPECT_TRUE(dbm_isClosed(m->dbm.getMatrix(), 3));
  }
}

// Random federations of one or two members over x and y with constants up to 14.
std::vector<dbm::fed_t> randomFederations(int count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> clock(0, 2), value(-14, 14), weak(0, 1), members(1, 2);
  std::vector<dbm::fed_t> result;
  while (static_cast<int>(result.size()) < count) {
    dbm::fed_t f(3);
    for (int m = members(random); m > 0; --m) {
      dbm::fed_t z(3);
      z.setInit();
      for (int k = 0; k < 3; ++k) {
        const int i = clock(random), j = clock(random);
        if (i == j) continue;
        z.constrainBound(i, j, dbm_boundFromValue(value(random), weak(random) == 1));
      }
      f.unionWith(z);
    }
    if (!f.isEmpty()) result.push_back(f);
  }
  return result;
}

TEST(ExtrapolationFilter, MaximalBoundsOfModelAndQuery) {
  Network net;
  ExtrapolationFilter filter;
  configure(filter, net);
  // x: invariants x <= 10 and x <= 4, guards x >= 2, x <= 3, x >= 1; y: the guard y <= 5.
  EXPECT_EQ(filter.getMaxBounds(), (std::vector<int32_t>{0, 10, 5}));
  EXPECT_TRUE(filter.getDiagonals().empty());
  // The query's bounds and difference constraints are added.
  const ExtrapolationInfo info = queryBounds(clockGuard(1, 2, 12, true));  // x - y < 12
  ExtrapolationFilter withQuery;
  configure(withQuery, net, &info);
  EXPECT_EQ(withQuery.getMaxBounds(), (std::vector<int32_t>{0, 12, 5}));
  ASSERT_FALSE(withQuery.getDiagonals().empty());
  EXPECT_EQ(withQuery.getDiagonals().front().i, 1u);
  EXPECT_EQ(withQuery.getDiagonals().front().j, 2u);
}

TEST(ExtrapolationFilter, WidensByTheMaximalBounds) {
  Network net;
  {
    ExtrapolationFilter filter;
    Collector sink;
    filter.connect(&sink);
    configure(filter, net);
    // 12 <= x == y: both lower bounds exceed the bounds (10, 5); the lower bounds become x > 10
    // and y > 5 and the upper bounds go, while x - y = 0 stays within both bounds.
    dbm::fed_t diagonal = box(12, 14, 12, 14);
    diagonal.constrainBound(1, 2, dbm_boundFromValue(0, true));
    diagonal.constrainBound(2, 1, dbm_boundFromValue(0, true));
    Successor item{stateWith(net, 0, 0, diagonal), noTransition(), nullptr};
    EXPECT_TRUE(filter.put(&item));
    pipeline_test::expectZone(sink.entries.at(0).state->zone,
                              [](double x, double y) { return x == y && x > 10; });
    // Every random federation is widened, its members closed, exactly as the split extrapolation
    // with the model's bounds does it.
    const int32_t bounds[3] = {0, 10, 5};
    for (const dbm::fed_t& f : randomFederations(200)) {
      Successor random{stateWith(net, 0, 0, f), noTransition(), nullptr};
      filter.put(&random);
      const dbm::fed_t& result = sink.entries.back().state->zone;
      expectWidened(f, result);
      dbm::fed_t expected = f;
      expected.splitExtrapolateMax(nullptr, nullptr, bounds);
      EXPECT_EQ(result.relation(expected), dbm::Equal);
      sink.entries.back().state->recycle();
      sink.entries.pop_back();
    }
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(ExtrapolationFilter, DriftAddsTheZoneAboveAllBounds) {
  Network net;
  {
    ExtrapolationFilter filter;
    Collector sink;
    filter.connect(&sink);
    const bool drift = true;
    filter.setProperty(pipeline::kPropertyHalskDrift, &drift);
    configure(filter, net);
    // Bounded: left as extrapolated.
    Successor bounded{stateWith(net, 0, 0, box(1, 2, 1, 2)), noTransition(), nullptr};
    filter.put(&bounded);
    pipeline_test::expectZone(sink.entries.at(0).state->zone, [](double x, double y) {
      return 1 <= x && x <= 2 && 1 <= y && y <= 2;
    });
    // Unbounded (no clock bounded from above): 1 <= y <= x gains x > 10, y > 5.
    dbm::fed_t open(3);
    open.setInit();
    open.constrainBound(0, 2, dbm_boundFromValue(-1, true));
    open.constrainBound(2, 1, dbm_boundFromValue(0, true));
    Successor unbounded{stateWith(net, 0, 0, open), noTransition(), nullptr};
    filter.put(&unbounded);
    pipeline_test::expectZone(sink.entries.at(1).state->zone, [](double x, double y) {
      return (1 <= y && y <= x) || (x > 10 && y > 5);
    });
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(ActiveClockReduction, FreesExactlyTheInactiveClocks) {
  Network net;
  // y is bounded in q0 (y <= 5) and q1 (back to q0); nowhere from q2 and q3, which have no
  // outgoing edges. x is bounded in every location of P.
  ActiveClockReductionFilter reduction;
  configure(reduction, net);
  const std::set<uint32_t> both = {1, 2}, none = {};
  EXPECT_EQ(reduction.activeClocksOf(locationOf(net, 1, 0)->getId()), both);
  EXPECT_EQ(reduction.activeClocksOf(locationOf(net, 1, 3)->getId()), none);
  EXPECT_EQ(reduction.activeClocksOf(locationOf(net, 0, 1)->getId()), (std::set<uint32_t>{1}));

  struct Case {
    const char* name;
    const ExtrapolationInfo* info;
    int32_t extraClock;
    int q;
    bool yKept;
  };
  const ExtrapolationInfo yQuery = queryBounds(clockGuard(2, 0, 7, false));
  // x - y < 3 bounds x and records the difference: y is active only through it.
  const ExtrapolationInfo difference = queryBounds(clockGuard(1, 2, 3, true));
  const Case cases[] = {
      {"y active in q0", nullptr, -1, 0, true},
      {"y inactive in q3", nullptr, -1, 3, false},
      {"y bounded by the query", &yQuery, -1, 3, true},
      {"y in a query difference", &difference, -1, 3, true},
      {"y is the extra clock", nullptr, 2, 3, true},
  };
  {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ExtraClock extra(c.extraClock);
      ActiveClockReductionFilter stage;
      Collector sink;
      stage.connect(&sink);
      configure(stage, net, c.info);
      Successor item{stateWith(net, 0, c.q, box(1, 2, 3, 4)), noTransition(), nullptr};
      EXPECT_TRUE(stage.put(&item));
      pipeline_test::expectZone(sink.entries.at(0).state->zone, [&](double x, double y) {
        return 1 <= x && x <= 2 && (c.yKept ? 3 <= y && y <= 4 : true);
      });
    }
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(ExtrapolationFilter, ReducesInactiveClocksAfterExtrapolating) {
  Network net;
  {
    ExtrapolationFilter filter;
    Collector sink;
    filter.connect(&sink);
    configure(filter, net);
    Successor item{stateWith(net, 0, 3, box(1, 2, 3, 4)), noTransition(), nullptr};
    filter.put(&item);
    pipeline_test::expectZone(sink.entries.at(0).state->zone,
                              [](double x, double) { return 1 <= x && x <= 2; });
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(LocalExtrapolationFilter, BoundsOfTheCurrentLocations) {
  Network net;
  LocalExtrapolationFilter local;
  configure(local, net);
  const auto entries = [&](LocalExtrapolationFilter& f, int process, int number) {
    std::vector<std::vector<int32_t>> out;
    for (const LocalClockBound& b : f.boundsOf(locationOf(net, process, number)->getId())) {
      out.push_back({static_cast<int32_t>(b.clock), b.lower, b.upper});
    }
    return out;
  };
  using Table = std::vector<std::vector<int32_t>>;
  EXPECT_EQ(entries(local, 0, 0), (Table{{1, 10, 10}}));
  // q0: x >= 1 and y <= 5; q3 has no outgoing edge and no invariant.
  EXPECT_EQ(entries(local, 1, 0), (Table{{1, 1, 1}, {2, 5, 5}}));
  EXPECT_EQ(entries(local, 1, 3), Table{});

  LULocalExtrapolationFilter lu;
  configure(lu, net);
  EXPECT_EQ(entries(lu, 1, 0), (Table{{1, 1, kNone}, {2, kNone, 5}}));
  // Every location of P: x >= 2 from a guard, x <= 10 from the invariant of p0.
  EXPECT_EQ(entries(lu, 0, 1), (Table{{1, 2, 10}}));
  // Without LU, both bounds become the larger one, except for the extra clock.
  const bool off = false;
  {
    LULocalExtrapolationFilter merged;
    merged.setProperty(pipeline::kPropertyExtrapolateLu, &off);
    configure(merged, net);
    EXPECT_EQ(entries(merged, 1, 0), (Table{{1, 1, 1}, {2, 5, 5}}));
  }
  {
    ExtraClock extra(1);
    LULocalExtrapolationFilter merged;
    merged.setProperty(pipeline::kPropertyExtrapolateLu, &off);
    configure(merged, net);
    EXPECT_EQ(entries(merged, 1, 0), (Table{{1, 1, kNone}, {2, 5, 5}}));
  }
}

TEST(LocalExtrapolationFilter, ExtrapolatesWithTheLargestCurrentBound) {
  Network net;
  {
    LocalExtrapolationFilter local;
    LULocalExtrapolationFilter lu;
    Collector localSink, luSink;
    local.connect(&localSink);
    lu.connect(&luSink);
    configure(local, net);
    configure(lu, net);
    for (const dbm::fed_t& f : randomFederations(150)) {
      for (int q : {0, 3}) {
        Successor a{stateWith(net, 0, q, f), noTransition(), nullptr};
        Successor b{stateWith(net, 0, q, f), noTransition(), nullptr};
        local.put(&a);
        lu.put(&b);
        // P's p0 bounds x by 2 from below and 10 from above (q0 only by 1 from below); y has a
        // bound only in q0.
        const int32_t max[3] = {0, 10, q == 0 ? 5 : kNone};
        const int32_t lower[3] = {0, 2, kNone};
        const int32_t upper[3] = {0, 10, q == 0 ? 5 : kNone};
        dbm::fed_t expectedMax = f, expectedLU = f;
        expectedMax.extrapolateMaxDiagonal(max);
        expectedLU.extrapolateLUDiagonal(lower, upper);
        EXPECT_EQ(localSink.entries.back().state->zone.relation(expectedMax), dbm::Equal);
        EXPECT_EQ(luSink.entries.back().state->zone.relation(expectedLU), dbm::Equal);
        expectWidened(f, localSink.entries.back().state->zone);
        expectWidened(f, luSink.entries.back().state->zone);
        for (Collector* sink : {&localSink, &luSink}) {
          sink->entries.back().state->recycle();
          sink->entries.pop_back();
        }
      }
    }
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(LocalExtrapolationFilter, RefusesDifferenceConstraints) {
  Network net;
  const ExtrapolationInfo info = queryBounds(clockGuard(1, 2, 3, true));
  for (bool lu : {false, true}) {
    SCOPED_TRACE(lu);
    std::unique_ptr<LocalExtrapolationFilter> stage =
        lu ? LULocalExtrapolationFilter::create() : LocalExtrapolationFilter::create();
    stage->setProperty(pipeline::kPropertySystem, net.system.get());
    stage->setProperty(pipeline::kPropertyExpressionInfo, &info);
    try {
      stage->prepare();
      ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& e) {
      EXPECT_STREQ(e.what(), "$Local_extrapolation_is_used_with_diagonal_constraints");
    }
  }
}

}  // namespace
