/*
 * Exercises the stage framework with small hand-written stages and checks the order in which calls
 * reach them. Recording stages append one text event per call to a log shared by the whole test,
 * and the tests compare that log with the full expected sequence, deletions included. The
 * remaining tests use sinks with fixed answers, counting observers and counting callables to check
 * how answers travel back up a chain and how long adapters live.
 */
#include "pipeline/pipeline.h"

#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/connectable_collection.h"

namespace {

using pipeline::Connectable;
using pipeline::ConnectableCollection;

// A buffer and a filter each have exactly one Connectable part.
static_assert(std::is_convertible_v<pipeline::Buffer<int, int>*, Connectable*>);
// The conversion to a base pointer is ambiguous, and the trait false, as soon as a class holds two
// Connectable parts, so these assertions fail if the inheritance stops being virtual where paths
// join.
static_assert(std::is_convertible_v<pipeline::AbstractFilter<int, long>*, Connectable*>);

// Writes "<operation>:<name>" to a shared log for every framework operation it sees.
class Recorder : public pipeline::AbstractFilter<int, int> {
 public:
  // The log is held by reference and has to outlive the recorder, whose destructor still writes to
  // it; the tests therefore declare the log before the collection.
  Recorder(std::string label, std::vector<std::string>& events)
      : name(std::move(label)), log(events) {}
  ~Recorder() override { log.push_back("delete:" + name); }
  void prepare() override { log.push_back("prepare:" + name); }
  void cleanup() override { log.push_back("cleanup:" + name); }
  void setProperty(const char* key, const void*) override {
    // The key is logged as text, so a plain literal such as "k" serves as a key here.
    log.push_back(std::string("set:") + key + ":" + name);
  }
  bool put(int* item) override {
    log.push_back("put:" + name);
    // A recorder without a downstream sink accepts the item, so it can end a chain.
    return next == nullptr || next->put(item);
  }

  std::string name;
  std::vector<std::string>& log;
};

// Three recorders are added in the order 1, 2, 3, and each broadcast as well as the deletion has
// to run 3, 2, 1. The log is compared after the inner scope closes, because the delete events
// appear only when the collection is destroyed.
TEST(ConnectableCollection, BroadcastsAndDeletesNewestFirst) {
  std::vector<std::string> log;
  {
    ConnectableCollection stages;
    stages.setProperty("k", nullptr);  // empty: nothing happens
    stages.prepare();
    stages.cleanup();
    EXPECT_TRUE(stages.empty());
    stages.add(std::make_unique<Recorder>("1", log));
    // An empty pointer adds no member: the expected log has events for the three named recorders
    // only.
    stages.add(std::unique_ptr<Recorder>());
    stages.add(std::make_unique<Recorder>("2", log));
    stages.add(std::make_unique<Recorder>("3", log));
    stages.setProperty("k", nullptr);
    stages.prepare();
    stages.cleanup();
  }
  const std::vector<std::string> expected = {"set:k:3",   "set:k:2",   "set:k:1",   "prepare:3",
                                             "prepare:2", "prepare:1", "cleanup:3", "cleanup:2",
                                             "cleanup:1", "delete:3",  "delete:2",  "delete:1"};
  EXPECT_EQ(log, expected);
}

// After `clear` the old members are gone, so the later prepare reaches only the recorder added
// afterwards.
TEST(ConnectableCollection, ClearDeletesAndStaysUsable) {
  std::vector<std::string> log;
  ConnectableCollection stages;
  stages.add(std::make_unique<Recorder>("1", log));
  stages.add(std::make_unique<Recorder>("2", log));
  stages.clear();
  EXPECT_TRUE(stages.empty());
  stages.add(std::make_unique<Recorder>("3", log));
  stages.prepare();
  EXPECT_EQ(log, (std::vector<std::string>{"delete:2", "delete:1", "prepare:3"}));
}

// A recorder that, when prepared the first time, adds another recorder to its own collection.
class Spawner : public Recorder {
 public:
  Spawner(ConnectableCollection& collection, std::vector<std::string>& events)
      : Recorder("spawner", events), owner(collection) {}
  void prepare() override {
    Recorder::prepare();
    // The flag limits the spawning to one recorder, however often the stage is prepared. The
    // stage's own event is logged before the collection grows.
    if (!spawned) owner.add(std::make_unique<Recorder>("late", log));
    spawned = true;
  }

