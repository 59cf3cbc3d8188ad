#pragma once
// Test support: model documents read through the XML reader and the type checker, a compilation
// view computed from the parsed model itself, and short texts of templates and edges.

#include <memory>
#include <string>
#include <vector>

#include "language/system.h"
#include "scenario/composer.h"

namespace scenario_test {

// Evaluates integer constants, constant variables and + - * over them; ranges come from the
// declared range types; the processes are those of the parsed model, or the list given.
class ModelView : public scenario::CompilationView {
 public:
  explicit ModelView(QELT::TimedAutomataSystem* parsedSystem) : system(parsedSystem) {}
  int32_t evaluate(const QELT::expression_t& expr) override;
  std::pair<int32_t, int32_t> getRange(const QELT::expression_t& expr) override;
  std::vector<Process> processes() override;
  void setProcesses(std::vector<Process> processes);

 private:
  QELT::TimedAutomataSystem* system;
  bool listed = false;
  std::vector<Process> givenProcesses;
};

struct Model {
  std::unique_ptr<QELT::TimedAutomataSystem> system = std::make_unique<QELT::TimedAutomataSystem>();
  std::unique_ptr<ModelView> view;
};

// The document's text from testdata/, with every "@KEY@" replaced by its value.
std::string readDocument(
    const std::string& file,
    const std::vector<std::pair<std::string, std::string>>& substitutions = {});
// Reads and checks a document; the model must have no errors.
std::unique_ptr<Model> loadModel(const std::string& document);
QELT::template_t* findTemplate(QELT::TimedAutomataSystem& system, const std::string& name);
// Composes the chart of that name into the model.
void compose(Model& model, const std::string& chartName);
// Runs the type checker over the whole (composed) model.
void typeCheck(QELT::TimedAutomataSystem& system);

std::string messagesOf(const std::vector<QELT::error_t>& errors);
// "name" for each location; committed ones as "name!".
std::vector<std::string> locationsOf(const QELT::template_t& templ);
// "src -> dst [guard] sync {update}" for each edge, the constant labels left out.
std::vector<std::string> edgesOf(const QELT::template_t& templ);

}  // namespace scenario_test
