#pragma once
// GuardErrors: how a transition or successor stage answers a guard that fails to evaluate on a
// state. By default the error passes on, as a search must report it; a stage given
// kPropertyGuardErrorsDisable takes such a guard for one that does not hold, as a concrete listing
// asks, one delay at a time, which edges are enabled.
//
//   GuardErrors errors;
//   errors.setProperty(key, value);   // in the stage's own setProperty
//   if (!errors.holds([&] { return edge->evaluateGuard(state); })) continue;

#include "base/property_keys.h"
#include "model/exceptions.h"
#include "pipeline/property_keys.h"

class GuardErrors {
 public:
  void setProperty(const char* key, const void* value) {
    if (auto disable = base::matchProperty(pipeline::kPropertyGuardErrorsDisable, key, value)) {
      disabling = *disable != nullptr && **disable;
    }
  }

  // What `evaluate` answers; false where it fails to evaluate and errors disable.
  template <class Evaluation>
  bool holds(const Evaluation& evaluate) const {
    if (!disabling) return evaluate();
    try {
      return evaluate();
    } catch (const CannotEvaluateExpression&) {
      return false;
    }
  }

 private:
  bool disabling = false;
};
