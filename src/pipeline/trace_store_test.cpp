/*
 * Checks the store and the traces on a small hand-built tree of entries, and the numbering filter
 * on real states. The tree uses fake transitions told apart by address, so expected paths are
 * compared pointer by pointer. `read` resets a trace before reading it, which lets a test read the
 * same trace twice. For the filter, a stub stage accepts or refuses on demand while the test
 * follows which numbers are given out and used again.
 */
#include "pipeline/trace_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/exceptions.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"

namespace {

// Distinct fake transitions: only their addresses matter to the store and the traces.
struct Steps {
  // Each row holds one null pointer, so t[i] is a well-formed empty transition with an address of
  // its own.
  Edge* arrays[6][1] = {};
  Transition operator[](int i) const { return arrays[i]; }
};

std::vector<Transition> read(Trace& trace) {
  std::vector<Transition> out;
  for (trace.reset(); !trace.atEnd(); trace.next()) out.push_back(trace.current());
  return out;
}

// root 0; 1 and 2 children of 0; 3 child of 1; 4 child of 3; 5 a second root.
struct Tree {
  Steps t;
  MemoryTraceStore store;
  Tree() {
    store.addRef();  // held on the stack
    EXPECT_EQ(store.add(nullptr, -1), 0);
    EXPECT_EQ(store.add(t[1], 0), 1);
    EXPECT_EQ(store.add(t[2], 0), 2);
    EXPECT_EQ(store.add(t[3], 1), 3);
    EXPECT_EQ(store.add(t[4], 3), 4);
    EXPECT_EQ(store.add(noTransition(), -1), 5);
  }
};

TEST(TraceStore, TracesFromRootFollowParents) {
  Tree tree;
  const Steps& t = tree.t;
  struct Case {
    int32_t i;
    std::vector<Transition> steps;
  };
  // Roots 0 and 5 give no steps, whatever transition they were added with. Entry 4 climbs over 3
  // and 1 to root 0, which reads downwards as t[1], t[3], t[4].
  const Case cases[] = {
      {-1, {}}, {0, {}}, {5, {}}, {1, {t[1]}}, {2, {t[2]}}, {4, {t[1], t[3], t[4]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i);
    ObjectRef<Trace> trace = tree.store.createTraceFromRoot(c.i);
    EXPECT_EQ(trace->length(), c.steps.size());
    EXPECT_EQ(read(*trace), c.steps);
    EXPECT_EQ(read(*trace), c.steps) << "reading again after reset";
  }
  // Both traces are empty but differ in type: -1 is answered with a NullTrace, a root with an
  // MTSTrace that has no steps.
  EXPECT_NE(dynamic_cast<NullTrace*>(tree.store.createTraceFromRoot(-1).get()), nullptr);
  ObjectRef<Trace> rootTrace = tree.store.createTraceFromRoot(0);
  EXPECT_NE(dynamic_cast<MTSTrace*>(rootTrace.get()), nullptr);
  EXPECT_TRUE(rootTrace->atEnd());
}

TEST(TraceStore, TracesBetweenAncestorAndDescendant) {
  Tree tree;
  const Steps& t = tree.t;
  struct Case {
    int32_t a;
    int32_t b;
    std::vector<Transition> steps;
    bool null;
  };
  // The tree has entries 0 to 5, so 6 is the first number past the end, tried here as b, and 7
  // lies beyond it, tried as a.
  const Case cases[] = {
      {1, 4, {t[3], t[4]}, false},
      {3, 4, {t[4]}, false},
      {0, 4, {t[1], t[3], t[4]}, false},
      {4, 4, {}, true},
      {2, -1, {}, true},
      {0, 6, {}, true},
      {7, 4, {}, true},
      {-1, -1, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " to " << c.b);
    ObjectRef<Trace> trace = tree.store.createTrace(c.a, c.b);
    EXPECT_EQ(read(*trace), c.steps);
    EXPECT_EQ(dynamic_cast<NullTrace*>(trace.get()) != nullptr, c.null);
  }
}

TEST(TraceStore, CreateTraceFromNonAncestorIsABug) {
  Tree tree;
  // From 4 the walk visits 3, 1 and root 0 and throws there, having met neither 2 nor -1. From 3
  // it cannot meet the younger 4, and 5 is itself a root.
  for (auto [a, b] : {std::pair{2, 4}, {-1, 4}, {4, 3}, {1, 5}}) {
    SCOPED_TRACE(testing::Message() << a << " to " << b);
    try {
      tree.store.createTrace(a, b);
      ADD_FAILURE() << "no Bug";
    } catch (const Bug& e) {
      EXPECT_STREQ(e.what(), "Invalid arguments in call to MemoryTraceStore::createTrace");
    }
  }
}

TEST(TraceStore, RemoveLastDropsOnlyTheNewestEntry) {
  Tree tree;
  tree.store.removeLast();
  EXPECT_EQ(tree.store.size(), 5);
  // Number 5 is given out again, now to a child of 4, so its path runs over 1, 3, 4 and 5: four
  // steps.
  EXPECT_EQ(tree.store.add(tree.t[5], 4), 5);
  EXPECT_EQ(tree.store.createTraceFromRoot(5)->length(), 4u);
}

TEST(Trace, ConcatReadsFirstThenSecond) {
  Tree tree;
  const Steps& t = tree.t;
  ObjectRef<Trace> prefix = tree.store.createTraceFromRoot(3);
  ObjectRef<Trace> loop = tree.store.createTrace(3, 4);
  ObjectRef<Trace> joined = concatTraces(prefix, loop);
  ASSERT_NE(dynamic_cast<ConcatTrace*>(joined.get()), nullptr);
  EXPECT_EQ(joined->length(), 3u);
  const std::vector<Transition> expected{t[1], t[3], t[4]};
  EXPECT_EQ(read(*joined), expected);
  EXPECT_EQ(read(*joined), expected) << "reset starts over";
  // The last read left the trace at its end, so these calls find `reading` already null.
  joined->next();
  joined->next();
  joined->next();
  joined->next();
  EXPECT_TRUE(joined->atEnd()) << "next at the end does nothing";
}

TEST(Trace, ConcatWithAnEmptyPartIsTheOtherPart) {
  Tree tree;
  ObjectRef<Trace> empty1 = tree.store.createTraceFromRoot(-1);
  ObjectRef<Trace> empty2 = tree.store.createTraceFromRoot(0);
  ObjectRef<Trace> path = tree.store.createTraceFromRoot(2);
  // When both parts are empty the test of the first one decides, so the second comes back.
  EXPECT_EQ(concatTraces(empty1, empty2), empty2);
  EXPECT_EQ(concatTraces(path, empty1), path);
  EXPECT_EQ(concatTraces(empty2, path), path);
}

TEST(Trace, NullTraceIsEmpty) {
  NullTrace trace;
  trace.reset();
  trace.next();
  EXPECT_TRUE(trace.atEnd());
  EXPECT_EQ(trace.length(), 0u);
  EXPECT_EQ(trace.current(), noTransition());
}

}  // namespace

namespace {

// Answers each put with a preset verdict and records the state numbers it saw.
class Verdicts : public pipeline::Sink<Successor> {
 public:
  bool put(Successor* item) override {
    seen.push_back(item->state->traceNumber);
    return answer;
  }
  bool answer = true;
  std::vector<int32_t> seen;
};

TEST(TraceStoreFilter, NumbersKeptStatesAndForgetsRefusedOnes) {
  pipeline_test::Network net;
  ObjectRef<MemoryTraceStore> store(new MemoryTraceStore);
  TraceStoreFilter filter;
  Verdicts sink;
  filter.connect(&sink);
  filter.setProperty(pipeline::kPropertyTraceStore, store.get());
  filter.setProperty(pipeline::kPropertySystem, net.system.get());  // ignored

  SymbolicState* root = net.source();
  root->traceNumber = store->add(nullptr, -1);
  Edge* const* tA = pipeline_test::transitionOf({net.eA, net.rA});
  Edge* const* tI = pipeline_test::transitionOf({net.eI});

  // The clone starts with root's number 0, so the filter stores {tA, 0} and gives the child number
  // 1.
  SymbolicState* child = root->clone().release();
  Successor kept{child, tA, nullptr};
  EXPECT_TRUE(filter.put(&kept));
  EXPECT_EQ(child->traceNumber, 1);

  SymbolicState* refused = child->clone().release();
  sink.answer = false;
  Successor dropped{refused, tI, nullptr};
  EXPECT_FALSE(filter.put(&dropped));
  EXPECT_EQ(refused->traceNumber, 2) << "the refused state keeps its number";
  EXPECT_EQ(store->size(), 2) << "the refused entry is gone";

  // This clone carries number 1 from child, so its entry is {tI, 1}. It gets number 2, which the
  // refusal made available again.
  SymbolicState* grandchild = child->clone().release();
  sink.answer = true;
  Successor again{grandchild, tI, nullptr};
  EXPECT_TRUE(filter.put(&again));
  EXPECT_EQ(grandchild->traceNumber, 2);
  EXPECT_EQ(sink.seen, (std::vector<int32_t>{1, 2, 2}));

  ObjectRef<Trace> trace = store->createTraceFromRoot(grandchild->traceNumber);
  EXPECT_EQ(read(*trace), (std::vector<Transition>{tA, tI}));
  // The stub stage leaves the states alone, so the four of them, the refused one included, are
  // recycled here.
  for (SymbolicState* s : {root, child, refused, grandchild}) s->recycle();
}

}  // namespace
