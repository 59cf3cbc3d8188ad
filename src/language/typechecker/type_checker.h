#pragma once
// The type checker: gives every model-language expression its type and checks a whole parsed model
// and each query.
//
// checkExpression types a tree bottom-up and stores each node's type in the node itself, so every
// handle sharing the node sees it. It answers false when the tree is ill typed; the error was then
// recorded once, at the innermost node that found it, and every enclosing node stays silent. The
// rules are context-free: the same expression gets the same type in a model, a function body and a
// query; the visits apply their own context rule to the root's type (a guard must be in the guard
// class, an invariant in the invariant class, a query in the formula class).
//
// Walking a system (system.accept(checker)) checks every declaration, function body, location,
// edge, instantiation, process, system-level declaration and scenario element in the walk's fixed
// order. It rewrites location invariants and variable initialisers in place and records the
// model-wide facts the compiler and the query builder decide on (clock-guarded urgent edges and
// broadcast receivers, stopwatches, strict invariants, strict lower bounds on controllable edges,
// the synchronisation style).
//
// Problems are never thrown: each becomes one record (position range, message) in the system's
// error or warning list, and checking goes on.
//
//   QELT::TypeChecker checker(&system);
//   system.accept(checker);                    // the whole model
//   checker.checkProperty(query);              // errors land in system.getErrors()

#include <map>
#include <optional>
#include <set>
#include <string>

#include "language/expression.h"
#include "language/statement.h"
#include "language/statement_visitor.h"
#include "language/system.h"
#include "language/system_visitor.h"
#include "language/type.h"
#include "language/typechecker/compile_time_values.h"

namespace QELT {

// The checker's two reporters: an error at an expression's, respectively a type node's, position.
void reportErrorAt(TimedAutomataSystem* system, const expression_t& expression,
                   const std::string& message);
void reportErrorAtType(TimedAutomataSystem* system, const type_t& type, const std::string& message);

class TypeChecker : public SystemVisitor, public AbstractStatementVisitor {
 public:
  // Collects the compile-time computable symbols of the whole system, then types the system-wide
  // before and after updates. The system is not owned and must outlive the checker.
  explicit TypeChecker(TimedAutomataSystem* model);
  TypeChecker(const TypeChecker&) = delete;
  TypeChecker& operator=(const TypeChecker&) = delete;

  // The template being visited is the one exit is judged against; no template is ever skipped.
  bool visitTemplateBefore(template_t& templ) override;
  void visitTemplateAfter(template_t& templ) override;

  // Locations, edges, instantiations and processes.
  void visitState(location_t& location) override;
  void visitEdge(edge_t& edge) override;
  void visitInstance(instance_t& instance) override;
  void visitProcess(instance_t& process) override;

  // Declarations and the system-level declarations of the global block; the channel priorities are
  // checked last, by visitSystemAfter.
  void visitVariable(variable_t& variable) override;
  void visitFunction(function_t& definition) override;
  void visitIODecl(iodecl_t& declaration) override;
  void visitProgressMeasure(progress_t& measure) override;
  void visitGanttChart(gantt_t& chart) override;
  void visitSystemAfter(TimedAutomataSystem*) override;

  // Scenario charts: only the labels of messages, conditions and updates are checked.
  void visitInstanceLine(instanceLine_t& line) override;
  void visitMessage(message_t& message) override;
  void visitCondition(condition_t& condition) override;
  void visitUpdate(update_t& update) override;

  // Function bodies. Switch, case and default statements are checked as blocks (their own
  // expressions are not typed); break and continue have nothing to check.
  int32_t visitEmptyStatement(EmptyStatement* stat) override;
  int32_t visitExprStatement(ExprStatement* stat) override;
  int32_t visitAssertStatement(AssertStatement* stat) override;
  int32_t visitForStatement(ForStatement* stat) override;
  int32_t visitIterationStatement(IterationStatement* stat) override;
  int32_t visitWhileStatement(WhileStatement* stat) override;
  int32_t visitDoWhileStatement(DoWhileStatement* stat) override;
  int32_t visitBlockStatement(BlockStatement* stat) override;
  int32_t visitIfStatement(IfStatement* stat) override;
  int32_t visitReturnStatement(ReturnStatement* stat) override;

