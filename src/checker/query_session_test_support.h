#pragma once
// Test support for running queries through ModelChecker::run: a job that counts its ticks and
// throws on failure, a session over one parsed model, a small counter model and a model whose
// convex hulls hold a state no run reaches.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "checker/model_checker.h"
#include "language/typechecker/entry_points.h"

namespace query_test {

// P counts its visits of busy in n: idle -> busy from x >= 1 (x reset), back to idle while n < 3,
// and on to done, where it deadlocks, at the third. No discrete state repeats, so no cycle closes.
inline const char* const kCounter = R"(
int[0,3] n = 0;
clock x;
process P() {
  state idle { x <= 3 }, busy { x <= 2 }, done;
  init idle;
  trans idle -> busy { guard x >= 1; assign x = 0, n = n + 1; },
        busy -> idle { guard n < 3; assign x = 0; },
        busy -> done { guard n >= 3; };
}
system P;
)";

// l1 is entered with x - y == 1 or x - y == 3 (y reset) and must be left for l2 by y == 1. Only
// the convex hull of the two zones holds x == 2 && y == 0, from where trap (where time diverges)
// can be entered.
inline const char* const kHullTrap = R"(
clock x, y;
process P() { state l0 { x <= 3 }, l1 { y <= 1 }, l2, trap; init l0;
  trans l0 -> l1 { guard x == 1; assign y = 0; }, l0 -> l1 { guard x == 3; assign y = 0; },
        l1 -> l2 { guard y == 1; }, l1 -> trap { guard x == 2 && y == 0; }; }
system P;
)";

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
    for (const QELT::error_t& error : parsed->getErrors())
      ADD_FAILURE() << query << ": " << error.message;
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

}  // namespace query_test
