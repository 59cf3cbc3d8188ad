/*
 * Steps MITL formulas through a run and measures their size, with one visitor for each job. Visits
 * return nothing: each leaves its answer in a member (`result`, `depth` or `terms`), which a
 * wrapper reads after `accept`, so an answer must be saved in a local before the next operand is
 * visited. `alter` first stores the state and the delay that the nested visits read. Untils and
 * releases are mostly unrolled into conjunctions, disjunctions and nexts that are rewritten at
 * once, so the truth rules sit in those few visits. Quantifiers go through two phases:
 * instantiation over the live processes, then rewriting of the instances still pending.
 */
#include "smc/mitl_rewriting.h"

#include <algorithm>

#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/variable.h"

namespace {

// Constants made by the rewriting carry the trivial flag.
ObjectRef<MitlExpr> makeTrue() {
  ObjectRef<MitlExpr> constant(new MitlTrue);
  constant->setTrivial(true);
  return constant;
}

ObjectRef<MitlExpr> makeFalse() {
  ObjectRef<MitlExpr> constant(new MitlFalse);
  constant->setTrivial(true);
  return constant;
}

// The ids of the live instances of dynamic template `index` in the state, in their order.
std::vector<int32_t> liveInstances(ConcreteState& state, int32_t index) {
  const InstanceTable* table = state.instances();
  // Without a table no dynamic process has been created in this run.
  if (table == nullptr) return {};
  // Reached only when a table exists; without one even an unknown index gives an empty list
  // instead of a Bug.
  if (index < 0 || static_cast<size_t>(index) >= table->size()) {
    throw Bug("MITL quantifier over an unknown dynamic template");
  }
  return (*table)[static_cast<size_t>(index)].numbers;
}

}  // namespace

// --- Alterator -----------------------------------------------------------------------------------

ObjectRef<MitlExpr> Alterator::alter(const ObjectRef<MitlExpr>& formula, ConcreteState& observed,
                                     double delay) {
  // Both fields must be set before `accept`, because atoms, windows and quantifiers read them at
  // any depth of the formula.
  state = &observed;
  elapsed = delay;
  formula->accept(*this);
  return result;
}

// `inPlace` matters to `rewriteInstances` alone: the other visits build new nodes or share
// existing ones, so they never write into the formula they are given.
ObjectRef<MitlExpr> Alterator::alterCopy(const ObjectRef<MitlExpr>& formula,
                                         ConcreteState& observed, double delay) {
  inPlace = false;
  ObjectRef<MitlExpr> altered = alter(formula, observed, delay);
  inPlace = true;
  return altered;
}

// Relies on `state` and `elapsed` as set by `alter`. It returns `result` by value, so the caller's
// copy survives the next rewrite.
ObjectRef<MitlExpr> Alterator::rewrite(const ObjectRef<MitlExpr>& formula) {
  formula->accept(*this);
  return result;
}

void Alterator::visitMitlAtom(const ObjectRef<MitlExpr>& node) {
  const auto& atom = static_cast<const MitlAtom&>(*node);
  // Any nonzero value of the predicate counts as true.
  result = atom.getPredicate()->evaluate(*state) != 0 ? makeTrue() : makeFalse();
}

// Makes a new constant instead of passing the node on, so the result carries the trivial flag
// whatever the node had.
void Alterator::visitMitlTrue(const ObjectRef<MitlExpr>&) { result = makeTrue(); }

void Alterator::visitMitlFalse(const ObjectRef<MitlExpr>&) { result = makeFalse(); }

// The operand applies from the next observed state on: it is kept as it is.
void Alterator::visitMitlNext(const ObjectRef<MitlExpr>& node) {
  result = static_cast<const MitlNext&>(*node).getOperand();
}

void Alterator::visitMitlConj(const ObjectRef<MitlExpr>& node) {
  const auto& conj = static_cast<const MitlConj&>(*node);
  // Both sides are always rewritten, so every atom of the state is evaluated.
  const ObjectRef<MitlExpr> l = rewrite(conj.getLeft());
  const ObjectRef<MitlExpr> r = rewrite(conj.getRight());
  // One false side decides the conjunction even if the other is still pending. A true side is
  // dropped and the pending one returned itself, so the formula grows only when both sides are
  // undecided.
  if (l->isFalse() || r->isFalse()) {
    result = makeFalse();
  } else if (l->isTrue() && r->isTrue()) {
    result = makeTrue();
  } else if (l->isTrue()) {
    result = r;
  } else if (r->isTrue()) {
    result = l;
  } else {
    result = new MitlConj(l, r);
  }
}

