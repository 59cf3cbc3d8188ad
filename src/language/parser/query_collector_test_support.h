#pragma once
// QueryCollector: a statement builder that keeps the formula of each query it parses, as the model
// checker's query builder does, for tests that type or compile queries without a model checker.
//
//   QueryCollector collector(&system);
//   QELT::parsePropertyBuffer("E<> P.busy", &collector);
//   const QELT::expression_t& formula = collector.properties.front();

#include <string>
#include <vector>

#include "language/exceptions.h"
#include "language/expression.h"
#include "language/parser/statement_builder.h"

class QueryCollector : public QELT::StatementBuilder {
 public:
  using StatementBuilder::StatementBuilder;
  void property() override {
    properties.push_back(at(1));
    popExpressions(1);
  }
  void scenario(const char*) override {}
  QELT::variable_t* addVariable(const QELT::type_t&, const std::string&,
                                const QELT::expression_t&) override {
    throw QELT::NotSupportedException("addVariable");
  }
  bool addFunction(const QELT::type_t&, const std::string&) override {
    throw QELT::NotSupportedException("addFunction");
  }
  std::vector<QELT::expression_t> properties;
};
