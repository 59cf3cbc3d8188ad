// "A<> p" and "E[] not p" are compiled differently (the first negates the compiled p, the second
// compiles the negation, which may change its convexity and so the delay stage) and must still
// give opposite answers. Checked on every model kept in the repository, for predicates over its
// locations, integer variables and clocks, under every search order and both exact zone
// representations; and the liveness kinds under the convex-hull representation with traces
// against the exact one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "checker/corpus_test_support.h"
#include "checker/oracle_test_support.h"
#include "checker/query_session_test_support.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/variable.h"

namespace {

using corpus_test::CorpusModel;
using query_test::QueryJob;
using query_test::Session;

constexpr size_t kMaxProcesses = 3;
constexpr size_t kMaxLocations = 4;
constexpr size_t kMaxVariables = 3;

// A status, or the refusal of the query (a model the symbolic checkers cannot serve).
struct Answer {
  bool refused = false;
  JobStatus status = JobStatus::kNew;
};

bool operator==(const Answer& a, const Answer& b) {
  return a.refused == b.refused && (a.refused || a.status == b.status);
}

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  if (a.refused) return out << "refused";
  return out << "status " << static_cast<int32_t>(a.status);
}

JobStatus opposite(JobStatus status) {
  switch (status) {
    case JobStatus::kSatisfied: return JobStatus::kNotSatisfied;
    case JobStatus::kNotSatisfied: return JobStatus::kSatisfied;
    case JobStatus::kMaybeSatisfied: return JobStatus::kMaybeNotSatisfied;
    case JobStatus::kMaybeNotSatisfied: return JobStatus::kMaybeSatisfied;
    default: return status;
  }
}

// The query's answer; null when the query does not parse in this model (a generated name that
// the query language cannot spell).
std::unique_ptr<Answer> answer(Session& session, const std::string& query) {
  ObjectRef<PropertyBuilder> builder = session.checker->createPropertyBuilder();
  builder->parse(query.c_str());
  const bool parsed = !session.parsed->hasErrors() && builder->getProperties().size() == 1u;
  session.parsed->clearErrors();
  if (!parsed) return nullptr;
  ObjectRef<QueryJob> job(new QueryJob(*builder->getProperties().front()));
  auto result = std::make_unique<Answer>();
  try {
    session.checker->run(*job);
    result->status = job->status;
    result->refused = session.parsed->hasErrors() || job->status == JobStatus::kRunning;
    session.parsed->clearErrors();
  } catch (const std::exception&) {
    result->refused = true;
  }
  return result;
}

