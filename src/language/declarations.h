#pragma once
// Declaration records: what one scope of a model declares.
//
// A declarations_t block holds a scope's frame and the records of its variables, functions,
// progress measures, input/output declarations and gantt chart entries. The global declarations of
// a parsed system, every template and every block statement of a function body are such blocks.
// Records are appended at the end of std::list members and never move, because the user data of
// their symbols points at them:
//
//   QELT::variable_t& v = decls.variables.emplace_back();
//   v.uid = decls.frame.addSymbol("x", intType, &v);
//   static_cast<QELT::variable_t*>(v.uid.getData())->init;   // back from the symbol

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "language/expression.h"
#include "language/symbols.h"
#include "language/type.h"

namespace QELT {

class BlockStatement;

struct variable_t {
  symbol_t uid;
  expression_t init;  // empty when there is no initialiser

  // "<type> <name>[ = <init>]", the array dimensions after the name; no ";".
  std::string toString() const;
};

// The type checker fills `changes`, `depends` and `calls` with what the body does itself; the
// read and write sets of an expression follow `calls` from one record to the next, so that no
// record repeats what the functions it calls hold (a chain of calls stays linear in size).
// `changesAny` and `spawns` answer at once whether a call may write anything at all, respectively
// create a process.
struct function_t {
  symbol_t uid;                          // its type is the FUNCTION type
  std::set<symbol_t> changes;            // symbols the body itself may write
  std::set<symbol_t> depends;            // symbols the body itself may read
  std::set<const function_t*> calls;     // the functions the body calls
  bool changesAny = false;               // the body or a function it calls in turn may write
  bool drawsRandom = false;              // the body or a function it calls in turn calls random
  bool spawns = false;                   // the body or a function it calls in turn spawns
  std::list<variable_t> variables;       // local variables
  std::unique_ptr<BlockStatement> body;  // null until the statement builder sets it

  function_t();
  function_t(function_t&&) noexcept;
  function_t& operator=(function_t&&) noexcept;
  ~function_t();

  // The declaration as source text (header, locals, body), which the parser reads back.
  std::string toString() const;
};

struct progress_t {
  expression_t guard;  // empty when the measure has no guard
  expression_t measure;
};

struct iodecl_t {
  std::string instanceName;
  std::vector<expression_t> param;  // the index arguments of the instance
  std::list<expression_t> inputs;   // channels declared with direction 0
  std::list<expression_t> outputs;  // direction 1
  std::list<expression_t> csp;      // direction 2
};

struct ganttmap_t {
  frame_t parameters;  // the line's select variables
  expression_t predicate;
  expression_t mapping;
};

struct gantt_t {
  std::string name;
  frame_t parameters;  // the entry's select variables
  std::list<ganttmap_t> mapping;
};

struct declarations_t {
  frame_t frame;
  std::list<variable_t> variables;
  std::list<function_t> functions;
  std::list<progress_t> progress;
  std::list<iodecl_t> iodecl;
  std::list<gantt_t> ganttChart;

  declarations_t() = default;
  explicit declarations_t(const frame_t& f) : frame(f) {}

  // Constants, type definitions, variables and functions as source text. skipFirst passes over the
  // first variable (the built-in clock of the global block).
  std::string toString(bool skipFirst = false) const;
};

}  // namespace QELT
