#pragma once
// Plot records: the text lines through which statistical results carry plots to the front end.
//
// A plot record "P 'title' 'x label' 'y label'" opens a plot, data records "D 'name' style 0xRRGGBB
// count x y x y ..." carry its series and comment records "C text" lines shown with it; every line
// ends with a backslash and a line feed. Floating-point numbers are written like %g (six
// significant digits). The sample plots are written by `SampleStatistics`; this header holds the
// record writers they share and the colours of trajectory plots.
//
//   PlotFormat format(out);                       // %g numbers until format is destroyed
//   writePlotRecord(out, "Frequency Histogram", "time", "count");
//   writeDataRecord(out, "count", "b", 0x0000FF, points);
//   writeCommentRecord(out, "Runs: 10 in total");

#include <cstdint>
#include <ios>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// Sets a stream to the default floating-point notation with precision 6 and restores its previous
// settings when it goes.
class PlotFormat {
 public:
  explicit PlotFormat(std::ostream& stream);
  ~PlotFormat();
  PlotFormat(const PlotFormat&) = delete;
  PlotFormat& operator=(const PlotFormat&) = delete;

 private:
  std::ostream& out;
  std::ios_base::fmtflags flags;
  std::streamsize precision;
};

using PlotPoints = std::vector<std::pair<double, double>>;

// What one point of a plot of a statistical answer (a bucket of a sample plot, a cut of a
// comparison curve) takes while the answer is made, charged before a query holds the points: its
// text, two numbers of six significant digits and their blanks (mostly 8 to 16 bytes with the dots
// doubled, 16 counted), three times over, for the result block builds the answer in a buffer that
// grows by doubling and then copies it.
inline constexpr uint64_t kHeldPlotPointBytes = 3 * 16;

// The line end of every record: a backslash and a line feed.
extern const char kPlotLineEnd[];

void writePlotRecord(std::ostream& out, const std::string& title, const std::string& xLabel,
                     const std::string& yLabel);
// `colour` is written as six upper-case hexadecimal digits (the sample plots' form).
void writeDataRecord(std::ostream& out, const std::string& name, const char* style, uint32_t colour,
                     const PlotPoints& points);
// The same with integral y values (bucket counts), written as decimal integers.
void writeDataRecord(std::ostream& out, const std::string& name, const char* style, uint32_t colour,
                     const std::vector<std::pair<double, uint64_t>>& points);
void writeCommentRecord(std::ostream& out, const std::string& text);

// The colour of hue `hue` (degrees) at brightness `value`, saturation 1, scaled to the Euclidean
// length 255; computed in single precision. A hue outside [0, 360] gives grey.
uint32_t hsvToRgb(float hue, float value);
