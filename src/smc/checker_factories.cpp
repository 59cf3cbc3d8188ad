/*
 * Connects the statistical checkers to the model checker: it fills one StatisticalCheckerFactories
 * with their create functions, a slot per kind of query, and installs them in a single call.
 */
#include "smc/checker_factories.h"

#include "checker/statistical_checker.h"
#include "smc/proba_checker.h"
#include "smc/proba_compare_checker.h"
#include "smc/proba_e_checker.h"
#include "smc/proba_mitl.h"
#include "smc/proba_simulator.h"

void installSmcCheckers() {
  StatisticalCheckerFactories factories;
  factories.probability = ProbaChecker::create;
  factories.expectation = ProbaEChecker::create;
  factories.comparison = ProbaCompareChecker::create;
  factories.simulation = ProbaSimulator::create;
  factories.mitl = ProbaMitl::create;
  installStatisticalCheckers(factories);
}
