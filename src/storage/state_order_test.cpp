/*
 * Checks the queue, stack and priority orders by pushing small values and comparing the sequence
 * in which they pop. The priority tests register a number under a dummy state address with
 * standIn, and priorityOf looks it up again when the order calls it during push. drain empties an
 * order into a string, so one comparison covers both content and sequence.
 */
#include "storage/state_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/exceptions.h"
#include "pipeline/property_keys.h"

namespace {

// Priorities are looked up by the address of the "state" the list passes with each element; the
// orders never follow that pointer.
std::map<const SymbolicState*, int32_t> priorities;
int priorityCalls = 0;

// Throws std::out_of_range for an address that standIn did not register, so a wrong pointer passed
// on by an order fails the test.
int32_t priorityOf(SymbolicState* state) {
  ++priorityCalls;
  return priorities.at(state);
}

// Addresses repeat after 64 calls and the new priority replaces the old one. Elements already
// queued are unaffected, because the priority is read during push and not again.
SymbolicState* standIn(int32_t priority) {
  static char slots[64];
  static int next = 0;
  auto* s = reinterpret_cast<SymbolicState*>(&slots[next++ % 64]);
  priorities[s] = priority;
  return s;
}

std::string drain(StateOrder<char>& order) {
  std::string out;
  char c;
  while (order.pop(c)) out += c;
  return out;
}

TEST(StateOrder, QueueAndStack) {
  auto queue = makeStateOrder<char>(0);
  auto stack = makeStateOrder<char>(1);
  for (char c : std::string("abc")) {
    queue->push(nullptr, c);
    stack->push(nullptr, c);
  }
  EXPECT_EQ(queue->size(), 3u);
  EXPECT_EQ(drain(*queue), "abc");
  EXPECT_EQ(drain(*stack), "cba");
  char untouched = 'z';
  EXPECT_FALSE(queue->pop(untouched));
  EXPECT_EQ(untouched, 'z');
  EXPECT_EQ(queue->size(), 0u);
  EXPECT_FALSE(queue->readsState());
  EXPECT_FALSE(stack->readsState());
  EXPECT_TRUE(makeStateOrder<char>(2)->readsState());
}

// Pushes and pops interleaved over many thousands of elements, as a search does, against a plain
// first-in-first-out and last-in-first-out model.
TEST(StateOrder, QueueAndStackKeepTheirOrderOverLongRuns) {
  auto queue = makeStateOrder<int>(0);
  auto stack = makeStateOrder<int>(1);
  std::deque<int> model;
  std::vector<int> stackModel;
  int next = 0;
  for (int round = 0; round < 200; ++round) {
    // Pushes outnumber pops by one in each of the first 89 rounds, leaving a backlog of 89. In
    // round 89 the pop count wraps to 2 while 92 elements are pushed, so the backlog then grows by
    // 90 a round.
    for (int i = 0; i < 3 + round % 97; ++i) {
      queue->push(nullptr, next);
      stack->push(nullptr, next);
      model.push_back(next);
      stackModel.push_back(next);
      ++next;
    }
    for (int i = 0; i < 2 + round % 89 && !model.empty(); ++i) {
      // Pushed numbers start at 0, so -1 cannot be mistaken for a popped element.
      int q = -1;
      int st = -1;
      ASSERT_TRUE(queue->pop(q));
      ASSERT_TRUE(stack->pop(st));
      ASSERT_EQ(q, model.front());
      ASSERT_EQ(st, stackModel.back());
      model.pop_front();
      stackModel.pop_back();
    }
    ASSERT_EQ(queue->size(), model.size());
    ASSERT_EQ(stack->size(), stackModel.size());
  }
}

TEST(StateOrder, PriorityOrdersSmallestFirstNewestFirstAmongEquals) {
  auto order = makeStateOrder<char>(2);
  order->setProperty(pipeline::kPropertyPriorityFunction, &priorityOf);
  priorityCalls = 0;
  const std::vector<std::pair<char, int32_t>> pushes = {{'a', 5}, {'b', 3}, {'c', 5}, {'d', 3}};
  // Level 3 receives b then d, each at the front, and level 5 receives a then c, which gives d, b,
  // c, a.
  for (auto [c, p] : pushes) order->push(standIn(p), c);
  EXPECT_EQ(priorityCalls, 4);  // once per push
  EXPECT_EQ(order->size(), 4u);
  EXPECT_EQ(drain(*order), "dbca");
  // A priority whose elements were all popped comes back with a new push.
  order->push(standIn(3), 'e');
  order->push(standIn(1), 'f');
  EXPECT_EQ(order->size(), 2u);
  EXPECT_EQ(drain(*order), "fe");
}

TEST(StateOrder, CloneIsEmptyAndKeepsThePriorityFunction) {
  auto order = makeStateOrder<char>(2);
  order->setProperty(pipeline::kPropertyPriorityFunction, &priorityOf);
  // Leaves an element in the original, so the size check below shows that clone does not copy
  // contents.
  order->push(standIn(1), 'x');
  std::unique_ptr<StateOrder<char>> copy(order->clone());
  EXPECT_EQ(copy->size(), 0u);
  copy->push(standIn(9), 'p');
  copy->push(standIn(2), 'q');
  EXPECT_EQ(drain(*copy), "qp");
  std::unique_ptr<StateOrder<char>> queueCopy(makeStateOrder<char>(0)->clone());
  queueCopy->push(nullptr, 'a');
  queueCopy->push(nullptr, 'b');
  EXPECT_EQ(drain(*queueCopy), "ab");
}

TEST(StateOrder, RandomiseTakesAnyNonNullPointer) {
  auto order = makeStateOrder<char>(2);
  order->setProperty(pipeline::kPropertyPriorityFunction, &priorityOf);
  const bool no = false;
  order->setProperty(pipeline::kPropertyRandomise, &no);  // non-null: randomisation on
  // The order draws from lrand48, so a fixed seed makes the sequence repeatable.
  srand48(7);
  std::string pushed;
  for (int i = 0; i < 40; ++i) {
    pushed += static_cast<char>('A' + i);
    order->push(standIn(0), pushed.back());
  }
  const std::string popped = drain(*order);
  std::string reversed(pushed.rbegin(), pushed.rend());
  EXPECT_NE(popped, reversed);  // without randomisation the newest would always come first
  // The characters were pushed in ascending order, so the sorted result equals pushed only if no
  // element was lost or duplicated.
  std::string sorted = popped;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, pushed);
  // A clone keeps randomisation on.
  std::unique_ptr<StateOrder<char>> copy(order->clone());
  for (char c : pushed) copy->push(standIn(0), c);
  EXPECT_NE(drain(*copy), reversed);
  // Null turns randomisation off again for later pushes; the order was drained above, so no
  // earlier element mixes in.
  order->setProperty(pipeline::kPropertyRandomise, nullptr);
  for (char c : std::string("abc")) order->push(standIn(0), c);
  EXPECT_EQ(drain(*order), "cba");
}

TEST(StateOrder, MisuseIsRefused) {
  EXPECT_THROW(makeStateOrder<char>(3), Bug);
  auto order = makeStateOrder<char>(2);
  EXPECT_THROW(order->push(standIn(0), 'a'), Bug);
  // The missing function is detected before the level or the count is touched, so a refused push
  // leaves the order empty.
  EXPECT_EQ(order->size(), 0u);
}

}  // namespace