bool isIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Predicates over the first locations of the first processes, the first integer variables (at
// their initial value and off it) and the first clock, and a few combinations.
std::vector<std::string> predicatesOf(System& system) {
  std::vector<std::string> atoms;
  const auto& processes = system.getProcesses();
  for (size_t p = 0; p < processes.size() && p < kMaxProcesses; ++p) {
    const auto& locations = processes[p]->getLocations();
    for (size_t l = 0; l < locations.size() && l < kMaxLocations; ++l) {
      atoms.push_back(processes[p]->getName() + "." + locations[l]->getName());
    }
  }
  OwnedState initial = system.makeInitialState(nullptr);
  const System::IndexList& integers = system.getIntegerVariableIndices();
  for (size_t i = 0; i < integers.size() && i < kMaxVariables; ++i) {
    Variable& v = *system.getVariables()[integers[i]];
    atoms.push_back(v.getName() + " == " + std::to_string(v.getValue(*initial)));
    atoms.push_back(v.getName() + " != " + std::to_string(v.getValue(*initial)));
  }
  initial.reset();
  const System::IndexList& clocks = system.getClockVariableIndices();
  std::vector<std::string> predicates = atoms;
  for (const uint64_t c : clocks) {
    const std::string clock = system.getVariables()[c]->getName();
    // The reference clock and the model checker's own clocks cannot be named in a query.
    if (!isIdentifier(clock)) continue;
    predicates.push_back(clock + " <= 2");
    predicates.push_back(clock + " < 1 or " + clock + " > 3");
    for (size_t a = 0; a < atoms.size() && a < 3; ++a) {
      predicates.push_back(atoms[a] + " and " + clock + " >= 1");
    }
    break;
  }
  for (size_t a = 0; a + 1 < atoms.size() && a < 4; ++a) {
    predicates.push_back(atoms[a] + " or " + atoms[a + 1]);
  }
  return predicates;
}

// The predicates of the model, or none when it cannot be checked: it does not load or compile, has
// no initial state, or is too large to compile.
std::vector<std::string> predicatesOfModel(const CorpusModel& model) {
  std::unique_ptr<QELT::TimedAutomataSystem> probe = corpus_test::parseModel(model);
  if (probe == nullptr) return {};
  try {
    Session session(std::move(probe), VerifierOptions());
    if (session.parsed->hasErrors() || session.checker->getSystem().get() == nullptr) return {};
    return predicatesOf(*session.checker->getSystem());
  } catch (const InitialStateUndefinedException&) {
    return {};  // no query has a state to start from
  } catch (const std::bad_alloc&) {
    return {};  // too large to compile in this machine's memory
  }
}

TEST(LivenessCrossCheck, EventuallyIsTheNegationOfPossiblyAlwaysNotOnEveryModel) {
  int checkedModels = 0;
  std::map<JobStatus, int> seen;
  for (const CorpusModel& model : corpus_test::repositoryModels()) {
    SCOPED_TRACE(model.name);
    const std::vector<std::string> predicates = predicatesOfModel(model);
    if (predicates.empty()) continue;
    bool checked = false;
    for (const SearchOrder order :
         {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst, SearchOrder::kRandomDepthFirst}) {
      for (const Representation representation : {Representation::kDbm, Representation::kCompact}) {
        VerifierOptions options;
        options.searchOrder = order;
        options.representation = representation;
        Session session(corpus_test::parseModel(model), options);
        for (const std::string& p : predicates) {
          SCOPED_TRACE(p + ", order " + std::to_string(static_cast<int32_t>(order)) +
                       ", representation " + std::to_string(static_cast<int32_t>(representation)));
          const std::unique_ptr<Answer> eventually = answer(session, "A<> " + p);
          const std::unique_ptr<Answer> always = answer(session, "E[] not (" + p + ")");
          ASSERT_EQ(eventually == nullptr, always == nullptr);
          if (eventually == nullptr) continue;
          Answer expected = *eventually;
          expected.status = opposite(expected.status);
          EXPECT_EQ(*always, expected);
          if (!eventually->refused) {
            checked = true;
            ++seen[eventually->status];
          }
        }
      }
    }
    if (checked) ++checkedModels;
  }
  // The corpus holds the train-and-gate models and the dispatcher network at least, and the
  // predicates both hold and fail on them.
  EXPECT_GE(checkedModels, 3);
  EXPECT_GT(seen[JobStatus::kSatisfied], 0);
  EXPECT_GT(seen[JobStatus::kNotSatisfied], 0);
}

bool isDefinite(JobStatus status) {
  return status == JobStatus::kSatisfied || status == JobStatus::kNotSatisfied;
}

// The job of a query run to its end; null when the query does not parse in this model or the run
// is refused.
ObjectRef<QueryJob> finishedJob(Session& session, const std::string& query) {
  ObjectRef<PropertyBuilder> builder = session.checker->createPropertyBuilder();
  builder->parse(query.c_str());
  const bool parsed = !session.parsed->hasErrors() && builder->getProperties().size() == 1u;
  session.parsed->clearErrors();
  if (!parsed) return ObjectRef<QueryJob>();
  ObjectRef<QueryJob> job(new QueryJob(*builder->getProperties().front()));
  try {
    session.checker->run(*job);
  } catch (const std::exception&) {
    return ObjectRef<QueryJob>();
  }
  const bool refused = session.parsed->hasErrors() || job->status == JobStatus::kRunning;
  session.parsed->clearErrors();
  return refused ? ObjectRef<QueryJob>() : job;
}

// The liveness kinds under the convex-hull representation with traces, against the same queries
// under the exact representation: a path the search found answers outright only once replayed
// exactly, so every outright answer is the exact one, and one that rests on a found path comes
// with a trace the server can write; a "maybe" says a path was found that no exact replay showed.
TEST(LivenessCrossCheck, OverApproximationAnswersOutrightAsTheExactSearchOnEveryModel) {
  int checkedModels = 0;
  std::map<JobStatus, int> seen;
  for (const CorpusModel& model : corpus_test::repositoryModels()) {
    SCOPED_TRACE(model.name);
    const std::vector<std::string> predicates = predicatesOfModel(model);
    if (predicates.empty()) continue;
    std::vector<std::string> queries;
    for (const std::string& p : predicates) {
      queries.push_back("A<> " + p);
      queries.push_back("E[] not (" + p + ")");
    }
    for (size_t a = 0; a + 1 < predicates.size(); ++a) {
      queries.push_back(predicates[a] + " --> " + predicates[a + 1]);
    }
    bool checked = false;
    for (const SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
      VerifierOptions exactOptions;
      exactOptions.searchOrder = order;
      exactOptions.traceKind = TraceKind::kSome;
      VerifierOptions hullOptions = exactOptions;
      hullOptions.representation = Representation::kOverApproximation;
      Session exact(corpus_test::parseModel(model), exactOptions);
      Session hulls(corpus_test::parseModel(model), hullOptions);
      for (const std::string& query : queries) {
        SCOPED_TRACE(query + ", order " + std::to_string(static_cast<int32_t>(order)));
        const ObjectRef<QueryJob> reference = finishedJob(exact, query);
        const ObjectRef<QueryJob> approximated = finishedJob(hulls, query);
        ASSERT_EQ(reference.get() == nullptr, approximated.get() == nullptr);
        // Stopped clocks leave even the exact search a maybe: nothing to compare with.
        if (reference.get() == nullptr || !isDefinite(reference->status)) continue;
        checked = true;
        const JobStatus status = approximated->status;
        ++seen[status];
        const bool counterexample = searchesCounterexample(approximated->kind);
        if (status == JobStatus::kMaybeSatisfied || status == JobStatus::kMaybeNotSatisfied) {
          // Only a path found and not shown makes a maybe.
          EXPECT_EQ(status,
                    counterexample ? JobStatus::kMaybeNotSatisfied : JobStatus::kMaybeSatisfied);
          EXPECT_EQ(approximated->trace.get(), nullptr);
          continue;
        }
        EXPECT_EQ(status, reference->status);
        const bool found = (status == JobStatus::kNotSatisfied) == counterexample;
        ASSERT_EQ(approximated->trace.get() != nullptr, found);
        if (found) {
          EXPECT_TRUE(oracle_test::traceReplays(*hulls.checker, *approximated));
        }
      }
    }
    if (checked) ++checkedModels;
  }
  std::printf("%d models; outright %d T, %d F; maybe %d M, %d N\n", checkedModels,
              seen[JobStatus::kSatisfied], seen[JobStatus::kNotSatisfied],
              seen[JobStatus::kMaybeSatisfied], seen[JobStatus::kMaybeNotSatisfied]);
  EXPECT_GE(checkedModels, 3);
  // Paths are found and shown on the corpus: the convex hulls do not make every answer a maybe.
  EXPECT_GT(seen[JobStatus::kNotSatisfied], 0);
  EXPECT_GT(seen[JobStatus::kSatisfied], 0);
}

}  // namespace
