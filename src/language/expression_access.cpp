// Which symbols an expression designates, may write and may read, and whether it may create a
// process. Calls are followed into the change and dependency sets of the callee's function record,
// and from there along the calls that function makes: the records hold only what each body does
// itself.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "language/declarations.h"
#include "language/expression.h"

namespace QELT {

namespace {

// The function record behind the callee of a FUNCALL, or null.
const function_t* calleeRecord(const symbol_t& callee) {
  // The type test has to come before the cast: the symbol's data is untyped, and only for a
  // FUNCTION symbol is it read as a function record.
  if (callee.empty() || !callee.getType().is(FUNCTION)) return nullptr;
  return static_cast<const function_t*>(callee.getData());
}

// Calls `each` with every function that evaluating e may call, directly or through the calls of
// the functions it calls, each function once however many paths reach it.
template <typename Each>
void forEachFunctionCalled(const expression_t& e, Each each) {
  // A worklist seeded with the direct calls. Since a function's own calls are pushed only on its
  // first visit, recursion ends: with f calling g and g calling f, the second f is popped, found
  // in `reached` and dropped.
  std::set<const function_t*> direct;
  e.collectCalls(direct);
  std::vector<const function_t*> work(direct.begin(), direct.end());
  std::unordered_set<const function_t*> reached;
  while (!work.empty()) {
    const function_t* function = work.back();
    work.pop_back();
    if (!reached.insert(function).second) continue;
    each(*function);
    work.insert(work.end(), function->calls.begin(), function->calls.end());
  }
}

}  // namespace

// Walks down to the assignable place, looping along a single path and recursing only where a
// conditional splits it. For (c ? a : b) it inserts a and b but not c, and for a[i] it inserts a
// but not i. An expression that designates no place adds nothing.
void expression_t::getSymbols(std::set<symbol_t>& symbols) const {
  expression_t e = *this;
  while (!e.empty()) {
    const kind_t kind = e.getKind();
    if (isLvalueUpdate(kind) || kind == ARRAY || kind == DOT || kind == SYNC) {
      if (e.getSize() == 0) return;
      e = e[0];
    } else if (kind == IDENTIFIER) {
      symbols.insert(e.getSymbol());
      return;
    } else if (kind == INLINE_IF) {
      if (e.getSize() < 3) return;
      e[1].getSymbols(symbols);
      e = e[2];
    } else if (kind == COMMA) {
      if (e.getSize() < 2) return;
      e = e[1];
    } else {
      return;
    }
  }
}

void expression_t::collectOwnWrites(std::set<symbol_t>& symbols) const {
  if (empty()) return;
  const size_t n = getSize();
  // Children go first and unconditionally, so writes nested in operands or arguments are found
  // too: a = (b = 1) yields both b and a.
  for (size_t i = 0; i < n; ++i) (*this)[i].collectOwnWrites(symbols);

  const kind_t kind = getKind();
  if (isAssignment(kind) || isIncrement(kind)) {
    if (n > 0) (*this)[0].getSymbols(symbols);
  } else if (kind == FUNCALL && n > 0) {
    const symbol_t callee = (*this)[0].getSymbol();
    // Without a function record there are no parameters to match. Writes inside the arguments have
    // already been collected above.
    if (calleeRecord(callee) == nullptr) return;
    // Child 0 of a function type is its return type, so parameter j lines up with argument j.
    const type_t type = callee.getType().strip();
    // Bounded by both sides, so a call with too few or too many arguments stays in range. Two
    // parameters make a type of size 3, and f(a, b) has 3 children, so j takes 1 and 2.
    const size_t last = std::min(type.size(), n);
    for (size_t j = 1; j < last; ++j) {
      const type_t parameter = type[j];
      if (parameter.is(REF) && !parameter.isConstant()) (*this)[j].getSymbols(symbols);
    }
  }
}

// Every identifier counts, the target of an assignment included, so x = 1 reports x as read. The
// set is added to, never cleared.
void expression_t::collectOwnReads(std::set<symbol_t>& symbols, bool collectRandom) const {
  if (empty()) return;
  const size_t n = getSize();
  for (size_t i = 0; i < n; ++i) (*this)[i].collectOwnReads(symbols, collectRandom);

  const kind_t kind = getKind();
  if (kind == IDENTIFIER) {
    symbols.insert(getSymbol());
  } else if (kind == RANDOM && collectRandom) {
    symbols.insert(symbol_t());
  }
}

void expression_t::collectCalls(std::set<const function_t*>& functions) const {
  if (empty()) return;
  const size_t n = getSize();
  for (size_t i = 0; i < n; ++i) (*this)[i].collectCalls(functions);
  if (getKind() == FUNCALL && n > 0) {
    // Null records are left out here, so the users of the set dereference its entries without a
    // test. In f(g(x)) the child loop has already added g before f is added.
    if (const function_t* function = calleeRecord((*this)[0].getSymbol())) {
      functions.insert(function);
    }
  }
}

void expression_t::collectPossibleWrites(std::set<symbol_t>& symbols) const {
  collectOwnWrites(symbols);
  // The own writes cover the reference arguments of the calls in this tree; this adds what the
  // bodies change, for every function reachable from here.
  forEachFunctionCalled(*this, [&](const function_t& function) {
    symbols.insert(function.changes.begin(), function.changes.end());
  });
}

void expression_t::collectPossibleReads(std::set<symbol_t>& symbols, bool collectRandom) const {
  // The flag governs this tree only. A called function contributes its `depends` set as it stands.
  collectOwnReads(symbols, collectRandom);
  forEachFunctionCalled(*this, [&](const function_t& function) {
    symbols.insert(function.depends.begin(), function.depends.end());
  });
}

namespace {

// True when the sets share a symbol; with nothing wanted the answer is false.
bool anyOf(const std::set<symbol_t>& found, const std::set<symbol_t>& wanted) {
  return std::any_of(wanted.begin(), wanted.end(),
                     [&](const symbol_t& s) { return found.count(s) > 0; });
}

}  // namespace

bool expression_t::drawsRandom() const {
  std::set<symbol_t> reads;
  collectOwnReads(reads, true);
  // The empty symbol is the mark that collectOwnReads leaves for a RANDOM node.
  if (reads.count(symbol_t()) > 0) return true;
  std::set<const function_t*> functions;
  collectCalls(functions);
  // Only directly called functions are asked, so the flag in a record has to cover the functions
  // that one calls in turn. The same holds for `changesAny` and `spawns` below.
  return std::any_of(functions.begin(), functions.end(),
                     [](const function_t* function) { return function->drawsRandom; });
}

bool expression_t::changesAnyVariable() const {
  std::set<symbol_t> writes;
  collectOwnWrites(writes);
  // Writes in the tree itself settle the question before any function record is looked at.
  if (!writes.empty()) return true;
  std::set<const function_t*> functions;
  collectCalls(functions);
  return std::any_of(functions.begin(), functions.end(),
                     [](const function_t* function) { return function->changesAny; });
}

// Stops at the first spawn found, at this node or below it.
bool expression_t::holdsSpawn() const {
  if (empty()) return false;
  if (getKind() == SPAWN) return true;
  for (size_t i = 0; i < getSize(); ++i) {
    if ((*this)[i].holdsSpawn()) return true;
  }
  return false;
}

bool expression_t::spawnsProcess() const {
  if (holdsSpawn()) return true;
  std::set<const function_t*> functions;
  collectCalls(functions);
  return std::any_of(functions.begin(), functions.end(),
                     [](const function_t* function) { return function->spawns; });
}

bool expression_t::hasSideEffects() const { return changesAnyVariable() || spawnsProcess(); }

bool expression_t::changesVariable(const std::set<symbol_t>& symbols) const {
  std::set<symbol_t> writes;
  // Needs the full set, since a record's `changesAny` flag does not tell which variable is
  // written.
  collectPossibleWrites(writes);
  return anyOf(writes, symbols);
}

bool expression_t::dependsOn(const std::set<symbol_t>& symbols) const {
  std::set<symbol_t> reads;
  collectPossibleReads(reads);
  return anyOf(reads, symbols);
}

// Asks about the designated place, not about use: a[i] is a reference to a but not to i, although
// it depends on both.
bool expression_t::isReferenceTo(const std::set<symbol_t>& symbols) const {
  std::set<symbol_t> places;
  getSymbols(places);
  return anyOf(places, symbols);
}

}  // namespace QELT
