#pragma once
// The symbols whose values are known before the model runs: constants declared anywhere in the
// model, and the constant parameters of templates, instances and scenario instances that are not
// passed by reference. The type checker fills the set with one walk of the system before any check
// and consults it whenever a value must be computable at compile time (array sizes, range bounds,
// bounds of statistical queries).
//
//   QELT::CompileTimeComputableValues known;
//   system.accept(known);
//   known.contains(constN);   // const int N = 5;            true
//   known.contains(param);    // P(const int id): id true;  P(const int& r): r false

#include <set>

#include "language/symbols.h"
#include "language/system_visitor.h"

namespace QELT {

class CompileTimeComputableValues : public SystemVisitor {
 public:
  // Records the variable when its type is constant.
  void visitVariable(variable_t& variable) override;
  // Records each parameter, free or bound, whose type is constant and not a reference.
  void visitInstance(instance_t& instance) override;
  bool contains(const symbol_t& symbol) const;

 private:
  std::set<symbol_t> symbols;
};

}  // namespace QELT
