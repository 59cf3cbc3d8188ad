#pragma once
// The result lines of a query's answer: one text field in which every line ends with a backslash.
// The model checker's message comes first ("M " and the text); a probability estimation adds its
// interval ("R [low,high]"), an expected value its estimate with the half-width of its confidence
// interval ("R value ± width"), and both add the plots of their sampled values. A simulation adds
// its trajectory plot (with a predicate, after the interval of its acceptance probability), and a
// parametric comparison the plot of its curve. For the symbolic kinds the lines are only the
// message line, and usually nothing at all.
//
// A trajectory plot can be far larger than the rest (a line for every run of every series): it is
// not built beforehand but written straight into the answer, after the lines that were.
//
//   std::string lines = resultLines(job, checker->getMessage(), options.alpha, options.epsilon);
//   // "M (120 runs) Pr(<> ...) in [0.9,1]\nwith confidence 0.95.\n\\\nR [0.9,1]\\\n..."
//   out << "ok\n" ...;
//   writeResultField(out, job, lines);

#include <iosfwd>
#include <string>

#include "checker/abstract_job.h"

// Every result line but a simulation's trajectory plot. `alpha` and `epsilon` are the statistical
// options the plots quote. Interval ends are clamped to [0, 1]. Building the lines writes nothing,
// so a failure leaves the answer unstarted.
std::string resultLines(const AbstractJob& job, const std::string& message, double alpha,
                        double epsilon);

// Writes the result lines as one text field: `lines` (from resultLines), then a simulation's
// trajectory plot, written as it is made, then the closing ".".
void writeResultField(std::ostream& out, const AbstractJob& job, const std::string& lines);

// The plot of a comparison curve: one bar per cut point, its value multiplied by `factor`.
void writeProbabilityComparisonPlot(const ComparisonCurve& curve, std::ostream& out, double factor);
