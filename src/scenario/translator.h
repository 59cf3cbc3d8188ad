#pragma once
// Shared state and helpers of the scenario composition.
//
// A Translator is a system builder over a parsed model that also knows one scenario chart (through
// the scenario instance that a query names) and what the last compilation of the model found out
// (process names and bindings, constant values, integer ranges), seen through CompilationView. It
// keeps the explored cuts of the chart, the process numbers and the generated names, which are made
// unique against the model before use. Every expression helper returns a fresh node; a constant
// guard or update stands for "none" and is replaced rather than extended.
//
//   Translator t(&system, &view, chartInstance);
//   QELT::expression_t g = t.messageGuard(message);  // src == 1 && dst == 2
//   QELT::expression_t u = t.resetSourceAndTarget(); // src = 0, dst = 0

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "language/expression.h"
#include "language/instance.h"
#include "language/parser/system_builder.h"
#include "language/scenario.h"
#include "language/system.h"

namespace scenario {

// What the composition reads of the last successful compilation of the same parsed model. The model
// checker provides it over its compiler and its runtime model.
class CompilationView {
 public:
  struct Process {
    std::string name;          // "P" or, for a template with argument values, "P(1,2)"
    std::string templateName;  // "P"
    std::vector<std::pair<std::string, std::string>> bindings;  // parameter name, value as text
  };

  virtual ~CompilationView() = default;
  // The value of a compile-time computable integer expression.
  virtual int32_t evaluate(const QELT::expression_t& expr) = 0;
  // The integer range [lower, upper] of an expression.
  virtual std::pair<int32_t, int32_t> getRange(const QELT::expression_t& expr) = 0;
  // The processes of the compiled model, in order.
  virtual std::vector<Process> processes() = 0;
};

struct ObserverTemplateNames {
  std::string templateName = "obsTATemplate";
  std::string sourceName = "src";
  std::string targetName = "dst";
  std::string committedName = "nxtCmt";
  std::string mayFireName = "mayFire";
  std::string suffix = "_o";
};

// Orders cuts by their number, which is their order of discovery.
struct CutNumberLess {
  bool operator()(const QELT::cut_t& a, const QELT::cut_t& b) const { return a.number < b.number; }
};

// The RANGE node below the prefixes, labels, references and type names of a type, or the null type.
QELT::type_t rangeBelowWrappers(QELT::type_t type);

class Translator : public QELT::SystemBuilder {
 public:
  // None of the pointers is owned; all must outlive the translator.
  Translator(QELT::TimedAutomataSystem* parsedSystem, CompilationView* compilationView,
             QELT::instance_t* chartInstance);
  ~Translator() override;

  QELT::expression_t makeEquality(const std::string& name, int32_t value);
  QELT::expression_t combineWithCondition(const QELT::expression_t& q, const QELT::expression_t& r);
  QELT::expression_t makeInstanceExpression(const QELT::expression_t& q, const std::string& name,
                                            int32_t value);
  QELT::expression_t makeAssignment(const std::string& name, int32_t value);
  QELT::expression_t appendUpdate(const QELT::expression_t& q, const QELT::expression_t& r);
  QELT::expression_t appendAssignment(const QELT::expression_t& q, const std::string& name,
                                      int32_t value);
  QELT::expression_t makeFlagTest(const std::string& name, bool positive);
  QELT::expression_t makeFlagAssignment(const std::string& name, bool value);
  QELT::expression_t appendFlagAssignment(const QELT::expression_t& q, const std::string& name,
                                          bool value);
  QELT::expression_t resetSourceAndTarget();
  QELT::expression_t messageGuard(const QELT::message_t& message);

  // Replaces, in place, every leaf named like a parameter of the instance's mapping by the value of
  // its argument. Callers pass a fresh clone.
  void substituteArguments(QELT::expression_t& expr, const QELT::instance_t& instance);
  bool isMessageChannel(const QELT::expression_t& channel);
  static bool findSync(const std::vector<QELT::expression_t>& list, const QELT::expression_t& sync);

  std::string initialLocationName() const;
  std::string locationName(int32_t number) const;
  // The name and number of the next location of the template under construction.
  std::pair<std::string, int32_t> newLocationName(bool isMin, bool isMax);
  static std::string formatNumbered(const std::string& prefix, int32_t number);
  // The process number of a name; 0 (and entered as 0) for a name that is no process.
  int32_t processNumber(const std::string& name);

  const ObserverTemplateNames& getNames() const { return names; }
  int32_t getLminId() const { return lminId; }
  int32_t getLmaxId() const { return lmaxId; }
  int32_t getErrId() const { return errId; }

 protected:
  // The chart of the scenario instance.
  QELT::template_t& chart() const { return *scenarioInstance->templ; }
  // Appends "_o" to the name while it resolves in the current scope.
  void makeUnique(std::string& name);
  QELT::expression_t identifier(const std::string& name);

  std::map<QELT::cut_t, int32_t, CutNumberLess> exploredCuts;
  CompilationView* compilation;                  // not owned
  QELT::instance_t* scenarioInstance;            // not owned
  QELT::instance_t* observerInstance = nullptr;  // not owned
  std::map<std::string, int32_t> processNumbers;
  ObserverTemplateNames names;
  int32_t lminId = -1;
  int32_t lmaxId = -1;
  int32_t errId = -1;
  std::vector<QELT::simregion_t> regions;
  std::vector<QELT::expression_t> negatedConditions;
};

}  // namespace scenario
