#pragma once
// Test support for running queries through ModelChecker::run: a job that counts its ticks, a
// session over one parsed model, and the models kept in the repository (the type checker's
// accepted test models, the documents the end-to-end cases load, the examples).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/model_checker.h"
#include "language/typechecker/entry_points.h"

namespace query_test {

class QueryJob : public AbstractJob {
 public:
  explicit QueryJob(const Property& property)
      : AbstractJob({property.line, property.number, property.kind}, property.formula) {}
  void resetLoadStatistic() override {}
  void tick() override { ++ticks; }
  void fail(const std::string& message) override { throw std::runtime_error(message); }

  int64_t ticks = 0;
};

// One model checker over one parsed model; queries are parsed and run one at a time.
struct Session {
  // A model in the textual syntax; parse errors fail the test.
  explicit Session(const char* text, const VerifierOptions& options = VerifierOptions())
      : parsed(std::make_unique<QELT::TimedAutomataSystem>()) {
    QELT::parseXTABuffer(text, parsed.get(), true);
    for (const QELT::error_t& error : parsed->getErrors()) ADD_FAILURE() << error.message;
    checker = ObjectRef<ModelChecker>(new ModelChecker(parsed.get(), options));
  }
  // A model parsed by the caller, taken over.
  Session(std::unique_ptr<QELT::TimedAutomataSystem> model, const VerifierOptions& options)
      : parsed(std::move(model)) {
    checker = ObjectRef<ModelChecker>(new ModelChecker(parsed.get(), options));
  }

  // The job of one query, compiled but not run; query errors fail the test.
  ObjectRef<QueryJob> job(const std::string& query) {
    ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
    builder->parse(query.c_str());
    for (const QELT::error_t& error : parsed->getErrors()) ADD_FAILURE() << query << ": " << error.message;
    parsed->clearErrors();
    if (builder->getProperties().size() != 1u) {
      ADD_FAILURE() << "not one query: " << query;
      return ObjectRef<QueryJob>();
    }
    return ObjectRef<QueryJob>(new QueryJob(*builder->getProperties().front()));
  }

  ObjectRef<QueryJob> run(const std::string& query) {
    ObjectRef<QueryJob> made = job(query);
    if (made.get() != nullptr) checker->run(*made);
    return made;
  }

  JobStatus status(const std::string& query) {
    ObjectRef<QueryJob> done = run(query);
    return done.get() != nullptr ? done->status : JobStatus::kNew;
  }

  std::unique_ptr<QELT::TimedAutomataSystem> parsed;
  ObjectRef<ModelChecker> checker;
};

// ------------------------------------------------------------------------------------------------
// The models kept in the repository.

struct ModelText {
  std::string name;
  std::string text;
  bool xta = false;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder,
                                                  const std::string& extension) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every document of a protocol input sent with newXMLSystem3 and ended by a line ".".
inline std::vector<std::string> sentDocuments(const std::string& input) {
  std::vector<std::string> documents;
  std::istringstream lines(input);
  std::string line;
  while (std::getline(lines, line)) {
    if (line != "newXMLSystem3") continue;
    std::string document;
    bool ended = false;
    while (std::getline(lines, line)) {
      if (line == ".") {
        ended = true;
        break;
      }
      document += line + "\n";
    }
    if (ended) documents.push_back(document);
  }
  return documents;
}

inline std::vector<ModelText> repositoryModels() {
  namespace fs = std::filesystem;
  const fs::path root(KORVEL_SOURCE_ROOT);
  std::vector<ModelText> models;
  const fs::path testdata = root / "src/language/typechecker/testdata";
  for (const fs::path& file : filesIn(testdata, ".xml")) {
    models.push_back({file.filename().string(), readFile(file), false});
  }
  for (const fs::path& file : filesIn(testdata, ".xta")) {
    models.push_back({file.filename().string(), readFile(file), true});
  }
  std::vector<fs::path> cases;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "tests/e2e")) {
    if (fs::is_regular_file(entry.path() / "input")) cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  for (const fs::path& folder : cases) {
    const std::vector<std::string> documents = sentDocuments(readFile(folder / "input"));
    for (size_t k = 0; k < documents.size(); ++k) {
      models.push_back(
          {"e2e/" + folder.filename().string() + "#" + std::to_string(k + 1), documents[k], false});
    }
  }
  for (const fs::path& file : filesIn(root / "examples", ".xml")) {
    models.push_back({"examples/" + file.filename().string(), readFile(file), false});
  }
  return models;
}

// Parsed and type checked; null when the model is refused. An .xta text is read in the current
// syntax and, failing that, in the old one.
inline std::unique_ptr<QELT::TimedAutomataSystem> parseModel(const ModelText& model) {
  auto parsed = std::make_unique<QELT::TimedAutomataSystem>();
  if (!model.xta) {
    try {
      const int result = QELT::parseXMLBuffer(model.text.c_str(), parsed.get(), true);
      return result != 0 || parsed->hasErrors() ? nullptr : std::move(parsed);
    } catch (const std::runtime_error&) {
      return nullptr;
    }
  }
  for (const bool newSyntax : {true, false}) {
    parsed = std::make_unique<QELT::TimedAutomataSystem>();
    QELT::parseXTABuffer(model.text.c_str(), parsed.get(), newSyntax);
    if (!parsed->hasErrors()) return parsed;
  }
  return nullptr;
}

}  // namespace query_test
