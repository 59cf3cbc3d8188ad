/*
 * Loads model documents for tests and turns the results into text that is easy to compare. A
 * document goes through readDocument and loadModel, which pairs the parsed system with a
 * ModelView; compose then hands both to a Composer, and locationsOf and edgesOf print the
 * templates. The view points into the parsed system without owning it, so the two must stay
 * together.
 */
#include "scenario/scenario_test_support.h"

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "language/typechecker/entry_points.h"
#include "language/typechecker/type_checker.h"

namespace scenario_test {

using QELT::expression_t;

// Recurses over the expression tree, following a variable to its initialiser: for K = 2 * 3 + 1
// the sum evaluates the product to 6 and gives 7. A symbol without data or initialiser throws, as
// does any other operator.
int32_t ModelView::evaluate(const expression_t& expr) {
  switch (expr.getKind()) {
    case QELT::CONSTANT: return expr.getValue();
    case QELT::IDENTIFIER: {
      const auto* variable = static_cast<const QELT::variable_t*>(expr.getSymbol().getData());
      if (variable == nullptr || variable->init.empty()) throw std::logic_error("not constant");
      return evaluate(variable->init);
    }
    case QELT::UNARY_MINUS: return -evaluate(expr[0]);
    case QELT::PLUS: return evaluate(expr[0]) + evaluate(expr[1]);
    case QELT::MINUS: return evaluate(expr[0]) - evaluate(expr[1]);
    case QELT::MULT: return evaluate(expr[0]) * evaluate(expr[1]);
    default: throw std::logic_error("cannot evaluate " + expr.toString());
  }
}

std::pair<int32_t, int32_t> ModelView::getRange(const expression_t& expr) {
  const auto [lower, upper] = expr.getType().getRange();
  return {evaluate(lower), evaluate(upper)};
}

std::vector<ModelView::Process> ModelView::processes() {
  // The flag, not the size of the list, decides, so a test can set an empty process list and have
  // it respected.
  if (listed) return givenProcesses;
  std::vector<Process> list;
  for (const QELT::instance_t& process : system->getProcesses()) {
    Process p{process.uid.getName(), process.templ->uid.getName(), {}};
    for (const auto& [parameter, argument] : process.mapping) {
      // Arguments are stored as evaluated numbers, so an argument written 1 + 1 is bound as "2".
      p.bindings.emplace_back(parameter.getName(), std::to_string(evaluate(argument)));
    }
    list.push_back(p);
  }
  return list;
}

void ModelView::setProcesses(std::vector<Process> processes) {
  listed = true;
  givenProcesses = std::move(processes);
}

std::string readDocument(const std::string& file,
                         const std::vector<std::pair<std::string, std::string>>& substitutions) {
  std::ifstream in(std::string(KORVEL_SCENARIO_TESTDATA) + "/" + file);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  for (const auto& [key, value] : substitutions) {
    const std::string mark = "@" + key + "@";
    // The search resumes behind the inserted value, so a value that contains its own mark cannot
    // loop for ever. Pairs are applied in order, and a later key also replaces marks brought in by
    // an earlier value.
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

std::string messagesOf(const std::vector<QELT::error_t>& errors) {
  std::string text;
  for (const QELT::error_t& e : errors) text += e.message + "\n";
  return text;
}

std::unique_ptr<Model> loadModel(const std::string& document) {
  auto model = std::make_unique<Model>();
  // These are non-fatal checks because fatal ones need a void function; after a failure the model
  // is still returned.
  EXPECT_EQ(QELT::parseXMLBuffer(document.c_str(), model->system.get(), true), 0);
  EXPECT_FALSE(model->system->hasErrors()) << messagesOf(model->system->getErrors());
  model->view = std::make_unique<ModelView>(model->system.get());
  return model;
}

QELT::template_t* findTemplate(QELT::TimedAutomataSystem& system, const std::string& name) {
  for (QELT::template_t& templ : system.getTemplates()) {
    if (templ.uid.getName() == name) return &templ;
  }
  return nullptr;
}

void compose(Model& model, const std::string& chartName) {
  QELT::template_t* chart = findTemplate(*model.system, chartName);
  // A missing chart ends only this function; the calling test runs on with an uncomposed model.
  ASSERT_NE(chart, nullptr);
  scenario::Composer composer(model.system.get(), model.view.get(), chart);
  composer.compose();
}

void typeCheck(QELT::TimedAutomataSystem& system) {
  QELT::TypeChecker checker(&system);
  system.accept(checker);
}

std::vector<std::string> locationsOf(const QELT::template_t& templ) {
  std::vector<std::string> names;
  for (const QELT::location_t& location : templ.states) {
    names.push_back(location.uid.getName() +
                    (location.uid.getType().is(QELT::COMMITTED) ? "!" : ""));
  }
  return names;
}

namespace {

bool isOne(const expression_t& e) {
  // An absent label and a constant 1 both count as nothing to print, while a constant 0 guard
  // still shows in the edge text.
  return e.empty() || (e.getKind() == QELT::CONSTANT && e.getValue() == 1);
}

}  // namespace

std::vector<std::string> edgesOf(const QELT::template_t& templ) {
  std::vector<std::string> edges;
  for (const QELT::edge_t& edge : templ.edges) {
    std::string text = edge.src->uid.getName() + " -> " + edge.dst->uid.getName();
    if (!isOne(edge.guard)) text += " [" + edge.guard.toString() + "]";
    if (!edge.sync.empty()) text += " " + edge.sync.toString();
    if (!isOne(edge.assign)) text += " {" + edge.assign.toString() + "}";
    edges.push_back(text);
  }
  return edges;
}

}  // namespace scenario_test