// Dual of the conjunction: true decides, false is dropped, and both sides are again rewritten
// whatever the first one gave.
void Alterator::visitMitlDisj(const ObjectRef<MitlExpr>& node) {
  const auto& disj = static_cast<const MitlDisj&>(*node);
  const ObjectRef<MitlExpr> l = rewrite(disj.getLeft());
  const ObjectRef<MitlExpr> r = rewrite(disj.getRight());
  if (l->isTrue() || r->isTrue()) {
    result = makeTrue();
  } else if (l->isFalse() && r->isFalse()) {
    result = makeFalse();
  } else if (l->isFalse()) {
    result = r;
  } else if (r->isFalse()) {
    result = l;
  } else {
    result = new MitlDisj(l, r);
  }
}

void Alterator::visitMitlUntil(const ObjectRef<MitlExpr>& node) {
  const auto& until = static_cast<const MitlUntil&>(*node);
  const ObjectRef<MitlExpr>& a = until.getLeft();
  const ObjectRef<MitlExpr>& b = until.getRight();
  const double lo = until.getLower();
  const double hi = until.getUpper();
  // The same until seen from the next observed state.
  const ObjectRef<MitlExpr> moved(
      new MitlUntil(a, b, 0, std::max(lo - elapsed, 0.0), hi - elapsed));
  // Bounds are inclusive and relative to this state. With [4, 20] and a delay of 3 the window is
  // still closed but reaches the next state, leaving [1, 17]; after 3 more, 1 - 3 is clamped and
  // [0, 14] is left. The upper bound is not clamped: it goes negative only when the next state is
  // out of reach, and then `moved` is not used.
  const bool windowOpen = lo <= 0;
  const bool windowReachesNext = hi - elapsed >= 0;
  if (windowOpen && !windowReachesNext) {
    result = rewrite(b);
  } else if (windowOpen) {
    // The next operator hands `moved` over unevaluated. Without it the until would be unrolled
    // again on this same state, endlessly when the delay is 0. `moved` holds the original `a` and
    // `b`, not their rewritten forms, so they are evaluated afresh on each later state.
    const ObjectRef<MitlExpr> keepGoing(new MitlConj(a, ObjectRef<MitlExpr>(new MitlNext(moved))));
    result = rewrite(ObjectRef<MitlExpr>(new MitlDisj(b, keepGoing)));
  } else if (windowReachesNext) {
    // `a` is already required before the window opens, so a false `a` fails the until here, while
    // `b` is not looked at yet.
    result =
        rewrite(ObjectRef<MitlExpr>(new MitlConj(a, ObjectRef<MitlExpr>(new MitlNext(moved)))));
  } else {
    // The whole window lies between this observed state and the next.
    result = makeFalse();
  }
}

void Alterator::visitMitlRelease(const ObjectRef<MitlExpr>& node) {
  const auto& release = static_cast<const MitlRelease&>(*node);
  const ObjectRef<MitlExpr>& a = release.getLeft();
  const ObjectRef<MitlExpr>& b = release.getRight();
  const double lo = release.getLower();
  const double hi = release.getUpper();
  const ObjectRef<MitlExpr> moved(
      new MitlRelease(a, b, 0, std::max(lo - elapsed, 0.0), hi - elapsed));
  const bool windowOpen = lo <= 0;
  // Equality counts as reaching: an upper bound of 3 and a delay of 3 leave a window of [0, 0] at
  // the next state.
  const bool windowReachesNext = elapsed <= hi;
  if (windowOpen && windowReachesNext) {
    // `b` is needed now; a true `a` ends the obligation with this state, otherwise the moved
    // release stays. With [0, 20], a delay of 3, `b` true and `a` false, the result is the release
    // over [0, 17]; with both true it is true.
    const ObjectRef<MitlExpr> released(new MitlDisj(a, ObjectRef<MitlExpr>(new MitlNext(moved))));
    result = rewrite(ObjectRef<MitlExpr>(new MitlConj(b, released)));
  } else if (windowReachesNext) {
    // Before the window nothing is asked of this state; the release waits for the next one.
    result = moved;
  } else {
    // The window closes before the next observed state: b is asked of this one.
    result = rewrite(b);
  }
}

void Alterator::visitMitlExists(const ObjectRef<MitlExpr>& node) { visitQuantifier(node, true); }

void Alterator::visitMitlForall(const ObjectRef<MitlExpr>& node) { visitQuantifier(node, false); }

void Alterator::visitQuantifier(const ObjectRef<MitlExpr>& node, bool existential) {
  auto& quantifier = static_cast<MitlQuantifier&>(*node);
  if (quantifier.isInstantiated()) {
    // Gets the reference, not just the node, because the node itself may become the result.
    rewriteInstances(node, existential);
  } else {
    instantiate(quantifier, existential);
  }
}

