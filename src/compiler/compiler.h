#pragma once
// Compiler: the compiler of one type-checked parsed model. It builds the runtime System, the one
// shared bytecode Program of that System and the storage layout tree (Symbol) that maps every model
// symbol to variable numbers of the System, and it stays alive with the System so that queries are
// compiled later into the same Program and layout tree.
//
// Compiled code addresses storage by variable number ("cell"). compileExpression leaves either
// values (ints on the integer stack, doubles on the floating-point stack) and returns null, or the
// number of the first cell of some storage and returns the layout node describing it. Compile-time
// values are computed by compiling speculatively at the end of the Program, running the code
// without a state and rolling the code back (evaluate).
//
//   ObjectRef<Compiler> compiler(new Compiler(&parsed));
//   ObjectRef<System> system = compiler->compile();
//   ObjectRef<Expression> value = compiler->makeRuntimeExpression(queryExpression);
//   value->evaluate(state);
//
// Refusals are exceptions: Bug for expressions the compiler cannot build, CompileError (with the
// model position) for model faults such as bad array bounds; code emitted before a refusal stays.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/memory_info.h"
#include "base/object.h"
#include "compiler/compile_dump.h"
#include "compiler/expression_analyser.h"
#include "compiler/program.h"
#include "compiler/scalarset_info.h"
#include "compiler/symbol.h"
#include "language/declarations.h"
#include "language/expression.h"
#include "language/statement_visitor.h"
#include "language/system.h"
#include "model/edge.h"
#include "model/mitl_expr.h"
#include "model/system.h"

// A clock comparison normalised to x_i - x_j ~ bound; an empty clock is the reference clock 0 and
// an empty bound is 0.
struct ClockTriple {
  QELT::expression_t clockI;
  QELT::expression_t clockJ;
  QELT::expression_t bound;
};

// How one regular operator kind is compiled: a row of the kind table in compile_kinds.cpp.
struct KindRule;

// A clock-typed identifier, array element, record member or dynamic-member access.
bool isClockReference(const QELT::expression_t& e);
// A clock expression with arithmetic, or a double or difference value.
bool isDoubleValued(const QELT::expression_t& e);
// Whether the value compileExpression leaves for e, when e denotes no reference, is on the
// floating-point stack.
bool leavesDouble(const QELT::expression_t& e);
// Storage whose cells are all doubles: a double or an array of doubles, however nested. Such cells
// are copied, initialised and compared as doubles, not by their integer values.
bool holdsDoubles(const QELT::type_t& type);

