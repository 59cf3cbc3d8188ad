// MITL formula building: the parsed formula of an MITL query becomes the tree of MitlExpr nodes
// that the statistical checker rewrites along each run.
#include "compiler/compiler.h"

#include "model/exceptions.h"

namespace {

using QELT::expression_t;

}  // namespace

ObjectRef<MitlExpr> Compiler::buildMitl(const expression_t& e) {
  switch (e.getKind()) {
    case QELT::MITL_UNTIL:
    case QELT::MITL_RELEASE: {
      // Both operands are built before the bounds are evaluated, left before right.
      ObjectRef<MitlExpr> left = buildMitl(e[0]);
      ObjectRef<MitlExpr> right = buildMitl(e[3]);
      const auto lower = static_cast<double>(evaluate(e[1]));
      const auto upper = static_cast<double>(evaluate(e[2]));
      if (e.getKind() == QELT::MITL_UNTIL) {
        return ObjectRef<MitlExpr>(new MitlUntil(left, right, 0, lower, upper));
      }
      return ObjectRef<MitlExpr>(new MitlRelease(left, right, 0, lower, upper));
    }
    case QELT::MITL_CONJ: {
      ObjectRef<MitlExpr> left = buildMitl(e[0]);
      return ObjectRef<MitlExpr>(new MitlConj(left, buildMitl(e[1])));
    }
    case QELT::MITL_DISJ: {
      ObjectRef<MitlExpr> left = buildMitl(e[0]);
      return ObjectRef<MitlExpr>(new MitlDisj(left, buildMitl(e[1])));
    }
    case QELT::MITL_NEXT: return ObjectRef<MitlExpr>(new MitlNext(buildMitl(e[0])));
    case QELT::MITL_ATOM:
      return ObjectRef<MitlExpr>(
          new MitlAtom(buildExpression(e[0], ObjectRef<Expression>()), e[0]));
    case QELT::MITL_EXISTS_DYNAMIC:
    case QELT::MITL_FORALL_DYNAMIC: return buildMitlQuantifier(e);
    default: throw Bug("Not an MITL formula");
  }
}

// Every quantifier gets a variable of its own, even for a bound name used before; the inner
// binding of a name replaces the outer one in the maps and stays there afterwards.
ObjectRef<MitlExpr> Compiler::buildMitlQuantifier(const expression_t& e) {
  const bool existential = e.getKind() == QELT::MITL_EXISTS_DYNAMIC;
  Variable* variable =
      system->addVariable(existential ? "EXISTS" : "FORALL", -1, 2147483647, -1, false);
  const std::string boundName = e[0].getSymbol().getName();
  QELT::template_t* templ = parsed->getDynamicTemplate(e[1].getSymbol().getName());
  // The type checker resolves the template name; a missing one is an internal fault.
  if (templ == nullptr) throw Bug("$Cannot_build_expression");
  boundVariables[boundName] = variable;
  boundTemplates[boundName] = templ;
  ObjectRef<MitlExpr> body = buildMitl(e[2]);
  const ObjectRef<Variable> bound(variable);
  if (existential) return ObjectRef<MitlExpr>(new MitlExists(bound, body, templ->dynindex));
  return ObjectRef<MitlExpr>(new MitlForall(bound, body, templ->dynindex));
}