// An existential quantifier is decided by the first instance that is true, a universal one by the
// first that is false; instances decided the other way are left out.
void Alterator::instantiate(MitlQuantifier& node, bool existential) {
  ObjectRef<MitlQuantifier> fresh;
  if (existential) {
    fresh = new MitlExists(node.getVariable(), node.getBody(), node.getTemplateIndex());
  } else {
    fresh = new MitlForall(node.getVariable(), node.getBody(), node.getTemplateIndex());
  }
  // Sends the next step to `rewriteInstances`. Without the flag the body would be instantiated
  // anew and the pending instance formulas lost.
  fresh->setInstantiated();
  const std::vector<int32_t> ids = liveInstances(*state, node.getTemplateIndex());
  if (ids.empty()) {
    result = existential ? makeFalse() : makeTrue();
    return;
  }
  for (int32_t id : ids) {
    // The body reads the instance id through the bound variable, so it must be written to the
    // state before the body is rewritten.
    node.getVariable()->setValue(*state, id);
    const ObjectRef<MitlExpr> r = rewrite(node.getBody());
    if (existential ? r->isTrue() : r->isFalse()) {
      result = r;
      return;
    }
    if (!(existential ? r->isFalse() : r->isTrue())) fresh->addSubscript(id, r);
  }
  // If every instance was left out, the lists are empty, and such an instantiated quantifier reads
  // as false when existential and as true when universal.
  result = fresh;
}

// The set of instances is fixed at instantiation: live instances are not looked up again, so
// processes created later do not join.
void Alterator::rewriteInstances(const ObjectRef<MitlExpr>& original, bool existential) {
  const ObjectRef<MitlExpr> node = inPlace ? original : copyInstances(original, existential);
  auto& quantifier = static_cast<MitlQuantifier&>(*node);
  std::vector<ObjectRef<MitlExpr>>& formulas = quantifier.getInstanceFormulas();
  const std::vector<int32_t>& ids = quantifier.getInstanceIds();
  std::vector<size_t> decided;
  for (size_t i = 0; i < formulas.size(); ++i) {
    // Pending formulas still read the bound variable, and the last id written belongs to another
    // instance or an earlier step, so it is set again each time.
    quantifier.getVariable()->setValue(*state, ids[i]);
    const ObjectRef<MitlExpr> r = rewrite(formulas[i]);
    if (existential ? r->isTrue() : r->isFalse()) {
      result = r;
      return;
    }
    if (existential ? r->isFalse() : r->isTrue()) {
      // Only noted here, since removing at once would shift the positions still to come. The loop
      // collects them in ascending order, as `dropInstances` needs.
      decided.push_back(i);
    } else {
      formulas[i] = r;
    }
  }
  dropInstances(quantifier, decided);
  result = node;
}

ObjectRef<MitlExpr> Alterator::copyInstances(const ObjectRef<MitlExpr>& node, bool existential) {
  auto& quantifier = static_cast<MitlQuantifier&>(*node);
  ObjectRef<MitlQuantifier> copy;
  if (existential) {
    copy = new MitlExists(quantifier.getVariable(), quantifier.getBody(),
                          quantifier.getTemplateIndex());
  } else {
    copy = new MitlForall(quantifier.getVariable(), quantifier.getBody(),
                          quantifier.getTemplateIndex());
  }
  copy->setInstantiated();
  // Copies the list but shares the formulas. That is enough, because rewriting replaces entries of
  // the copy's own list, and an instantiated quantifier nested in a formula is copied in turn when
  // it is reached.
  copy->getInstanceFormulas() = quantifier.getInstanceFormulas();
  copy->getInstanceIds() = quantifier.getInstanceIds();
  return copy;
}

void Alterator::dropInstances(MitlQuantifier& node, const std::vector<size_t>& positions) {
  std::vector<ObjectRef<MitlExpr>>& formulas = node.getInstanceFormulas();
  std::vector<int32_t>& ids = node.getInstanceIds();
  size_t kept = 0;
  size_t next = 0;
  // Walks both lists in step, compacting towards the front. Dropping positions 0, 2 and 5 of ids
  // 0, 10, 20, 30, 40, 50 leaves 10, 30, 40. Positions out of order or repeated would leave `next`
  // stuck, and later ones would be kept.
  for (size_t i = 0; i < formulas.size(); ++i) {
    if (next < positions.size() && positions[next] == i) {
      ++next;
      continue;
    }
    formulas[kept] = std::move(formulas[i]);
    ids[kept] = ids[i];
    ++kept;
  }
  formulas.resize(kept);
  ids.resize(kept);
}

// --- DepthCalculator -----------------------------------------------------------------------------

int32_t DepthCalculator::calculate(const ObjectRef<MitlExpr>& formula) {
  formula->accept(*this);
  return depth;
}

