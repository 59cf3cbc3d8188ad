#include "server/concrete_transitions.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <optional>
#include <vector>

#include "base/wire_number.h"
#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "server/delay_line.h"
#include "server/delay_pieces.h"
#include "server/written_values.h"

namespace {

void writeWindow(std::ostream& out, const DelayWindow& window) {
  writeEnd(out, window.lower, window.lowerStrict, false);
  writeEnd(out, window.upper, window.upperStrict, true);
}

// No value of a gantt row is this: every value is a 32-bit integer.
constexpr DelayPieces::Answer kNothingShown = std::numeric_limits<DelayPieces::Answer>::min();

struct GanttEntry {
  int32_t row;
  int32_t value;
  DelayWindow window;
};

}  // namespace

void writeEnd(std::ostream& out, double value, bool strict, bool upper) {
  // Whether a client that steps at the end as written, six digits, steps inside the window.
  const double written = asWritten(value);
  const bool inside = written == value ? !strict : (written < value) == upper;
  writeBound(out, value, std::isfinite(written) ? !inside : strict);
}

void writeBound(std::ostream& out, double value, bool strict) {
  out << std::fixed << std::setprecision(6);
  if (value == DBL_MIN) {
    out << "-inf 1 ";
  } else if (value >= DBL_MAX) {
    out << "inf 1 ";
  } else {
    out << wireNumber(value) << ' ' << (strict ? 1 : 0) << ' ';
  }
}

void writeTransitionLines(std::ostream& out, const std::vector<TransitionWindow>& windows,
                          bool canDelay) {
  for (const TransitionWindow& window : windows) {
    out << (allControllable(window.edges) ? "0 " : "1 ");
    writeWindow(out, window.guard);
    const std::optional<DelayWindow>& admissible = window.admissible;
    if (admissible && canDelay) {
      writeWindow(out, *admissible);
    } else if (admissible && admissible->lower == 0 && !admissible->lowerStrict) {
      writeWindow(out, DelayWindow{});  // no time may pass: [0, 0]
    } else {
      writeBound(out, 0, true);  // the empty window
      writeBound(out, -1, false);
    }
    out << "0 " << edgeVectorSize(window.edges) - 1 << ' ';
    for (Edge* const* e = window.edges; *e != nullptr; ++e) (*e)->writeIds(out);
    out << "\n.\n ";
  }
}

void writeGanttRows(std::ostream& out, System& system, ConcreteState& concrete, double readStep) {
  const bool canDelay = stateCanDelay(system, concrete);
  DelayLine line = DelayLine::following(system, concrete);
  DelayLineState along(concrete, line);
  std::vector<GanttEntry> entries;
  for (const GanttChart& chart : system.getGanttCharts()) {
    for (const GanttMapping& mapping : chart.mappings) {
      // The value shown at the line's delay, or none where the condition fails. Both follow the
      // delay; an error their code raises at some delays only shows nothing there.
      const DelayPieces::Condition shown = [&] {
        const bool holds = unlessDelayDependentError(
            line, false, [&] { return mapping.condition->evaluate(along) != 0; });
        if (!holds) return kNothingShown;
        return unlessDelayDependentError(line, kNothingShown, [&] {
          return DelayPieces::Answer{mapping.value->evaluate(along)};
        });
      };
      // Where time may not pass, a row that holds now is shown at delay 0 alone.
      const DelayRange delays =
          canDelay ? DelayRange::startingAt(0) : DelayRange{0, true, 0, false};
      for (const AnsweredWindow& shownWindow :
           answeredWindows(line, delays, readStep, shown, kNothingShown)) {
        entries.push_back(
            {chart.number, static_cast<int32_t>(shownWindow.answer), shownWindow.window});
      }
    }
  }
  out << entries.size() << ' ';
  for (const GanttEntry& entry : entries) {
    out << entry.row << ' ' << entry.value << ' ';
    writeWindow(out, entry.window);
  }
  out << "\n.\n";
  out.flush();
}
