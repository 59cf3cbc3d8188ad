#pragma once
// PropertyBuilder: the query builder. It parses a query text with the model language's statement
// builder and, as each property is completed, types the formula against the parsed model, refuses
// what the model cannot support and records it as a Property with its PropertyKind.
//
// Invariant: the list holds only the properties of the last parsed text, in completion order,
// each numbered by its index. Refusals and typing problems are errors of the parsed model, not
// return values; a caller reads the list only when the model has no errors.
//
//   ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
//   builder->parse("E<> deadlock\nA[] x <= 3");
//   if (!parsed.hasErrors()) builder->getProperties()[1]->kind;   // PropertyKind::kAlways

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/object.h"
#include "checker/abstract_job.h"
#include "language/parser/statement_builder.h"
#include "language/typechecker/type_checker.h"

// One completed query.
struct Property {
  int32_t line = 0;    // source line of the property's start
  int32_t number = 0;  // 0-based index in the builder's list
  PropertyKind kind = PropertyKind::kAlways;
  QELT::expression_t formula;  // typed, top node included
};

// True when the expression is the deadlock predicate or has it below.
bool containsDeadlock(const QELT::expression_t& expr);

class PropertyBuilder : public QELT::StatementBuilder, public base::Object {
 public:
  // The parsed model is not owned and must outlive the builder.
  explicit PropertyBuilder(QELT::TimedAutomataSystem* parsed);

  // Empties the list, then parses `text` as a sequence of queries into it.
  void parse(const char* text) override;
  // The result of the last parse: 0 on success, -1 on a syntax failure.
  int32_t lastParseResult() const { return parseResult; }
  const std::vector<std::unique_ptr<Property>>& getProperties() const { return properties; }

  void property() override;
  void scenario(const char* name) override;
  bool isPropertyBuilder() override { return true; }

  // A query declares nothing: both throw QELT::NotSupportedException.
  QELT::variable_t* addVariable(const QELT::type_t& type, const std::string& name,
                                const QELT::expression_t& init) override;
  bool addFunction(const QELT::type_t& type, const std::string& name) override;

 private:
  // Refusals that must leave no record: deadlock predicates and robust or scenario forms the
  // model cannot support.
  void checkSupported(const QELT::expression_t& formula) const;
  static PropertyKind kindOf(QELT::kind_t topKind);
  // Statistical queries need a model without priorities whose channels are all broadcast.
  void checkStatistical() const;

  QELT::TypeChecker typeChecker;
  std::vector<std::unique_ptr<Property>> properties;
  int32_t parseResult = 0;
};