  // Types the expression and all its sub-expressions. An empty handle is well typed.
  bool checkExpression(expression_t expr);
  // Types an expression of a place that refuses side effects. A spawn never counts as well typed
  // and records nothing when it is right, so a tree whose typing fails without a record holds one,
  // and `refusal` is recorded at the whole expression. Answers whether the tree is well typed; the
  // caller judges the side effects of a well-typed tree (hasSideEffects) after its own rules.
  bool checkEffectFreeExpression(const expression_t& expr, const std::string& refusal);
  // Types an expression that must be free of the side effects the code around it refuses. Inside
  // an update (insideUpdate) that is only a write, which the caller judges (hasSideEffectsHere),
  // and a spawn is typed as in the update itself; elsewhere it is checkEffectFreeExpression.
  bool checkEffectFreeHere(const expression_t& expr, const std::string& refusal);
  // Whether a well-typed expression has a side effect that the code around it refuses: inside an
  // update a possible write, elsewhere a write or a spawn (hasSideEffects).
  bool hasSideEffectsHere(const expression_t& expr) const;
  // Types one query and checks it as a whole: free of side effects, a formula, foreach only as an
  // observed expression of a simulation, no nested path quantifiers. Problems go to the error
  // list; nothing is returned.
  virtual void checkProperty(expression_t property);

  // The declared-type checks: where prefixes may stand, what may be a reference or a record field,
  // and that array sizes and range bounds are integers known at compile time.
  void checkDeclarationType(const type_t& type);
  void checkType(const type_t& type, bool inConstOrMeta, bool inStruct);
  // Every symbol the expression may read is a function or known at compile time, and it draws no
  // random number.
  bool isCompileTimeComputable(const expression_t& expr) const;
  // The lvalue designates one fixed variable: identifiers, fields and array elements at indices
  // known at compile time.
  bool isUniqueReference(const expression_t& expr) const;
  // Checks an initialiser (already typed) against the declared type and returns the initialiser to
  // store: unchanged when it is assignment compatible, otherwise a list rebuilt field by field
  // (records) or element by element (arrays). Always returns an expression, also after errors.
  expression_t checkInitialiser(const type_t& type, const expression_t& init);
  // An expression evaluated for its effect (an update, an expression statement, a for clause):
  // typed, of an assignable or void type, and warned about when it has no effect. An empty
  // expression has nothing to check.
  bool checkAssignment(const expression_t& expr);
  // A condition: an integral type; clock constraints are not Booleans.
  bool checkBoolean(const expression_t& expr);
  // Warns "$Expression_does_not_have_any_effect" for an expression evaluated only for its effect
  // that has none.
  void checkIgnoredValue(const expression_t& expr);

  TimedAutomataSystem* getSystem() const { return system; }

 private:
  // What one typing rule decided for a node whose children are all well typed.
  struct Outcome {
    enum class Status { Typed, NoRule, Failed, Kept };
    Status status;
    type_t type;
    bool kept = false;

    static Outcome typed(const type_t& t) { return {Status::Typed, t}; }
    static Outcome typed(kind_t kind) { return {Status::Typed, type_t::createPrimitive(kind)}; }
    // No rule matched: the walk records "$Type_error" at the node.
    static Outcome noRule() { return {Status::NoRule, type_t()}; }
    // The rule recorded its own message.
    static Outcome failed() { return {Status::Failed, type_t()}; }
    // The node keeps the type its builder gave it; `ok` is the answer.
    static Outcome keep(bool ok) { return {Status::Kept, type_t(), ok}; }
  };

  Outcome typeNode(const expression_t& expr);
  // One family of kinds each. typeNode calls them only for a node that holds every operand its
  // kind has (kindInfo), none of them empty.
  Outcome typeArithmetic(const expression_t& expr);
  Outcome typeLogic(const expression_t& expr);
  Outcome typeComparison(const expression_t& expr);
  Outcome typeMathFunction(const expression_t& expr);
  Outcome typeInlineIf(const expression_t& expr);
  Outcome typeAssignment(const expression_t& expr);
  Outcome typeIncrement(const expression_t& expr);
  Outcome typeComma(const expression_t& expr);
  Outcome typeArrayAccess(const expression_t& expr);
  Outcome typeCall(const expression_t& expr);
  Outcome typeBinder(const expression_t& expr);
  Outcome typeTemporal(const expression_t& expr);
  Outcome typeProbability(const expression_t& expr);
  Outcome typeExpectation(const expression_t& expr);
  Outcome typeSimulation(const expression_t& expr);
  Outcome typeSupInf(const expression_t& expr);
  Outcome typeSpawn(const expression_t& expr);
  Outcome typeExit(const expression_t& expr);
  Outcome typeNumOf(const expression_t& expr);
  Outcome typeDynamicBinder(const expression_t& expr);
  Outcome typeDynamicMember(const expression_t& expr);
  // A foreach yields one value per live instance, which only a simulation can record (one series
  // per instance): reports every foreach below `expr` that is not an observed expression of a
  // simulation. `observed` tells whether `expr` itself is one.
  void reportMisplacedForeach(const expression_t& expr, bool observed);

