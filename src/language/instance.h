#pragma once
// An instantiation of a template: the parameters still free, the template parameters bound so far
// and the template the chain of instantiations started from. A template is its own instance (all
// parameters free, templ pointing to itself); a process and a scenario instance line start with
// one.
//
//   // P(a, b) instantiated as Q(x) = P(x, 2):
//   //   Q.parameters = (x, a, b), Q.unbound = 1, Q.arguments = 2, Q.mapping = {a -> x, b -> 2}

#include <cstddef>
#include <map>
#include <set>
#include <vector>

#include "language/expression.h"
#include "language/symbols.h"

namespace QELT {

struct template_t;

struct instance_t {
  symbol_t uid;                              // its user data points back to this record
  frame_t parameters;                        // free parameters, then the template's parameters
  std::map<symbol_t, expression_t> mapping;  // argument of each bound template parameter
  size_t arguments = 0;                      // arguments bound by the instantiation
  size_t unbound = 0;                        // free parameters left open
  template_t* templ = nullptr;               // the template the instantiations started from
  std::set<symbol_t> restricted;             // symbols a restricted parameter depends on

  // Binds `args` to the leading parameters of `inst` (its own free parameters first), keeping the
  // bindings `inst` already has. `parameters` becomes a new frame listing the symbols of `params`
  // and then those of inst.parameters; `params` itself is left as it is. Arguments beyond the
  // parameters of `inst` are not bound.
  void bindArguments(const instance_t& inst, const frame_t& params,
                     const std::vector<expression_t>& args);
};

}  // namespace QELT
