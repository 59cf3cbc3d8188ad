/*
 * Formats plots as text records and computes colours from hue and brightness. Both data writers
 * put out a shared header with the point count and then the pairs, while the caller keeps a
 * `PlotFormat` alive around them so that numbers come out in default notation whatever the stream
 * was set to.
 */
#include "model/plot_records.h"

#include <cmath>
#include <iomanip>
#include <ostream>

#include "base/wire_number.h"

const char kPlotLineEnd[] = "\\\n";

// The settings are saved in the initializers, before the body changes them; the stream must
// outlive this object, whose destructor writes them back.
PlotFormat::PlotFormat(std::ostream& stream)
    : out(stream), flags(stream.flags()), precision(stream.precision()) {
  stream.unsetf(std::ios_base::floatfield);
  stream.unsetf(std::ios_base::showpoint | std::ios_base::showpos | std::ios_base::uppercase);
  stream.precision(6);
}

PlotFormat::~PlotFormat() {
  out.flags(flags);
  out.precision(precision);
}

void writePlotRecord(std::ostream& out, const std::string& title, const std::string& xLabel,
                     const std::string& yLabel) {
  out << "P '" << title << "' '" << xLabel << "' '" << yLabel << "'" << kPlotLineEnd;
}

namespace {

void writeDataHeader(std::ostream& out, const std::string& name, const char* style, uint32_t colour,
                     uint64_t count) {
  // `std::hex` and `std::uppercase` would stick and turn a count of 10 into A, so the flags go
  // back before the count is written. The fill character is not among the flags and is reset on
  // its own.
  const std::ios_base::fmtflags flags = out.flags();
  out << "D '" << name << "' " << style << " 0x" << std::hex << std::uppercase << std::setw(6)
      << std::setfill('0') << colour;
  out.flags(flags);
  out << std::setfill(' ') << " " << count;
}

}  // namespace

void writeDataRecord(std::ostream& out, const std::string& name, const char* style, uint32_t colour,
                     const PlotPoints& points) {
  writeDataHeader(out, name, style, colour, points.size());
  for (const auto& [x, y] : points) out << " " << wireNumber(x) << " " << wireNumber(y);
  out << " " << kPlotLineEnd;
}

void writeDataRecord(std::ostream& out, const std::string& name, const char* style, uint32_t colour,
                     const std::vector<std::pair<double, uint64_t>>& points) {
  writeDataHeader(out, name, style, colour, points.size());
  for (const auto& [x, y] : points) out << " " << wireNumber(x) << " " << y;
  out << " " << kPlotLineEnd;
}

void writeCommentRecord(std::ostream& out, const std::string& text) {
  out << "C " << text << " " << kPlotLineEnd;
}

uint32_t hsvToRgb(float hue, float value) {
  const int32_t v = value > 1.0f ? 255 : static_cast<int32_t>(255.0f * value);
  int32_t r = v;
  int32_t g = v;
  int32_t b = v;
  if (hue >= 0.0f && hue <= 360.0f) {
    const float h = hue / 60.0f;
    const int32_t i = static_cast<int32_t>(std::floor(h));
    float f = h - static_cast<float>(i);
    // Flipping f in even sectors makes q rise there and fall in odd ones: hue 30 gives f = 0.5 and
    // q = 128 for v = 255.
    if (i % 2 == 0) f = 1.0f - f;
    const int32_t q = static_cast<int32_t>(std::lround(static_cast<float>(v) * (1.0f - f)));
    const int32_t p = 0;
    switch (i) {
      case 0: r = v, g = q, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = q; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = q, g = p, b = v; break;
      case 5: r = v, g = p, b = q; break;
      default: break;  // hue 360: grey at full saturation
    }
  }
  // Scaling to a common length: (255, 128, 0) has length about 285.3 and becomes (228, 114, 0).
  const float length = std::sqrt(static_cast<float>(r * r + g * g + b * b));
  // Black has no direction to scale along.
  if (length == 0.0f) return 0;
  const auto scale = [length](int32_t c) {
    const long scaled = std::lround(static_cast<float>(c) * 255.0f / length);
    return static_cast<uint32_t>(scaled > 255 ? 255 : scaled);
  };
  return scale(r) * 65536u + scale(g) * 256u + scale(b);
}
