#pragma once
// StateOrder: the order in which a passed/waiting list hands out its waiting states: first in first
// out (QueueOrder), last in first out (StackOrder) or smallest priority first (PriorityOrder).
//
// An order holds small elements (a pointer to a stored entry, or a small record) by value and
// never looks inside them; the states stay in the list's store. `push` is given a state that
// stands for the element, which only the priority order reads (once, through its priority
// function). Among equal priorities the newest element comes first, or, with randomisation, each
// new element goes to the front or the back with equal chance. Destroying an order frees its
// nodes, not what the elements point to.
//
//   std::unique_ptr<StateOrder<Entry*>> order = makeStateOrder<Entry*>(2);
//   order->setProperty(pipeline::kPropertyPriorityFunction, &cost);
//   order->push(state, entry);
//   Entry* next;
//   while (order->pop(next)) ...

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "model/exceptions.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/property_keys.h"

class SymbolicState;

template <class T>
class StateOrder : public virtual pipeline::Connectable {
 public:
  // Copies the element; the state is neither kept nor freed.
  virtual void push(SymbolicState* state, const T& element) = 0;
  // True when push reads the state it is given; otherwise any state (or null) will do.
  virtual bool readsState() const { return false; }
  // False when empty (out untouched); otherwise moves the next element to out.
  virtual bool pop(T& out) = 0;
  virtual uint64_t size() = 0;
  // A new, empty order of the same kind (with the same priority function and randomisation).
  virtual std::unique_ptr<StateOrder> clone() = 0;
};

// The elements are kept in blocks rather than one allocated node each: a search pushes and pops
// one element per state.
template <class T>
class QueueOrder : public StateOrder<T> {
 public:
  void push(SymbolicState*, const T& element) override { elements.push_back(element); }
  bool pop(T& out) override {
    if (elements.empty()) return false;
    out = elements.front();
    elements.pop_front();
    return true;
  }
  uint64_t size() override { return elements.size(); }
  std::unique_ptr<StateOrder<T>> clone() override { return std::make_unique<QueueOrder>(); }

 private:
  std::deque<T> elements;
};

template <class T>
class StackOrder : public StateOrder<T> {
 public:
  void push(SymbolicState*, const T& element) override { elements.push_back(element); }
  bool pop(T& out) override {
    if (elements.empty()) return false;
    out = elements.back();
    elements.pop_back();
    return true;
  }
  uint64_t size() override { return elements.size(); }
  std::unique_ptr<StateOrder<T>> clone() override { return std::make_unique<StackOrder>(); }

 private:
  std::vector<T> elements;
};

template <class T>
class PriorityOrder : public StateOrder<T> {
 public:
  using pipeline::Connectable::setProperty;
  // "verifier:PRIORITYFUNCTION" sets the priority function; "verifier:RANDOMISE" turns
  // randomisation on for any non-null value.
  void setProperty(const char* key, const void* value) override {
    if (auto function = base::matchProperty(pipeline::kPropertyPriorityFunction, key, value)) {
      priority = *function;
    } else if (auto any = base::matchProperty(pipeline::kPropertyRandomise, key, value)) {
      randomise = *any != nullptr;
    }
  }

  bool readsState() const override { return true; }
  // Throws Bug when no priority function was set.
  void push(SymbolicState* state, const T& element) override {
    if (priority == nullptr) throw Bug("Priority order without a priority function");
    std::list<T>& level = levels[priority(state)];
    ++count;
    if (randomise && (lrand48() & 1) != 0) {
      level.push_back(element);
    } else {
      level.push_front(element);
    }
  }
  bool pop(T& out) override {
    if (count == 0) return false;
    --count;
    auto first = levels.begin();
    out = first->second.front();
    first->second.pop_front();
    if (first->second.empty()) levels.erase(first);
    return true;
  }
  uint64_t size() override { return count; }
  std::unique_ptr<StateOrder<T>> clone() override {
    auto copy = std::make_unique<PriorityOrder>();
    copy->priority = priority;
    copy->randomise = randomise;
    return copy;
  }

 private:
  std::map<int32_t, std::list<T>> levels;  // only non-empty lists
  uint64_t count = 0;
  bool randomise = false;
  StateFunction priority = nullptr;
};

// The order of "verifier:STATE_ORDER": 0 queue, 1 stack, 2 priority. Throws Bug "Order not
// supported" for any other value.
template <class T>
std::unique_ptr<StateOrder<T>> makeStateOrder(int32_t kind) {
  switch (kind) {
    case 0: return std::make_unique<QueueOrder<T>>();
    case 1: return std::make_unique<StackOrder<T>>();
    case 2: return std::make_unique<PriorityOrder<T>>();
    default: throw Bug("Order not supported");
  }
}