  // Records an error composed around the expression's type: "$Expression_of_type <type> <tail>".
  void reportTypeMisuse(const expression_t& at, const std::string& tail);
  // Follows the synchronisation style with one more synchronisation, by its direction (0 "?", 1
  // "!", 2 no mark), and reports mixing at `at`.
  void followSyncStyle(int32_t direction, const expression_t& at);
  // A channel expression of a system-level declaration: of channel type, indexed only by values
  // known at compile time and free of side effects. False when an error was recorded.
  bool checkChannelReference(const expression_t& channel);
  // A declaration that belongs to the whole system is built once, over the global declarations:
  // records the message at the first name of a template's scope (its parameters and its own
  // declarations) that the expression, or the type, reads. True when there is none.
  bool checkSystemWideNames(const expression_t& expr, const char* message);
  bool checkSystemWideNames(const type_t& type, const char* message);
  // The parameters and declarations of every template, collected when first asked for.
  const std::set<symbol_t>& templateScopeNames();
  // A list or record initialiser matched field by field against a declared type.
  expression_t checkFieldInitialisers(const type_t& type, const expression_t& init);

  // Helpers of the statistical forms: each records its message at the operand when it fails.
  bool checkRunBound(const expression_t& bound);
  bool checkComputable(const expression_t& value);
  // The value of the run bound `bound`: computable, an integer for a bound on steps, any number
  // for a bound on time or on a clock.
  bool checkBoundValue(const expression_t& bound, const expression_t& value);
  // A number of runs: computable and an integer.
  bool checkRunCount(const expression_t& count);
  bool checkPathFormula(const expression_t& formula);

  void reportError(const expression_t& at, const std::string& message);
  void reportWarning(const expression_t& at, const std::string& message);

  // Whether an expression may change the state (expression_t::hasSideEffects), answered for a
  // comma expression from what typing it found.
  bool mayHaveSideEffects(const expression_t& expr) const;

  // Marks what is typed during its life as code that runs only inside an update, and restores the
  // mark it found when it ends.
  class UpdateCode {
   public:
    explicit UpdateCode(TypeChecker& owner) : checker(owner), outer(owner.insideUpdate) {
      checker.insideUpdate = true;
    }
    UpdateCode(const UpdateCode&) = delete;
    UpdateCode& operator=(const UpdateCode&) = delete;
    ~UpdateCode() { checker.insideUpdate = outer; }

   private:
    TypeChecker& checker;
    const bool outer;
  };

  TimedAutomataSystem* system;
  CompileTimeComputableValues compileTimeComputableValues;
  // The function whose body is being visited, or null; return statements read its return type.
  function_t* function = nullptr;
  // The synchronisation style met so far (a SynchronisationStyle), over edges and IO declarations.
  int32_t syncStyle = SYNC_STYLE_NONE;
  // The template whose declarations and edges are being visited, or null; only exit reads it.
  template_t* currentTemplate = nullptr;
  // Whether the code being typed runs only inside a transition's update: an update of an edge or a
  // scenario, a system-wide update, or a function body. A spawn there creates a process as the
  // update means to, so it is no side effect that an assertion, a local initialiser or a
  // quantifier's body there refuses. Everywhere else (guards, synchronisations, weights,
  // invariants and rates, process arguments, global initialisers, properties) the code only reads
  // the state, and a spawn is refused like a write. A function body is typed once whoever calls
  // it: its spawns are charged to each call through the function's record (function_t::spawns),
  // so a call where only the state is read is refused there.
  bool insideUpdate = false;
  // Whether each comma expression typed so far may change the state. A chain of updates
  // ((a = 1, b = 2), c = 3), ... is typed bottom up and every level asks this of the chain below
  // it: remembering the answers keeps a chain of many thousand updates linear.
  std::map<expression_t, bool> commaEffects;
  std::optional<std::set<symbol_t>> templateNames;
};

}  // namespace QELT
