// The language corpus: every model of testdata/corpus compiles, and on a set of states (the initial
// state, states reached through compiled updates and states with random values in range) every
// compiled guard and update of every process agrees with the direct evaluator, which interprets
// the parsed trees without the compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/model_agreement.h"
#include "language/typechecker/entry_points.h"

namespace compiler_test {
namespace {

// States explored by compiled updates from the initial one, then states with random values.
constexpr size_t kReachedStates = 40;
constexpr int kRandomStates = 12;

std::vector<std::string> corpusModels() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(KORVEL_CORPUS_DIR)) {
    if (entry.path().extension() == ".xml") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One model of the corpus, read from its file.
class CorpusModel {
 public:
  explicit CorpusModel(const std::string& name)
      : path(std::string(KORVEL_CORPUS_DIR) + "/" + name + ".xml") {}

  // Parses and compiles; null (with failures added) when the model does not load.
  std::unique_ptr<ModelAgreement> load() {
    if (QELT::parseXMLFile(path.c_str(), &parsed, true) != 0) {
      ADD_FAILURE() << "cannot read " << path;
      return nullptr;
    }
    for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
    if (parsed.hasErrors()) return nullptr;
    return std::make_unique<ModelAgreement>(parsed);
  }

 private:
  std::string path;
  QELT::TimedAutomataSystem parsed;
};

TEST(Corpus, HoldsAtLeastSixtyModels) { EXPECT_GE(corpusModels().size(), 60u); }

class CorpusAgreement : public testing::TestWithParam<std::string> {};

TEST_P(CorpusAgreement, CompiledGuardsAndUpdatesAgreeWithTheParsedTrees) {
  CorpusModel corpusModel(GetParam());
  std::unique_ptr<ModelAgreement> model = corpusModel.load();
  ASSERT_NE(model, nullptr);
  model->checkReachedStates(kReachedStates);
  model->checkRandomStates(20261214, kRandomStates);
  // A model whose every edge the direct evaluator declines would check nothing.
  EXPECT_GT(model->checkedEdges, 0);
  // What the direct evaluator left unchecked shows in the test report.
  RecordProperty("checked_edges", model->checkedEdges);
  std::set<std::string> reasons(model->skipped.begin(), model->skipped.end());
  std::string unchecked;
  for (const std::string& reason : reasons) unchecked += reason + "\n";
  RecordProperty("unchecked", unchecked);
}

INSTANTIATE_TEST_SUITE_P(Models, CorpusAgreement, testing::ValuesIn(corpusModels()),
                         [](const testing::TestParamInfo<std::string>& modelInfo) {
                           std::string name = modelInfo.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace compiler_test
