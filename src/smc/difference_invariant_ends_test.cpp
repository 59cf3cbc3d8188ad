// Runs that come up to the bound of an invariant on the difference of two clocks answer every
// query as the same invariant on one clock does: a non-strict one closes at its bound and must be
// left there, a strict one ends short of its bound as x < c does, so that no answer depends on the
// bits of the bound; beside an edge guarded at the same bound or beside a loop, at whole and
// fractional bounds, at clock rates, with an exit rate or without.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "language/typechecker/xml_text_test_support.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::ZenoStepsLowered;
using xml_test::escapeXml;

// P stays in A under @I, with exit rate @R, and leaves by @T.
const char* const kDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
  <declaration></declaration>
  <template>
    <name>P</name>
    <declaration>clock x, y;</declaration>
    <location id="a"><name>A</name><label kind="invariant">@I</label>@R</location>
    <location id="b"><name>B</name></location>
    <init ref="a"/>
    @T
  </template>
  <system>system P;</system>
</nta>
)";

std::string document(const std::string& invariant, const std::string& guard,
                     const std::string& exitRate) {
  const std::string edge =
      guard.empty() ? R"(<transition><source ref="a"/><target ref="a"/></transition>)"
                    : R"(<transition><source ref="a"/><target ref="b"/><label kind="guard">)" +
                          escapeXml(guard) + "</label></transition>";
  const std::string rate =
      exitRate.empty() ? "" : R"(<label kind="exponentialrate">)" + exitRate + "</label>";
  return replaced(replaced(replaced(kDocument, "@I", escapeXml(invariant)), "@R", rate), "@T",
                  edge);
}

// The status and message of each query, on a session of its own model.
std::vector<std::string> answers(const std::string& model,
                                 const std::vector<std::string>& queries) {
  StatisticalSession session(model.c_str(), VerifierOptions(), 20240601,
                             smc_test::ModelSyntax::kXml);
  std::vector<std::string> all;
  for (const std::string& query : queries) {
    try {
      ObjectRef<QueryJob> job = session.run(query);
      all.push_back(query + ": " + std::to_string(static_cast<int>(job->status)) + " " +
                    session.checker->getMessage());
    } catch (const std::exception& e) {
      all.push_back(query + ": error " + e.what());
    }
  }
  return all;
}

bool contains(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& text : texts) {
    if (text.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(DifferenceInvariantEnds, ADifferenceAtItsBoundAnswersAsOneClock) {
  const ZenoStepsLowered lowered(500);
  for (const char* bound : {"1", "0.3", "4.73"}) {
    for (const std::string op : {"<", "<="}) {
      for (const std::string rate : {"", " && x' == 2"}) {
        for (const std::string exitRate : {"", "1"}) {
          for (bool loop : {false, true}) {
            const std::string c = bound;
            const std::string beyond = op == "<" ? " >= " : " > ";
            const std::vector<std::string> queries =
                loop ? std::vector<std::string>{"Pr[<=20](<> P.x > 100)",
                                                "Pr[#<=50]([] P.x " + op + " " + c + ")",
                                                "simulate 1 [<=20] {P.x}", "E[<=20; 5](max: P.x)"}
                     : std::vector<std::string>{"Pr[<=20](<> P.B)", "Pr[#<=20](<> P.B)",
                                                "simulate 1 [<=20] {P.x}"};
            const std::string single = "x " + op + " " + c + " && y' == 0" + rate;
            SCOPED_TRACE(single + (loop ? " beside a loop" : " beside an edge") +
                         (exitRate.empty() ? "" : ", exit rate " + exitRate));
            const std::vector<std::string> one =
                answers(document(single, loop ? "" : "x" + beyond + c, exitRate), queries);
            const std::vector<std::string> two =
                answers(document("x - y " + op + " " + c + " && y' == 0" + rate,
                                 loop ? "" : "x - y" + beyond + c, exitRate),
                        queries);
            EXPECT_EQ(two, one);
            EXPECT_FALSE(contains(two, "error")) << testing::PrintToString(two);
          }
        }
      }
    }
  }
}

}  // namespace