  ConnectableCollection& owner;
  bool spawned = false;
};

// A member added while a broadcast runs is not reached by that broadcast, the members not yet
// reached still are, and the next broadcast reaches the new member first.
TEST(ConnectableCollection, MemberAddedDuringABroadcast) {
  std::vector<std::string> log;
  {
    ConnectableCollection stages;
    for (const char* name : {"1", "2"}) stages.add(std::make_unique<Recorder>(name, log));
    stages.add(std::make_unique<Spawner>(stages, log));
    for (const char* name : {"3", "4"}) stages.add(std::make_unique<Recorder>(name, log));
    stages.prepare();
    stages.cleanup();
  }
  // The new recorder is missing from the prepare events but leads the cleanup events and the
  // deletions, being the newest member by then.
  const std::vector<std::string> expected = {
      "prepare:4", "prepare:3", "prepare:spawner", "prepare:2", "prepare:1", "cleanup:late",
      "cleanup:4", "cleanup:3", "cleanup:spawner", "cleanup:2", "cleanup:1", "delete:late",
      "delete:4",  "delete:3",  "delete:spawner",  "delete:2",  "delete:1"};
  EXPECT_EQ(log, expected);
}

// Adding answers the stage itself; a typed hand-out is null for a stage of another kind, which
// stageAs deletes at once and adoptStage keeps in the collection.
TEST(ConnectableCollection, TypedHandOut) {
  std::vector<std::string> log;
  ConnectableCollection stages;
  auto fresh = std::make_unique<Recorder>("kept", log);
  // The address is taken before the move, which leaves `fresh` null.
  Recorder* raw = fresh.get();
  EXPECT_EQ(stages.add(std::move(fresh)), raw);
  EXPECT_EQ(stages.add(std::unique_ptr<Recorder>()), nullptr);

  std::unique_ptr<Connectable> asStage = std::make_unique<Recorder>("typed", log);
  EXPECT_NE(pipeline::stageAs<pipeline::Sink<int>>(std::move(asStage)), nullptr);  // deleted here
  // A recorder is a sink of int, not of long, so the typed request fails and the stage is deleted
  // on the spot.
  EXPECT_EQ(pipeline::stageAs<pipeline::Sink<long>>(std::make_unique<Recorder>("wrong", log)),
            nullptr);
  EXPECT_EQ(pipeline::stageAs<pipeline::Sink<int>>(nullptr), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"delete:typed", "delete:wrong"}));

  EXPECT_EQ(pipeline::adoptStage<pipeline::Sink<long>>(stages,
                                                       std::make_unique<Recorder>("adopted", log)),
            nullptr);
  EXPECT_EQ(log.size(), 2u) << "a stage of another kind still joins the collection";
  stages.clear();
  // "kept" was added before "adopted", so newest-first deletion makes its event the last one.
  EXPECT_EQ(log.back(), "delete:kept");
}

// A compound of two inner recorders, wired in prepare.
class TwoStage : public pipeline::CompoundFilter<int, int> {
 public:
  // The collection owns both recorders; the raw pointers stay valid as long as the compound keeps
  // its members.
  explicit TwoStage(std::vector<std::string>& log) {
    first = members.add(std::make_unique<Recorder>("inner1", log));
    second = members.add(std::make_unique<Recorder>("inner2", log));
  }
  void prepare() override {
    first->connect(second);
    // `next` is read here, so the compound has to be connected before it is prepared. A sink
    // connected later would not reach the inner chain until the next prepare.
    second->connect(next);
    CompoundFilter::prepare();
  }
  bool put(int* item) override { return first->put(item); }

  Recorder* first;
  Recorder* second;
};

// Broadcasts and items run in opposite directions. A broadcast visits "last" first and then the
// compound, which passes it on to inner2 and inner1, while the item travels inner1, inner2, last.
TEST(CompoundFilter, ForwardsToItsMembersAndOwnsThem) {
  std::vector<std::string> log;
  {
    ConnectableCollection stages;
    TwoStage* compound = stages.add(std::make_unique<TwoStage>(log));
    Recorder* last = stages.add(std::make_unique<Recorder>("last", log));
    compound->connect(last);
    stages.setProperty("k", nullptr);
    stages.prepare();
    int item = 7;
    EXPECT_TRUE(compound->put(&item));
    stages.cleanup();
  }
  const std::vector<std::string> expected = {
      "set:k:last",     "set:k:inner2",   "set:k:inner1", "prepare:last",  "prepare:inner2",
      "prepare:inner1", "put:inner1",     "put:inner2",   "put:last",      "cleanup:last",
      "cleanup:inner2", "cleanup:inner1", "delete:last",  "delete:inner2", "delete:inner1"};
  EXPECT_EQ(log, expected);
}

// A sink answering a fixed result and counting its items.
class FixedSink : public pipeline::Sink<int> {
 public:
  explicit FixedSink(bool reply) : answer(reply) {}
  bool put(int*) override {
    ++seen;
    return answer;
  }
  bool answer;
  int seen = 0;
};

TEST(While, StopsAtTheFirstRefusal) {
  pipeline::While<int> empty;
  int item = 1;
  EXPECT_TRUE(empty.put(&item));

  pipeline::While<int> all;
  FixedSink yes1(true), no(false), yes2(true);
  all.connect(&yes1);
  all.connect(&no);
  all.connect(&yes2);
  // The second sink refuses, so the item counts as seen by the first two sinks and never reaches
  // the third.
  EXPECT_FALSE(all.put(&item));
  EXPECT_EQ(yes1.seen, 1);
  EXPECT_EQ(no.seen, 1);
  EXPECT_EQ(yes2.seen, 0);
}

