#pragma once
// ModelChecker: the counted object that answers questions about one parsed model. It keeps the
// parsed model (not owned: the server owns it and outlives the model checker), its own copy of the
// server's options, the compiled runtime System, the filter registry from which pipelines are
// assembled, and the text of the last result message.
//
// Construction compiles the model at once. A model fault found while compiling (CompileError,
// CannotEvaluateExpression) is not thrown: it becomes an entry of the parsed model's error list at
// the fault's position, and the model checker is left without a System; whoever built it sees the
// errors and discards it.
//
//   ObjectRef<ModelChecker> checker(new ModelChecker(&parsed, options));
//   if (parsed.hasErrors()) ...            // compile errors recorded, no System
//   ObjectRef<System> system = checker->getSystem();

#include <string>

#include "base/object.h"
#include "checker/filter_configuration.h"
#include "checker/property_builder.h"
#include "checker/verifier_options.h"
#include "compiler/compiler.h"
#include "language/system.h"
#include "model/system.h"

// Creates the process-wide tables that ModelChecker::reset empties. A process that releases model
// checkers from an exit handler calls it before registering the handler: tables made later would
// be destroyed before the handler runs.
void createProcessWideTables();

class ModelChecker : public base::Object {
 public:
  ModelChecker(QELT::TimedAutomataSystem* parsed, const VerifierOptions& options);
  ~ModelChecker() override;
  ModelChecker(const ModelChecker&) = delete;
  ModelChecker& operator=(const ModelChecker&) = delete;

  // Drops the compiled model: the compiler and the System are released, the process-wide channel
  // table and interned transitions are emptied and the global state criterion removed. The filter
  // registry and the options stay.
  virtual void reset();
  // A copy of the text of the last result message.
  virtual std::string getMessage() const;
  // A fresh query builder over the parsed model.
  virtual ObjectRef<PropertyBuilder> createPropertyBuilder();
  // Compiles the job's query, prepares the search and runs the checker of its kind; the outcome is
  // in the job (status, traces) and in getMessage().
  void run(AbstractJob& job);
  // Asks a running check to stop.
  void stop();

  // The compiled model; null when compilation failed.
  ObjectRef<System> getSystem() const { return system; }
  FilterConfiguration& getFilterConfiguration() { return filters; }
  QELT::TimedAutomataSystem* getParsedSystem() const { return parsed; }
  const VerifierOptions& getOptions() const { return options; }
  // Whether some update of the model assigns a clock a value other than 0.
  bool hasNonZeroClockAssignments() const { return nonZeroClockAssignments; }

 private:
  // Compiles the parsed model into a new System; model faults are recorded in its error list.
  void compileModel();
  void buildSystem();

  QELT::TimedAutomataSystem* parsed;
  ObjectRef<Compiler> compiler;
  ObjectRef<System> system;
  bool nonZeroClockAssignments = false;
  FilterConfiguration filters;
  std::string message;
  VerifierOptions options;
};
