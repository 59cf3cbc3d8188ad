/*
 * Pins the text of plot records, from the bare writers up to the histograms, distributions and
 * confidence intervals of `SampleStatistics`, and checks a table of colours. Many of the sample
 * tests share the values 1 to 4 and vary the number of runs, so expected counts, probabilities and
 * limits follow by hand or from the Clopper-Pearson functions.
 */
#include "model/plot_records.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "model/confidence_bounds.h"
#include "model/sample_statistics.h"

namespace {

// `getline` drops the line feed but leaves the backslash, so each expected line ends in one; the
// final line feed adds no empty entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

TEST(PlotRecords, RecordSyntaxAndNumberFormat) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(2);  // the protocol stream may be in fixed notation
  {
    PlotFormat format(out);
    writePlotRecord(out, "T", "x", "y");
    // Six significant digits: 100000 still fits and stays plain, while 1234567 has seven digits
    // and is rounded to 1.23457e+06.
    writeDataRecord(out, "s", "l", 0x00b4b4,
                    PlotPoints{{1.0 / 3, 1e-5}, {2.5, 1.5e6}, {100000, 1234567}});
    writeDataRecord(out, "", "b", 0xA0A0FF, PlotPoints{});
    writeCommentRecord(out, "hello");
  }
  EXPECT_EQ(out.str(),
            "P 'T' 'x' 'y'\\\n"
            "D 's' l 0x00B4B4 3 0.333333 1e-05 2.5 1.5e+06 100000 1.23457e+06 \\\n"
            "D '' b 0xA0A0FF 0 \\\n"
            "C hello \\\n");
  // The stream's own settings come back.
  out.str("");
  // 0.50 needs both fixed notation and precision 2 back; default notation would print 0.5.
  out << 0.5;
  EXPECT_EQ(out.str(), "0.50");
}

// Arithmetic gives zeros a sign (a negated clock at 0, a literal -0.0); every record writes them
// as 0.
TEST(PlotRecords, ZerosAreWrittenWithoutSign) {
  std::ostringstream out;
  {
    PlotFormat format(out);
    writeDataRecord(out, "s", "l", 0xff0000, PlotPoints{{-0.0, -0.0}, {1, -0.0}});
    writeDataRecord(out, "c", "b", 0x0000FF, std::vector<std::pair<double, uint64_t>>{{-0.0, 0}});
  }
  SampleStatistics(true, 0, {-0.0, -0.0}, 2, "time", 0).writeFrequencyHistogram(out, 0.05, 0.01);
  // The search would also hit an exponent such as 1e-05, so the data must avoid small magnitudes
  // like that.
  EXPECT_EQ(out.str().find("-0"), std::string::npos) << out.str();
  EXPECT_EQ(lines(out.str()).at(0), "D 's' l 0xFF0000 2 0 0 1 0 \\");
  EXPECT_EQ(lines(out.str()).at(1), "D 'c' b 0x0000FF 1 0 0 \\");
}

// Values 1, 2, 3, 4 (integers) in `runs` runs: two buckets [1, 3) and [3, 5) of two values each.
SampleStatistics oneToFour(uint64_t runs) {
  // Changing `runs` leaves buckets and mean alone and alters the run totals and the probabilities,
  // which divide by it.
  return SampleStatistics(false, 0, {1, 2, 3, 4}, runs, "time", 0);
}

TEST(PlotRecords, FrequencyHistogramByteForByte) {
  std::ostringstream out;
  oneToFour(4).writeFrequencyHistogram(out, 0.05, 0.01);
  // The average is drawn as a vertical line at 2.5, as high as the fullest bucket, 2. The
  // half-width is the t quantile for three degrees of freedom, 3.18245, times the standard error
  // 1.29099 / 2, which gives 2.05426.
  EXPECT_EQ(out.str(),
            "P 'Frequency Histogram' 'time' 'count'\\\n"
            "D 'count' b 0x0000FF 2 1 2 3 2 \\\n"
            "D 'average' pl 0x00DD00 2 2.5 0 2.5 2 \\\n"
            "C Parameters: \u03b1=0.05, \u03b5=0.01, bucket width=2, bucket count=2 \\\n"
            "C Runs: 4 in total, 4 (100%) displayed, 0 (0%) remaining \\\n"
            "C Span of displayed sample: [1, 4] \\\n"
            "C Mean of displayed sample: 2.5 \u00b1 2.05426 (95% CI) \\\n");
}

