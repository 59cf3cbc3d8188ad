#pragma once
// The short result texts of the statistical, sup and inf queries, which the model checker puts in
// its message after a run and the server sends as the message lines of the result block.
//
// The sup and inf text replaces the message; every other text is appended after whatever feedback
// the checkers wrote during the run. Numbers print as a default-formatted stream prints them (six
// significant digits, like printf "%g"), expressions with the model-language printer.
//
//   std::string message = "(42 runs) ";
//   addResultMessage(message, job, supFeedback.data(), parameters);
//   // message == "(42 runs) Pr(<> ...) in [0.1,0.3]\nwith confidence 0.95.\n"

#include <cstdint>
#include <string>

#include "checker/abstract_job.h"
#include "checker/sup_feedback.h"

// The statistical options the texts quote.
struct StatisticalParameters {
  double deltaMinus = 0;
  double deltaPlus = 0;
  double alpha = 0;
  double beta = 0;
  double epsilon = 0;
  double u0 = 0;
  double u1 = 0;
};

// The result text of the job's kind after a run, empty for kinds without one. `supFeedback` holds
// one entry per listed expression of a sup or inf query (pairs 1.. of the job) and is read only
// for those kinds.
std::string resultMessage(const AbstractJob& job, const SupFeedbackEntry* supFeedback,
                          const StatisticalParameters& parameters);

// Puts the job's result text into `message`: sup and inf replace it, the others are appended.
void addResultMessage(std::string& message, const AbstractJob& job,
                      const SupFeedbackEntry* supFeedback, const StatisticalParameters& parameters);
