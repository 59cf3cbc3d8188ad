#include "smc/checker_factories.h"

#include "checker/statistical_checker.h"
#include "smc/proba_checker.h"
#include "smc/proba_e_checker.h"

void installSmcCheckers() {
  StatisticalCheckerFactories factories;
  factories.probability = ProbaChecker::create;
  factories.expectation = ProbaEChecker::create;
  installStatisticalCheckers(factories);
}