TEST(PlotRecords, CommentsFollowAlphaAndTheNumberOfValues) {
  std::ostringstream out;
  // Six of the ten runs have no value, so 4 of 10 is shown as 40%; the mean and its interval rest
  // on the four values and stay as in the four-run case.
  oneToFour(10).writeComments(out, 0.05, 0.01);
  EXPECT_EQ(out.str(),
            "C Parameters: \u03b1=0.05, \u03b5=0.01, bucket width=2, bucket count=2 \\\n"
            "C Runs: 10 in total, 4 (40%) displayed, 6 (60%) remaining \\\n"
            "C Span of displayed sample: [1, 4] \\\n"
            "C Mean of displayed sample: 2.5 \u00b1 2.05426 (95% CI) \\\n");

  out.str("");
  // With alpha 0 the parameter line and the line with the confidence interval are both left out.
  oneToFour(10).writeComments(out, 0, 0.01);
  EXPECT_EQ(out.str(),
            "C Runs: 10 in total, 4 (40%) displayed, 6 (60%) remaining \\\n"
            "C Span of displayed sample: [1, 4] \\\n");

  out.str("");
  // One value gives no estimate of spread, so the line with the mean is absent and the span comes
  // last.
  SampleStatistics(true, 0, {1.5}, 3, "x", 0).writeComments(out, 0.05, 0.01);
  const std::vector<std::string> got = lines(out.str());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], "C Span of displayed sample: [1.5, 1.5] \\");
}

TEST(PlotRecords, CommentsAtTheSmallestAlpha) {
  // One degree of freedom at alpha / 2 = 2.5e-324: t = 1.29e323, and t times the spread of 0 and 2
  // is past the largest double, written as the stream writes infinity; a spread of 2e-150 is not.
  const double smallest = std::numeric_limits<double>::denorm_min();
  std::ostringstream out;
  // Half of `smallest` is not representable and rounds to 0 in double arithmetic, where a t
  // quantile would be infinite.
  SampleStatistics(true, 0, {0, 2}, 2, "x", 0).writeComments(out, smallest, 0.05);
  EXPECT_EQ(out.str(),
            "C Parameters: \u03b1=4.94066e-324, \u03b5=0.05, bucket width=1, bucket count=2 \\\n"
            "C Runs: 2 in total, 2 (100%) displayed, 0 (0%) remaining \\\n"
            "C Span of displayed sample: [0, 2] \\\n"
            "C Mean of displayed sample: 1 \u00b1 inf (100% CI) \\\n");
  out.str("");
  SampleStatistics(true, 0, {0, 2e-150}, 2, "x", 0).writeComments(out, smallest, 0.05);
  EXPECT_EQ(lines(out.str())[3],
            "C Mean of displayed sample: 1e-150 \u00b1 1.28853e+173 (100% CI) \\");
}

