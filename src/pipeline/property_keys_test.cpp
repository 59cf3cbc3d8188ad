#include "pipeline/property_keys.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/property_keys.h"

namespace {

TEST(PropertyKeys, TextsInDeclarationOrder) {
  const char* const expected[] = {"SMCSAMPLINGTIME",
                                  "DBM_OK_POL_NOK",
                                  "USE_POLYHEDRA",
                                  "OPTIONTRACE",
                                  "DELTATIME",
                                  "SMCRESOLUTION",
                                  "MEASUREMITLDEPTH",
                                  "SMCDELAYVARIABLE",
                                  "SMCSTOPCONDITION",
                                  "SMCLOGFILENAME",
                                  "SMCLOG",
                                  "SMCCOVER",
                                  "CMPPARAM",
                                  "RATIO_U1",
                                  "RATIO_U0",
                                  "NBRUNS",
                                  "FEEDBACK",
                                  "HISTOWIDTH",
                                  "HISTOBARS",
                                  "EPSILON",
                                  "BETA",
                                  "ALPHA",
                                  "RUNBOUND",
                                  "DELTAPLUS",
                                  "DELTAMINUS",
                                  "PROBABILITY",
                                  "ACTIVEPROC",
                                  "EXTRAPOLATOR_FILTER",
                                  "TURN_ACTION",
                                  "RECORD_SOURCE",
                                  "SUP_FEEDBACK",
                                  "TARGET_ORDER",
                                  "HALSK_DRIFT",
                                  "STATE_ORDER",
                                  "COLOR_STATE_SET",
                                  "SPACEOPT",
                                  "SCALARSET_INFO",
                                  "REUSE_KEYS",
                                  "EXTRAPOLATE_LU",
                                  "EDGESELECTOR",
                                  "STATISTICS",
                                  "PRIORITYFUNCTION",
                                  "RANDOMISE",
                                  "PASSEDSIZE",
                                  "REDUCE",
                                  "PRUNE_SATISFYING_STATES",
                                  "REMAINING",
                                  "PRUNING",
                                  "SUPCOST",
                                  "INFCOST",
                                  "JOB",
                                  "MINCOST",
                                  "EXPRESSION",
                                  "REUSE",
                                  "SILENT",
                                  "CHECKTRACE",
                                  "REACHEDSTATE",
                                  "STOP",
                                  "TRACESTORE",
                                  "EXPRESSION_INFO",
                                  "SYSTEM"};
  ASSERT_EQ(std::size(expected), pipeline::kVerifierPropertyCount);
  std::set<const char*> addresses;
  for (uint64_t i = 0; i < pipeline::kVerifierPropertyCount; ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(std::string(pipeline::kVerifierProperties[i]),
              std::string("verifier:") + expected[i]);
    addresses.insert(pipeline::kVerifierProperties[i]);
  }
  EXPECT_EQ(addresses.size(), pipeline::kVerifierPropertyCount);
  EXPECT_EQ(pipeline::kVerifierProperties[60], pipeline::kPropertySystem.text);
  EXPECT_EQ(pipeline::kVerifierProperties[35], pipeline::kPropertySpaceOpt.text);
  EXPECT_STREQ(base::kPropertyExactRelation.text, "base:EXACT_RELATION");
}

}  // namespace
