#pragma once
// The stage framework of the successor pipelines: sinks that take items, sources that hand them
// out, generators that feed a downstream sink, and filters that are both.
//
// Every stage has exactly one `Connectable` part (inherited virtually), through which it is
// configured (`setProperty` with the shared keys of property_keys.h, compared by address),
// prepared once before items flow and cleaned up after a run. Items are handed over by pointer
// and stay owned by the caller; what an item carries (a state) passes with the call, and a stage
// that drops an item releases that state. A filter never owns its downstream sink: stages are
// owned by a `ConnectableCollection` (or the compound that holds one).
//
//   ConnectableCollection stages;
//   TransitionFilter* t = stages.add(TransitionFilter::create());
//   SuccessorFilter* s = stages.add(SuccessorFilter::create());
//   t->connect(s);
//   stages.setProperty(kPropertySystem, system);   // every stage sees every key
//   stages.prepare();
//   t->put(state);

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "pipeline/connectable_collection.h"

namespace pipeline {

template <class T>
class Sink : public virtual Connectable {
 public:
  // False when the item was dropped (or the downstream sink dropped it).
  virtual bool put(T* item) = 0;
};

template <class T>
class Source : public virtual Connectable {
 public:
  // Fills *item with the next item; false when nothing is left.
  virtual bool get(T* item) = 0;
};

// Calls a callable with each item; what a generator connects when it is given a callable.
template <class F, class T>
class FunctionToSinkAdapter : public Sink<T> {
 public:
  explicit FunctionToSinkAdapter(F callback) : function(std::move(callback)) {}
  bool put(T* item) override { return function(item); }

 private:
  F function;
};

template <class T>
class Generator {
 public:
  virtual ~Generator() = default;

  // Sets the downstream sink; the sink is not owned.
  virtual void connect(Sink<T>* sink) = 0;

  // Connects a callable (a function object, or a member function bound to its object) through an
  // adapter that the generator owns. A previous adapter is deleted first.
  template <class F>
  requires(!std::is_convertible_v<F, Sink<T>*> &&
           std::is_invocable_r_v<bool, F&, T*>) void connect(F function) {
    adapter.reset();
    adapter = std::make_unique<FunctionToSinkAdapter<F, T>>(std::move(function));
    connect(adapter.get());
  }

 private:
  std::unique_ptr<Sink<T>> adapter;
};

template <class I, class O>
class Filter : public Sink<I>, public Generator<O> {};

// The base of nearly every filter: keeps the last sink connected.
template <class I, class O>
class AbstractFilter : public Filter<I, O> {
 public:
  using Generator<O>::connect;
  void connect(Sink<O>* sink) override { next = sink; }

 protected:
  Sink<O>* next = nullptr;  // not owned; null until connected
};

// A filter built from inner stages, which it owns. Configuration, preparation and clean-up reach
// every inner stage, newest first. A concrete compound wires its inner chain in its own prepare and
// then calls CompoundFilter::prepare.
template <class I, class O>
class CompoundFilter : public AbstractFilter<I, O> {
 public:
  void prepare() override { members.prepare(); }
  void cleanup() override { members.cleanup(); }
  using pipeline::Connectable::setProperty;
  void setProperty(const char* key, const void* value) override { members.setProperty(key, value); }

 protected:
  ConnectableCollection members;
};

// A sink that holds items between put and get.
template <class I, class O>
class Buffer : public Sink<I>, public Source<O> {
 public:
  // Number of items held now.
  virtual uint64_t size() = 0;
};

// Offers each item to every connected sink in connection order, stopping at the first refusal.
template <class T>
class While : public Filter<T, T> {
 public:
  using Generator<T>::connect;
  void connect(Sink<T>* sink) override { sinks.push_back(sink); }

  // True only when every sink accepted the item (so also when none is connected).
  bool put(T* item) override {
    for (Sink<T>* sink : sinks) {
      if (!sink->put(item)) return false;
    }
    return true;
  }

 private:
  std::vector<Sink<T>*> sinks;  // not owned
};

// Forwards items, letting an observer veto an item before and rewrite the answer after.
template <class T>
class ObservableFilter : public AbstractFilter<T, T> {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    // False refuses the item: nothing is forwarded and `after` is not called.
    virtual bool before(T*) { return true; }
    // Sees the downstream answer; its result is the filter's answer.
    virtual bool after(bool answer) { return answer; }
  };

  explicit ObservableFilter(Observer* watcher = nullptr) : observer(watcher) {}
  void setObserver(Observer* value) { observer = value; }

  bool put(T* item) override {
    if (observer == nullptr) return this->next->put(item);
    if (!observer->before(item)) return false;
    return observer->after(this->next->put(item));
  }

 private:
  Observer* observer;  // not owned
};

}  // namespace pipeline