class Compiler : public base::Object,
                 public QELT::StatementVisitor,
                 public DynamicTemplateCompiler {
 public:
  // Creates the empty System, its Program and the root of the layout tree. `model` is not owned
  // and must outlive the Compiler.
  explicit Compiler(QELT::TimedAutomataSystem* model);
  ~Compiler() override;
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  // --- Whole models (system_compilation.cpp)
  // Compiles the parsed model into the System: global declarations, every process of the system
  // line, input/output declarations, progress measures, update chains, priorities and facts.
  // At the end, with "KORVEL_DEBUG_VM" set, writes the debug listing on standard output; otherwise,
  // with "KORVEL_COMPILE_ONLY" set, writes the compile-only dump there and ends the process with
  // status 0 (compile_dump.h). Throws CompileError for faults of the model and Bug for internal
  // ones; the partly built System is then to be discarded.
  ObjectRef<System> compile();
  // compile without the dumps at the end (the compile-only rows are still collected).
  ObjectRef<System> compileModel();

  // Lays out and declares the global declarations (variables, constants, clocks, channels and
  // functions) into the System; true when they hold state other than the clock "t(0)".
  bool declareGlobals();
  // Input/output declarations, synchronisation style, progress measures, gantt charts, the
  // before- and after-update chains, channel priorities and the facts the type checker recorded.
  // Runs after the processes are compiled (input/output declarations name them).
  void compileModelWideDeclarations();
  // Throws CompileError "$Priority_declaration_must_be_on_single_line" (forced full order with
  // several declarations) or with the System's message for inconsistent priorities, and Bug
  // "Priority-order not total" when the forced order is not total.
  void compileChannelPriorities(bool forceFullOrder);
  // Some edge update of a process of the system line may give a clock a non-zero value.
  bool hasNonZeroClockAssignments();
  // The memory the machine had when the compilation began, less what the model took of it: what
  // runs on the compiled model (what a statistical experiment holds and answers) charges the same
  // budget.
  MemoryBudget& getMemoryBudget() { return memoryBudget; }

  // --- Compile-only dump and debug listing (compile_dump.cpp)
  // The rows collected while "KORVEL_COMPILE_ONLY" is on; empty otherwise.
  const CompileOnlyTables& getCompileOnlyTables() const { return compileOnlyTables; }
  void writeCompileOnlyDump(std::ostream& out) const;
  void writeDebugListing(std::ostream& out) const;

  // The scalarset tables of the declarations compiled so far (complete after compile).
  const ScalarsetInfo& getScalarsetInfo() const { return scalarsets; }
  // The model declares at least one scalarset that symmetry reduction can permute.
  bool hasScalarsets() const { return !scalarsets.empty(); }

  System& getSystem() const { return *system; }
  Program& getProgram() const { return *program; }
  Symbol* getRoot() const { return root.get(); }
  Symbol* getScope() const { return scope; }
  void setScope(Symbol* node);
  ExpressionAnalyser& getAnalyser() const { return *analyser; }
  QELT::TimedAutomataSystem& getParsed() const { return *parsed; }

  // --- Expressions (compile_expression.cpp, compile_operators.cpp)
  Symbol* compileExpression(const QELT::expression_t& e);
  void compileIntValue(const QELT::expression_t& e);
  // Compiles e for its effect and drops what it leaves, from the stack it is on: the cell number
  // of a reference or an integer from the integer stack, a double from the floating-point stack.
  void compileForEffect(const QELT::expression_t& e);
  // Throws Bug "Expression does not evaluate to a reference" when e gives values.
  Symbol* compileReference(const QELT::expression_t& e);
  // Leaves exactly one double on the floating-point stack.
  void compileDoubleValue(const QELT::expression_t& e, bool integersAllowed);
  void compileClockConstraint(const QELT::expression_t& clockI, const QELT::expression_t& clockJ,
                              bool negate, const QELT::expression_t& bound, bool strict);
  // Compiles a comparison of clock values that has a closed form as the clock constraint it amounts
  // to (clock_value_comparison.cpp); false, with nothing compiled, for any other comparison.
  bool compileClockValueComparison(const QELT::expression_t& e);
  // Adds one side of a clock comparison (left when `left`) to the triple.
  void collectClockTerm(ClockTriple& triple, const QELT::expression_t& e, bool left);
  // A copy of e with every identifier of `symbol` replaced by the constant v.
  static QELT::expression_t substituteSymbol(const QELT::expression_t& e,
                                             const QELT::symbol_t& symbol, int32_t v);

  // --- Statements and functions (compile_statement.cpp)
  void compileFunction(Symbol* node, bool dynamic);
  void declareFrameCells(const std::string& prefix, Symbol* node, bool dynamic);
  void compileLocalInitialiser(Symbol* node, const QELT::expression_t& e);
  int32_t visitEmptyStatement(QELT::EmptyStatement* statement) override;
  int32_t visitExprStatement(QELT::ExprStatement* statement) override;
  int32_t visitAssertStatement(QELT::AssertStatement* statement) override;
  int32_t visitForStatement(QELT::ForStatement* statement) override;
  int32_t visitIterationStatement(QELT::IterationStatement* statement) override;
  int32_t visitWhileStatement(QELT::WhileStatement* statement) override;
  int32_t visitDoWhileStatement(QELT::DoWhileStatement* statement) override;
  int32_t visitBlockStatement(QELT::BlockStatement* statement) override;
  int32_t visitSwitchStatement(QELT::SwitchStatement* statement) override;
  int32_t visitCaseStatement(QELT::CaseStatement* statement) override;
  int32_t visitDefaultStatement(QELT::DefaultStatement* statement) override;
  int32_t visitIfStatement(QELT::IfStatement* statement) override;
  int32_t visitBreakStatement(QELT::BreakStatement* statement) override;
  int32_t visitContinueStatement(QELT::ContinueStatement* statement) override;
  int32_t visitReturnStatement(QELT::ReturnStatement* statement) override;

  // --- Compile-time evaluation (compile_time.cpp)
  int32_t evaluate(const QELT::expression_t& e);
  // The value of a compile-time computable expression of integral or double type, as a double.
  double evaluateDouble(const QELT::expression_t& e);
  // Appends the values e produces; true when `asReference` is set and e denotes storage (whose
  // cells then stay in the System).
  bool evaluateInitialiser(const QELT::expression_t& e, std::vector<int32_t>& ints,
                           std::vector<double>& doubles, bool asReference);
  QELT::expression_t makeDefaultInitialiser(Symbol* node);
  bool assignsNonZeroClockValue(const QELT::expression_t& e);

  // --- Layout sizes and declarations (declare_variables.cpp)
  void computeLayoutSizes(Symbol* node);
  // Computes the layout of a declared node and charges its cells to the memory budget
  // (std::bad_alloc when they cannot fit).
  void layOut(Symbol* node);
  void prepareInitialValues(Symbol* node);
  bool declareVariables(Process* process, const std::string& prefix, Symbol* node, bool dynamic);

  // --- Runtime expressions (runtime_expressions.cpp). Results carry one reference for the caller.
  ObjectRef<Expression> makeValueExpression(const QELT::expression_t& e, bool asDouble);
  ObjectRef<Expression> makeRuntimeExpression(const QELT::expression_t& e);
  ObjectRef<Expression> makeProgramExpression(const QELT::expression_t& e);
  ObjectRef<Expression> makeConstant(int32_t c);
  ObjectRef<Expression> buildClockSup(const QELT::expression_t& e);
  ObjectRef<Expression> buildClockInf(const QELT::expression_t& e);
  void compileProgressMeasures(const std::list<QELT::progress_t>& measures);
  void collectCellValues(const ExpressionAnalyser::LocationSet& locations, std::set<int32_t>& out);

  // --- Formulas with clocks (property_expressions.cpp)
  // The runtime tree of a formula; `deadlock` stands for the keyword deadlock (may be null).
  // Throws Bug "Operation %1% not supported." for a node without runtime form and CompileError
  // "$Out_of_range_clock_constraint" for a bound whose range leaves +-1073741822.
  ObjectRef<Expression> buildExpression(const QELT::expression_t& e,
                                        const ObjectRef<Expression>& deadlock);
  ObjectRef<Expression> normaliseClockConstraint(const QELT::expression_t& e);

  // --- MITL formulas (mitl_building.cpp)
  // The formula tree of an MITL query's formula; its atoms through buildExpression. A quantifier
  // adds a variable ("EXISTS" or "FORALL") to the System for its bound name. Throws Bug "Not an
  // MITL formula" for a node of another kind.
  ObjectRef<MitlExpr> buildMitl(const QELT::expression_t& e);
  ObjectRef<MitlExpr> buildMitlQuantifier(const QELT::expression_t& e);
  // The location whose invariant is being built; clock rates of the invariant go to it.
  void setCurrentLocation(Location* location) { currentLocation = location; }

  // --- Gantt charts (gantt.cpp)
  // Expands every chart over its parameters and every mapping over its selection parameters and
  // appends the compiled charts to the System, numbered from 0.
  void compileGanttCharts(const std::list<QELT::gantt_t>& declarations);

  // --- Processes, locations and edges (process_compilation.cpp)
  // The name of a process of a set, also the key under which other declarations find it: the
  // template name, then the argument values as unsigned 32-bit decimals, "P(4294967295,2)" for
  // the values -1 and 2; the bare name when there are no arguments. The scenario composer turns
  // such a name into an identifier ("P4294967295_2"), which a minus sign would not be.
  static std::string instanceName(const std::string& name, const std::vector<int32_t>& arguments);
  // The process of layout node `node` (extended by `arguments`, the values chosen so far for
  // unbound parameters); null when the node is a process set, which is expanded into one process
  // per value combination.
  Process* compileProcess(const std::string& name, Symbol* node, std::vector<int32_t>& arguments,
                          bool dynamic, QELT::template_t* dynamicTemplate);
  void compileLocation(Symbol* node, bool dynamic, Process* process);
  ObjectRef<Edge> compileEdge(Process& process, const QELT::edge_t& edge);
  // The labels of an edge, compiled as compileEdge does, an empty label standing for its default.
  // With `withText` the label's text is set too; without it the edge keeps the texts it has (an
  // unfolded sibling, whose texts are written from its select values). The sync gives the code
  // address its expression starts at.
  void compileEdgeProbability(Edge& compiled, const QELT::expression_t& weight, bool withText);
  void compileEdgeGuard(Edge& compiled, const QELT::expression_t& guard, bool withText);
  void compileEdgeUpdate(Edge& compiled, const QELT::expression_t& update, bool withText);
  uint32_t compileEdgeSync(Edge& compiled, const QELT::expression_t& sync, bool withText);
  // The edges of a model edge between two locations, one per combination of its select values,
  // appended to `edges` (select_edges.cpp).
  void compileSelectEdges(Process& process, const QELT::edge_t& edge, Process::EdgeList& edges);
  // The cells of every clock the update may write, those written by the functions it calls and
  // through their reference parameters included.
  Expression::VariableSet possibleClockWrites(const QELT::expression_t& update);
  // The edge `in` into a branchpoint combined with the edge `out` leaving it.
  ObjectRef<Edge> compileEdgeBranch(Process& process, const QELT::edge_t& in,
                                    const QELT::edge_t& out);

  // A new process of the dynamic template with the argument values bound to its first parameters,
  // compiled into the dynamic part of the System (variables, clocks, locations), analysed. Every
  // call adds a layout node, code and variables that stay.
  ObjectRef<Process> compileDynamicTemplate(QELT::template_t& dynamicTemplate,
                                            const std::vector<int32_t>& arguments) override;

  // --- Edge selects and declaration expansion (expansion.cpp)
  // One edge per combination of the select values, the first select varying fastest; an edge
  // without selects is its own only unfolding. The combinations are charged to the memory budget
  // before the first is made.
  std::deque<QELT::edge_t> unfoldEdgeSelect(const QELT::edge_t& edge);
  // The same, each unfolded edge handed to `each` as it is made (valid only during the call).
  void forEachSelectUnfolding(const QELT::edge_t& edge,
                              const std::function<void(const QELT::edge_t&)>& each);
  // Only the values of each combination, in the same order: the record's own values followed by
  // one per select parameter. The combinations are charged to the memory budget first.
  void forEachSelectCombination(const QELT::edge_t& edge,
                                const std::function<void(const std::vector<int32_t>&)>& each);
  static QELT::expression_t extractClockGuard(const QELT::expression_t& guard);
  // Whether the guard reads a clock outside the conjuncts extractClockGuard takes (inside a
  // quantifier over the instances of a dynamic template).
  static bool comparesClocksInCode(const QELT::expression_t& guard);
  void compileIODeclarations(const std::list<QELT::iodecl_t>& declarations);
  void collectChannels(const QELT::expression_t& e, std::vector<int32_t>& channels,
                       std::vector<uint64_t>& bits);
  int32_t collectChannelCells(int32_t first, const QELT::type_t& type,
                              std::vector<int32_t>& channels, std::vector<uint64_t>& bits);

  // The number of cells: ordinary variables, plus the dynamic ones when `dynamic`.
  int32_t cellCount(bool dynamic) const;

  // Set while a dynamic template is compiled.
  bool compilingDynamic = false;

 private:
  struct IntValue {
    int32_t value;
    QELT::position_t position;
  };
  struct DoubleValue {
    double value;
    QELT::position_t position;
  };

  void emit(QELT::position_t position, int32_t opcode, int32_t a = 0, int32_t b = 0,
            int32_t c = 0) {
    program->emit(position, opcode, a, b, c);
  }
  // Emits a jump with a target to be patched; the index of its operand word.
  int32_t emitForwardJump(QELT::position_t position, int32_t opcode);
  // Patches the operand word to the next instruction's index (closing the window).
  void patchHere(int32_t operandIndex);
  // The sizes of the ordinary and the dynamic variable lists.
  struct CellCounts {
    size_t ordinary;
    size_t dynamic;
  };
  CellCounts countCells() const;
  // Cuts each variable list back to its recorded size.
  void restoreCells(const CellCounts& counts);
  // Compiles e at the end of the Program, as a double value or an integer one, runs it without a
  // state and rolls the code and the cells it added back; the number of integers it left.
  int32_t runWithoutState(const QELT::expression_t& e, bool asDouble);
  std::pair<int32_t, int32_t> evaluateRange(const QELT::type_t& type);

  // --- Dispatch on the kind of a node (compile_kinds.cpp)
  Symbol* compileByKind(const QELT::expression_t& e);
  // Compiles the operands as the rule says, then its opcode and follow-up.
  void compileOperator(const QELT::expression_t& e, const KindRule& rule);
  // The kinds that are neither table rows nor members of a family with one routine.
  Symbol* compileIrregular(const QELT::expression_t& e);
  void compileAnd(const QELT::expression_t& e);
  void compileOr(const QELT::expression_t& e);
  void compilePower(const QELT::expression_t& e);
  // ++ and --: a prefix step returns the variable's node, a postfix one leaves the old value.
  Symbol* compileIncrement(const QELT::expression_t& e);
  void compileDifference(const QELT::expression_t& e);
  void compileExit(const QELT::expression_t& e);
  void compileNumOf(const QELT::expression_t& e);

  Symbol* compileIdentifier(const QELT::expression_t& e);
  Symbol* referenceStep(Symbol* node, QELT::position_t position);
  Symbol* compileArrayAccess(const QELT::expression_t& e);
  Symbol* compileMember(const QELT::expression_t& e);
  Symbol* compileAssignment(const QELT::expression_t& e);
  // Throws CompileError "$Out_of_range_clock_constraint" when `value`, assigned to a clock, is a
  // constant that no clock constraint could bound (beyond ClockVariable::kLargestValue).
  void refuseOutOfRangeClockValue(const QELT::expression_t& value, QELT::position_t pos);
  Symbol* compileCompoundAssignment(const QELT::expression_t& e);
  Symbol* compileConditional(const QELT::expression_t& e);
  // Replaces the cell number of the storage one branch of a conditional gives by its value, when
  // the other branch gives a value: an integer, or a double (a clock's value, for a clock).
  void loadBranch(Symbol* node, bool asDouble, QELT::position_t pos);
  void compileEquality(const QELT::expression_t& e);
  void compileList(const QELT::expression_t& e);
  void compileQuantifier(const QELT::expression_t& e);
  void compileClockComparison(const QELT::expression_t& e);
  void compileDynamicQuantifier(const QELT::expression_t& e);
  void compileDynamicEval(const QELT::expression_t& e);
  void compileSpawn(const QELT::expression_t& e);
  void compileConstant(const QELT::expression_t& e);
  void emitDouble(QELT::position_t position, double value);
  Symbol* compileCall(const QELT::expression_t& e);
  // Stores the value a return statement gives into the result cells of the function in `scope`.
  void compileResult(const QELT::expression_t& value);
  void compileCondition(const QELT::expression_t& e);
  void declareInteger(Process* process, const std::string& name, Symbol* node, bool dynamic,
                      bool& state);
  ObjectRef<Expression> buildQuantifier(const QELT::expression_t& e,
                                        const ObjectRef<Expression>& deadlock);
  ObjectRef<Expression> clockIndexExpression(const QELT::expression_t& clock,
                                             std::set<uint32_t>& clocks,
                                             Expression::VariableSet& reads);
  void forEachCombination(const QELT::frame_t& frame,
                          const std::function<void(const std::vector<int32_t>&)>& each);
  // How many combinations forEachCombination makes (saturating at UINT64_MAX).
  uint64_t combinationCount(const QELT::frame_t& frame);
  // Charges the expanded charts and mappings to the memory budget (std::bad_alloc when they
  // cannot fit).
  void chargeGanttCharts(const std::list<QELT::gantt_t>& declarations);
  Process::EdgeList compileEdges(Process& process, QELT::template_t& templ);
  // The runtime expression of the code just compiled from `entry` (Program::makeExpression).
  ObjectRef<Expression> expressionOfCode(uint32_t entry, const Expression::VariableSet& reads,
                                         const Expression::VariableSet& writes);
  // Whether the compile-only dump or the debug listing will show the code. Only then is code that
  // no expression runs (a constant's, a lone variable read's) compiled and kept.
  static bool codeShown();
  // An integer or Boolean literal: the shared constant of its value answers it without code.
  static bool isIntegerConstant(const QELT::expression_t& e);
  uint64_t countLocations();
  void recordClockRate(const QELT::expression_t& e);
  void recordInProcess(Process* process, Variable* variable, Symbol* node, bool dynamic);
  // Files the cells of a bit array, cell i being index lower + i, in the scalarset tables.
  void recordBitArrayCells(const QELT::type_t& type, int32_t lower,
                           const std::vector<Variable*>& cells);
  // The variable index of the location's layout node, found from the scope.
  uint32_t locationPosition(const QELT::location_t& location);

  // Evaluates scalarset bounds through this compiler: it is built first and destroyed last.
  ScalarsetInfo scalarsets;
  QELT::TimedAutomataSystem* parsed;
  ObjectRef<System> system;
  ObjectRef<Program> program;
  ObjectRef<ExpressionAnalyser> analyser;
  Symbol* scope = nullptr;
  ObjectRef<Symbol> root;
  std::vector<IntValue> intValues;
  std::vector<DoubleValue> doubleValues;
  size_t nextInt = 0;
  size_t nextDouble = 0;
  std::map<std::string, Variable*> boundVariables;
  std::map<std::string, QELT::template_t*> boundTemplates;
  Process* currentProcess = nullptr;
  Location* currentLocation = nullptr;
  // How many times the quantifier being compiled is expanded: the product of the value counts of
  // the quantifiers around it (1 outside any).
  uint64_t quantifierExpansions = 1;
  // The machine's available memory, read when the compiler is made and charged with every cell,
  // process, select edge, quantifier instance and gantt chart entry before it is built.
  MemoryBudget memoryBudget;
  // What one variable cell costs at least once declared (measured a little above).
  static constexpr uint64_t kBytesPerCell = 512;
  CompileOnlyTables compileOnlyTables;
};