TEST(PlotRecords, DistributionSeries) {
  const SampleStatistics s = oneToFour(8);
  struct Case {
    const char* name;
    void (SampleStatistics::*write)(std::ostream&, double, double) const;
    std::vector<std::string> head;  // plot record and series, then the average series
  };
  // Each bucket holds 2 of 8 runs: probability 0.25, and density 0.25 / 2 = 0.125 for width 2. The
  // cumulative series adds the probabilities up at the bucket edges and stops at 0.5, since half
  // the runs gave no value.
  const Case cases[] = {
      {"cumulative",
       &SampleStatistics::writeCumulativeDistribution,
       {"P 'Cumulative Probability Distribution' 'time' 'probability'\\",
        "D 'cumulative' l 0x000000 3 1 0 3 0.25 5 0.5 \\",
        "D 'average' pl 0x00DD00 2 2.5 0 2.5 0.5 \\"}},
      {"probability",
       &SampleStatistics::writeProbabilityDistribution,
       {"P 'Probability Distribution' 'time' 'probability'\\",
        "D 'probability' b 0x0000FF 2 1 0.25 3 0.25 \\",
        "D 'average' pl 0x00DD00 2 2.5 0 2.5 0.25 \\"}},
      {"density",
       &SampleStatistics::writeDensityDistribution,
       {"P 'Probability Density Distribution' 'time' 'probability density'\\",
        "D 'density' b 0x0000FF 2 1 0.125 3 0.125 \\",
        "D 'average' pl 0x00DD00 2 2.5 0 2.5 0.125 \\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    (s.*c.write)(out, 0.05, 0.01);
    const std::vector<std::string> got = lines(out.str());
    ASSERT_EQ(got.size(), c.head.size() + 4);
    for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(got[i], c.head[i]);
    EXPECT_EQ(got[c.head.size()].rfind("C Parameters: ", 0), 0u);
  }
  // The cumulative series of the four-run record reaches 1.
  std::ostringstream out;
  oneToFour(4).writeCumulativeDistribution(out, 0.05, 0.01);
  EXPECT_EQ(lines(out.str())[1], "D 'cumulative' l 0x000000 3 1 0 3 0.5 5 1 \\");
}

// Prints in default stream notation, to six significant digits, so computed limits can be compared
// as text with the records.
std::string point(double x, double y) {
  std::ostringstream text;
  text << " " << x << " " << y;
  return text.str();
}

TEST(PlotRecords, ConfidenceIntervalSeriesUseClopperPearson) {
  const SampleStatistics s = oneToFour(8);
  const double alpha = 0.05;
  {
    std::ostringstream out;
    s.writeCumulativeConfidenceIntervals(out, 0.05, 0.01);
    const std::vector<std::string> got = lines(out.str());
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[0], "P 'Cumulative Probability Confidence Intervals' 'time' 'probability'\\");
    // The limits at the edges 1, 3 and 5 belong to 0, 2 and 4 values out of 8 runs; the lower
    // limit for 0 is exactly 0.
    EXPECT_EQ(got[1], "D 'upper limit' k 0x0000DD 3" + point(1, clopperPearsonUpper(0, 8, alpha)) +
                          point(3, clopperPearsonUpper(2, 8, alpha)) +
                          point(5, clopperPearsonUpper(4, 8, alpha)) + " \\");
    EXPECT_EQ(got[2], "D 'cumulative probability' l 0x000000 3 1 0 3 0.25 5 0.5 \\");
    EXPECT_EQ(got[3], "D 'lower limit' k 0xDD0000 3 1 0" +
                          point(3, clopperPearsonLower(2, 8, alpha)) +
                          point(5, clopperPearsonLower(4, 8, alpha)) + " \\");
    EXPECT_EQ(got[4], "D 'average' pl 0x00DD00 2 2.5 0 2.5 0.5 \\");
  }
  {
    std::ostringstream out;
    s.writeDensityConfidenceIntervals(out, 0.05, 0.01);
    const std::vector<std::string> got = lines(out.str());
    // Both buckets have 2 of 8 runs, so one pair of limits serves them; dividing by the bucket
    // width 2 turns it into densities.
    const double up = clopperPearsonUpper(2, 8, alpha);
    const double low = clopperPearsonLower(2, 8, alpha);
    EXPECT_EQ(got[0],
              "P 'Probability Density Confidence Intervals' 'time' 'probability density'\\");
    EXPECT_EQ(got[1], "D 'upper limit' b 0xA0A0FF 2" + point(1, up / 2) + point(3, up / 2) + " \\");
    EXPECT_EQ(got[2],
              "D 'lower limit' b 0x0000FF 2" + point(1, low / 2) + point(3, low / 2) + " \\");
    // The average line reaches up to the upper limit, the tallest bar of this plot.
    EXPECT_EQ(got[3], "D 'average' pl 0x00DD00 2" + point(2.5, 0) + point(2.5, up / 2) + " \\");
  }
  {
    std::ostringstream out;
    s.writeProbabilityConfidenceIntervals(out, 0.05, 0.01);
    const std::vector<std::string> got = lines(out.str());
    const double up = clopperPearsonUpper(2, 8, alpha);
    const double low = clopperPearsonLower(2, 8, alpha);
    EXPECT_EQ(got[0], "P 'Probability Confidence Intervals' 'time' 'probability'\\");
    EXPECT_EQ(got[1], "D 'upper limit' b 0xA0A0FF 2" + point(1, up) + point(3, up) + " \\");
    EXPECT_EQ(got[2], "D 'lower limit' b 0x0000FF 2" + point(1, low) + point(3, low) + " \\");
    EXPECT_EQ(got[3], "D 'average' pl 0x00DD00 2" + point(2.5, 0) + point(2.5, up) + " \\");
  }
}

TEST(PlotRecords, ARecordWithoutSampleStillPlots) {
  std::ostringstream out;
  // A default-constructed record has no values: the axis is labelled 'values' and the series is
  // still written, with count 0.
  SampleStatistics().writeFrequencyHistogram(out, 0.05, 0.01);
  const std::vector<std::string> got = lines(out.str());
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "P 'Frequency Histogram' 'values' 'count'\\");
  EXPECT_EQ(got[1], "D 'count' b 0x0000FF 0 \\");
}

TEST(PlotRecords, TrajectoryColours) {
  struct Case {
    float hue, value;
    uint32_t rgb;
  };
  // Brightness mostly cancels in the scaling, so hue 30 gives the same colour at 1 and at 0.96.
  // Hue 360 and hues out of range are grey, 255 / sqrt(3) = 147 = 0x93 per channel, and brightness
  // 0 stays black.
  const Case cases[] = {
      {0, 1, 0xff0000},   {180, 1, 0x00b4b4}, {120, 1, 0x00ff00},    {240, 1, 0x0000ff},
      {90, 1, 0x72e400},  {270, 1, 0x7200e4}, {30, 1, 0xe47200},     {30, 0.96f, 0xe47200},
      {360, 1, 0x939393}, {-1, 1, 0x939393},  {400, 0.5f, 0x939393}, {0, 0, 0x000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hue << " at " << c.value);
    EXPECT_EQ(hsvToRgb(c.hue, c.value), c.rgb);
  }
}

}  // namespace
