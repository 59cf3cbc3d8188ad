#pragma once
// Test support for the MITL tests: atoms over probe predicates that count their evaluations, and a
// concrete state of the small model network whose integer cells the tests set per observed state.

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "language/symbols.h"
#include "language/type.h"
#include "model/concrete_state.h"
#include "model/mitl_expr.h"
#include "model/small_network_test_support.h"
#include "model/trivial_expressions.h"

namespace mitl_test {

// A predicate computed by a function of the state; counts its evaluations.
class Probe : public TrivialExpression {
 public:
  explicit Probe(std::function<int32_t(PublicState&)> compute) : f(std::move(compute)) {}
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState& state) override {
    ++evaluations;
    return f(state);
  }

  int evaluations = 0;

 private:
  std::function<int32_t(PublicState&)> f;
};

// An identifier expression named `name`, which prints as the name.
inline QELT::expression_t identifier(const std::string& name) {
  static QELT::frame_t frame = QELT::frame_t::createFrame();
  return QELT::expression_t::createIdentifier(
      frame.addSymbol(name, QELT::type_t::createPrimitive(QELT::BOOL)));
}

struct Atom {
  ObjectRef<Probe> probe;
  ObjectRef<MitlExpr> formula;
};

inline Atom atom(const std::string& name, std::function<int32_t(PublicState&)> f) {
  ObjectRef<Probe> probe(new Probe(std::move(f)));
  return {probe, ObjectRef<MitlExpr>(new MitlAtom(probe, identifier(name)))};
}

// Bit `bit` of integer cell `cell` (cells 0 and 1 are the variables a and b of the network).
inline Atom bitAtom(const std::string& name, uint32_t cell, uint32_t bit) {
  return atom(
      name, [cell, bit](PublicState& s) { return (std::as_const(s).integers()[cell] >> bit) & 1; });
}

inline ObjectRef<MitlExpr> conj(ObjectRef<MitlExpr> a, ObjectRef<MitlExpr> b) {
  return ObjectRef<MitlExpr>(new MitlConj(std::move(a), std::move(b)));
}
inline ObjectRef<MitlExpr> disj(ObjectRef<MitlExpr> a, ObjectRef<MitlExpr> b) {
  return ObjectRef<MitlExpr>(new MitlDisj(std::move(a), std::move(b)));
}
inline ObjectRef<MitlExpr> next(ObjectRef<MitlExpr> a) {
  return ObjectRef<MitlExpr>(new MitlNext(std::move(a)));
}
inline ObjectRef<MitlExpr> until(ObjectRef<MitlExpr> a, ObjectRef<MitlExpr> b, double lo,
                                 double hi) {
  return ObjectRef<MitlExpr>(new MitlUntil(std::move(a), std::move(b), 0, lo, hi));
}
inline ObjectRef<MitlExpr> release(ObjectRef<MitlExpr> a, ObjectRef<MitlExpr> b, double lo,
                                   double hi) {
  return ObjectRef<MitlExpr>(new MitlRelease(std::move(a), std::move(b), 0, lo, hi));
}

inline std::string text(const ObjectRef<MitlExpr>& formula) {
  std::ostringstream out;
  formula->print(out);
  return out.str();
}

// The small network in its initial state; its integer cells stand for the observed states.
struct Network {
  Network() {
    net.finish();
    state = net.system->makeInitialConcreteState();
  }
  void setCells(int32_t a, int32_t b) {
    state->integers()[0] = a;
    state->integers()[1] = b;
  }

  model_test::SmallNetwork net;
  std::unique_ptr<ConcreteState> state;
};

}  // namespace mitl_test