class CountingObserver : public pipeline::ObservableFilter<int>::Observer {
 public:
  bool before(int* item) override {
    ++befores;
    return *item >= 0;
  }
  bool after(bool answer) override {
    ++afters;
    // Inverting the answer makes it visible that the filter returns the observer's result and not
    // the sink's.
    return !answer;
  }
  int befores = 0;
  int afters = 0;
};

TEST(ObservableFilter, ObserverVetoesAndRewrites) {
  CountingObserver observer;
  pipeline::ObservableFilter<int> filter(&observer);
  FixedSink sink(true);
  filter.connect(&sink);
  int refused = -1;
  // The item -1 is vetoed in `before`, so neither the sink nor `after` is called.
  EXPECT_FALSE(filter.put(&refused));
  EXPECT_EQ(sink.seen, 0);
  EXPECT_EQ(observer.afters, 0);
  int accepted = 1;
  EXPECT_FALSE(filter.put(&accepted));  // after() inverts the sink's true
  EXPECT_EQ(sink.seen, 1);
  EXPECT_EQ(observer.afters, 1);
}

// A callable that counts its own destructions.
struct CountedCallable {
  std::shared_ptr<int> deaths;
  std::shared_ptr<int> calls;
  bool operator()(int*) const {
    ++*calls;
    return true;
  }
  CountedCallable(std::shared_ptr<int> d, std::shared_ptr<int> c) : deaths(d), calls(c) {}
  CountedCallable(const CountedCallable&) = default;
  CountedCallable(CountedCallable&& other) noexcept = default;
  ~CountedCallable() {
    // Moving a shared pointer leaves the source null, so a moved-from callable is not counted;
    // only an object still holding the counter adds to it.
    if (deaths && live) ++*deaths;
  }
  bool live = true;
};

// Each callable has its own death counter, which shows which adapter was deleted, while the call
// counter is shared and reaches 2 after one item through each.
TEST(Generator, ConnectingACallableReplacesTheAdapter) {
  auto deaths1 = std::make_shared<int>(0);
  auto deaths2 = std::make_shared<int>(0);
  auto calls = std::make_shared<int>(0);
  {
    pipeline::ObservableFilter<int> filter;
    filter.connect(CountedCallable(deaths1, calls));
    const int afterFirst = *deaths1;  // temporaries moved from may have died already
    int item = 3;
    EXPECT_TRUE(filter.put(&item));
    EXPECT_EQ(*calls, 1);
    filter.connect(CountedCallable(deaths2, calls));
    EXPECT_EQ(*deaths1, afterFirst + 1);  // the first adapter is gone
    EXPECT_TRUE(filter.put(&item));
    EXPECT_EQ(*calls, 2);
    const int beforeEnd = *deaths2;
    FixedSink sink(false);
    filter.connect(&sink);  // a plain sink leaves the adapter in place
    EXPECT_EQ(*deaths2, beforeEnd);
    EXPECT_FALSE(filter.put(&item));
  }
  // Destroying the filter deletes the adapter it still owned, although a plain sink was connected
  // last.
  EXPECT_GE(*deaths2, 1);
}

TEST(Generator, ConnectsAMemberFunctionOfAnObject) {
  struct Receiver {
    bool take(int* item) {
      total += *item;
      return *item != 0;
    }
    int total = 0;
  } receiver;
  pipeline::ObservableFilter<int> filter;
  // The lambda refers to the receiver, which is declared before the filter and so outlives it.
  filter.connect([&receiver](int* item) { return receiver.take(item); });
  int two = 2, zero = 0;
  EXPECT_TRUE(filter.put(&two));
  EXPECT_FALSE(filter.put(&zero));
  EXPECT_EQ(receiver.total, 2);
}

// A first-in first-out buffer over the framework's interface.
class Fifo : public pipeline::Buffer<int, int> {
 public:
  bool put(int* item) override {
    // The value is copied, since the item itself stays with the caller and may be gone before
    // `get`.
    items.push_back(*item);
    return true;
  }
  bool get(int* item) override {
    if (items.empty()) return false;
    *item = items.front();
    items.pop_front();
    return true;
  }
  uint64_t size() override { return items.size(); }
  std::deque<int> items;
};

TEST(Buffer, HoldsItemsBetweenPutAndGet) {
  ConnectableCollection stages;
  Fifo* fifo = stages.add(std::make_unique<Fifo>());
  // One object is used through both interfaces: what enters through the sink leaves through the
  // source in the same order, 1 and then 2, until the third `get` finds nothing.
  pipeline::Sink<int>* sink = fifo;
  pipeline::Source<int>* source = fifo;
  int a = 1, b = 2, out = 0;
  sink->put(&a);
  sink->put(&b);
  EXPECT_EQ(fifo->size(), 2u);
  ASSERT_TRUE(source->get(&out));
  EXPECT_EQ(out, 1);
  ASSERT_TRUE(source->get(&out));
  EXPECT_EQ(out, 2);
  EXPECT_FALSE(source->get(&out));
}

}  // namespace
