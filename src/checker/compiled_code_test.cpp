// The code compiled for every model the project carries and for each of its queries, and for
// random networks, keeps the stack discipline of the bytecode: with the check of compiled code on,
// the compiler verifies each piece as it makes it and a fault ends the compilation with Bug. Models
// and queries that are refused for other reasons are the subject of other tests and pass here.
#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/settings_test_support.h"
#include "checker/corpus_test_support.h"
#include "checker/model_checker.h"
#include "checker/query_session_test_support.h"
#include "checker/random_network_test_support.h"
#include "compiler/program_verifier.h"
#include "model/exceptions.h"

namespace {

using corpus_test::CorpusModel;

// The refused documents of the corpus are expected; the XML reader's reports of them are noise.
void ignoreXmlReport(void*, const char*, ...) {}

// The text of what `work` threw when that is a stack fault, else "".
template <class Work>
std::string stackFaultOf(Work work) {
  try {
    work();
  } catch (const Bug& e) {
    const std::string text = e.what();
    if (text.rfind(kStackFaultText, 0) == 0) return text;
  } catch (const std::exception&) {
    // A refusal of the model or the query: not a fault of the compiled code.
  }
  return "";
}

struct Compiled {
  int models = 0;
  int queries = 0;
};

// Compiles the model and each of its queries; every stack fault fails the test.
void compileAll(const CorpusModel& model, Compiled& compiled) {
  SCOPED_TRACE(model.name);
  std::unique_ptr<QELT::TimedAutomataSystem> parsed = corpus_test::parseModel(model);
  if (parsed == nullptr) return;
  ObjectRef<ModelChecker> checker;
  EXPECT_EQ(stackFaultOf([&] {
              checker = ObjectRef<ModelChecker>(new ModelChecker(parsed.get(), VerifierOptions()));
            }),
            "");
  if (checker.get() == nullptr || checker->getSystem().get() == nullptr) return;
  ++compiled.models;
  for (const std::string& query : model.queries) {
    SCOPED_TRACE(query);
    ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
    const std::string parseFault = stackFaultOf([&] { builder->parse(query.c_str()); });
    EXPECT_EQ(parseFault, "");
    const bool usable = parseFault.empty() && !parsed->hasErrors();
    parsed->clearErrors();
    parsed->clearWarnings();
    if (!usable) continue;
    for (const auto& property : builder->getProperties()) {
      const ObjectRef<query_test::QueryJob> job(new query_test::QueryJob(*property));
      EXPECT_EQ(stackFaultOf([&] { checker->compileProperty(*job); }), "");
      ++compiled.queries;
    }
  }
}

base::Settings checkingCompiledCode() {
  base::Settings chosen = base::settings();
  chosen.verifyBytecode = true;
  return chosen;
}

TEST(CompiledCode, CorpusModelsAndTheirQueriesKeepTheStackDiscipline) {
  const base::ScopedSettings checking(checkingCompiledCode());
  Compiled compiled;
  xmlSetGenericErrorFunc(nullptr, ignoreXmlReport);
  for (const CorpusModel& model : corpus_test::repositoryModels()) compileAll(model, compiled);
  const std::filesystem::path languageCorpus =
      corpus_test::sourceDir() / "src" / "compiler" / "testdata" / "corpus";
  for (const CorpusModel& model : corpus_test::filesAsModels(languageCorpus, "", "corpus/")) {
    compileAll(model, compiled);
  }
  xmlSetGenericErrorFunc(nullptr, nullptr);
  // The corpus is not silently empty: over a hundred models compile, with over 150 queries.
  EXPECT_GT(compiled.models, 100);
  EXPECT_GT(compiled.queries, 150);
}

TEST(CompiledCode, RandomNetworksKeepTheStackDiscipline) {
  const base::ScopedSettings checking(checkingCompiledCode());
  Compiled compiled;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    const random_network::Network network = random_network::generate(seed);
    CorpusModel model{"network " + std::to_string(seed), random_network::toXml(network), false,
                      random_network::locationQueries(network)};
    for (const random_network::ClockQuery& query : random_network::clockQueries(network, seed)) {
      model.queries.push_back(query.text);
      model.queries.push_back(query.differenceText);
    }
    compileAll(model, compiled);
  }
  EXPECT_EQ(compiled.models, 200);
}

}  // namespace
