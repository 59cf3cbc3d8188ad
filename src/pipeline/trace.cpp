/*
 * Steps through recorded transition paths and joins two of them; calling next at the end changes
 * nothing.
 */
#include "pipeline/trace.h"

#include <utility>

#include "pipeline/successor.h"

Transition NullTrace::current() { return noTransition(); }

void MTSTrace::next() {
  if (cursor < steps.size()) ++cursor;
}

ConcatTrace::ConcatTrace(ObjectRef<Trace> head, ObjectRef<Trace> tail)
    : first(std::move(head)), second(std::move(tail)) {
  reading = first;
}

void ConcatTrace::reset() {
  first->reset();
  second->reset();
  reading = first;
}

void ConcatTrace::next() {
  if (reading.isNull()) return;
  reading->next();
  if (!reading->atEnd()) return;
  // The second part begins at its first step because reset rewound both parts; once it ends too,
  // the null `reading` marks the end.
  if (reading == first) {
    reading = second;
  } else {
    reading = nullptr;
  }
}

ObjectRef<Trace> concatTraces(const ObjectRef<Trace>& first, const ObjectRef<Trace>& second) {
  if (first->length() == 0) return second;
  if (second->length() == 0) return first;
  return ObjectRef<Trace>(new ConcatTrace(first, second));
}