void DepthCalculator::visitBinary(const ObjectRef<MitlExpr>& node) {
  const auto& binary = static_cast<const MitlBinary&>(*node);
  // Saved in a local because measuring the right operand overwrites `depth`.
  const int32_t left = calculate(binary.getLeft());
  const int32_t right = calculate(binary.getRight());
  depth = 1 + std::max(left, right);
}

void DepthCalculator::visitQuantifier(const ObjectRef<MitlExpr>& node) {
  auto& quantifier = static_cast<MitlQuantifier&>(*node);
  if (!quantifier.isInstantiated()) {
    // The return value is not needed: the call leaves the body's depth in `depth`, and the
    // quantifier adds no level.
    calculate(quantifier.getBody());
    return;
  }
  const std::vector<ObjectRef<MitlExpr>>& formulas = quantifier.getInstanceFormulas();
  int32_t deepest = 0;
  for (size_t i = 0; i < formulas.size(); ++i) {
    // The position is added, so the order of instances matters: depths 3, 1 and 2 give 3, 2 and 4,
    // and the quantifier gets 1 + 4 = 5. Without instances it gets 1.
    deepest = std::max(deepest, calculate(formulas[i]) + static_cast<int32_t>(i));
  }
  depth = 1 + deepest;
}

void DepthCalculator::visitMitlConj(const ObjectRef<MitlExpr>& node) { visitBinary(node); }
void DepthCalculator::visitMitlDisj(const ObjectRef<MitlExpr>& node) { visitBinary(node); }
void DepthCalculator::visitMitlUntil(const ObjectRef<MitlExpr>& node) { visitBinary(node); }
void DepthCalculator::visitMitlRelease(const ObjectRef<MitlExpr>& node) { visitBinary(node); }
void DepthCalculator::visitMitlAtom(const ObjectRef<MitlExpr>&) { depth = 1; }
// The operand is not entered, so a next over a formula of depth 3 still has depth 1, whereas
// `TermCalculator` does count its operand.
void DepthCalculator::visitMitlNext(const ObjectRef<MitlExpr>&) { depth = 1; }
void DepthCalculator::visitMitlTrue(const ObjectRef<MitlExpr>&) { depth = 1; }
void DepthCalculator::visitMitlFalse(const ObjectRef<MitlExpr>&) { depth = 1; }
void DepthCalculator::visitMitlExists(const ObjectRef<MitlExpr>& node) { visitQuantifier(node); }
void DepthCalculator::visitMitlForall(const ObjectRef<MitlExpr>& node) { visitQuantifier(node); }

// --- TermCalculator ------------------------------------------------------------------------------

int32_t TermCalculator::calculate(const ObjectRef<MitlExpr>& formula) {
  formula->accept(*this);
  return terms;
}

void TermCalculator::visitBinary(const ObjectRef<MitlExpr>& node) {
  const auto& binary = static_cast<const MitlBinary&>(*node);
  const int32_t left = calculate(binary.getLeft());
  const int32_t right = calculate(binary.getRight());
  // Counts occurrences, not distinct nodes: a release with the same three-terminal formula on both
  // sides has 6.
  terms = left + right;
}

void TermCalculator::visitQuantifier(const ObjectRef<MitlExpr>& node) {
  auto& quantifier = static_cast<MitlQuantifier&>(*node);
  if (!quantifier.isInstantiated()) {
    calculate(quantifier.getBody());
    return;
  }
  // Stays 0 when no instance is left, the one case where a formula has no terminals of its own.
  int32_t sum = 0;
  for (const ObjectRef<MitlExpr>& formula : quantifier.getInstanceFormulas()) {
    sum += calculate(formula);
  }
  terms = sum;
}

void TermCalculator::visitMitlConj(const ObjectRef<MitlExpr>& node) { visitBinary(node); }
void TermCalculator::visitMitlDisj(const ObjectRef<MitlExpr>& node) { visitBinary(node); }
void TermCalculator::visitMitlUntil(const ObjectRef<MitlExpr>& node) { visitBinary(node); }
void TermCalculator::visitMitlRelease(const ObjectRef<MitlExpr>& node) { visitBinary(node); }
void TermCalculator::visitMitlAtom(const ObjectRef<MitlExpr>&) { terms = 1; }
void TermCalculator::visitMitlNext(const ObjectRef<MitlExpr>& node) {
  calculate(static_cast<const MitlNext&>(*node).getOperand());
}
void TermCalculator::visitMitlTrue(const ObjectRef<MitlExpr>&) { terms = 1; }
void TermCalculator::visitMitlFalse(const ObjectRef<MitlExpr>&) { terms = 1; }
void TermCalculator::visitMitlExists(const ObjectRef<MitlExpr>& node) { visitQuantifier(node); }
void TermCalculator::visitMitlForall(const ObjectRef<MitlExpr>& node) { visitQuantifier(node); }
