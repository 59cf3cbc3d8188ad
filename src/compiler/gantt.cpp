// Gantt chart declarations: every parameterised chart is expanded into one chart per parameter
// combination, every mapping over its own selection parameters, and the conditions and values
// are compiled into runtime expressions.
#include "compiler/compiler.h"

namespace {

struct Mapping {
  QELT::frame_t select;
  QELT::expression_t condition;
  QELT::expression_t value;
};

struct Chart {
  std::string name;
  std::vector<Mapping> mappings;
};

uint32_t frameSize(const QELT::frame_t& frame) { return frame.empty() ? 0 : frame.getSize(); }

uint64_t saturatingSum(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

}  // namespace

uint64_t Compiler::combinationCount(const QELT::frame_t& frame) {
  uint64_t count = 1;
  for (uint32_t i = 0; i < frameSize(frame); ++i) {
    const auto [lower, upper] = evaluateRange(frame[static_cast<int32_t>(i)].getType());
    if (upper > lower) count = saturatingProduct(count, uint64_t(int64_t(upper) - lower + 1));
  }
  return count;
}

void Compiler::chargeGanttCharts(const std::list<QELT::gantt_t>& declarations) {
  // Every expanded chart and every expanded mapping costs at least this much once compiled (a
  // record and its name, two runtime expressions and their code; measured a little above).
  constexpr uint64_t kBytesPerItem = 384;
  uint64_t items = 0;
  for (const QELT::gantt_t& declaration : declarations) {
    uint64_t entries = 1;  // the chart's own record
    for (const QELT::ganttmap_t& m : declaration.mapping) {
      entries = saturatingSum(entries, combinationCount(m.parameters));
    }
    items =
        saturatingSum(items, saturatingProduct(combinationCount(declaration.parameters), entries));
  }
  memoryBudget.charge(items, kBytesPerItem);
}

// Calls `each` with every combination of values of the frame's symbols, the first symbol varying
// fastest; the combination of all lower bounds comes first and always comes, even for an empty
// range.
void Compiler::forEachCombination(const QELT::frame_t& frame,
                                  const std::function<void(const std::vector<int32_t>&)>& each) {
  const uint32_t n = frameSize(frame);
  std::vector<int32_t> lower(n), upper(n), current(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::tie(lower[i], upper[i]) = evaluateRange(frame[static_cast<int32_t>(i)].getType());
    current[i] = lower[i];
  }
  for (;;) {
    each(current);
    uint32_t i = 0;
    for (; i < n; ++i) {
      if (current[i] < upper[i]) {
        ++current[i];
        break;
      }
      current[i] = lower[i];
    }
    if (i == n) return;
  }
}

void Compiler::compileGanttCharts(const std::list<QELT::gantt_t>& declarations) {
  // The expansion is refused before any of it is built when it cannot fit.
  chargeGanttCharts(declarations);
  std::vector<Chart> charts;
  for (const QELT::gantt_t& declaration : declarations) {
    std::vector<Mapping> mappings;
    for (const QELT::ganttmap_t& m : declaration.mapping) {
      mappings.push_back({m.parameters, m.predicate, m.mapping});
    }
    const uint32_t n = frameSize(declaration.parameters);
    if (n == 0) {
      charts.push_back({declaration.name, mappings});
      continue;
    }
    forEachCombination(declaration.parameters, [&](const std::vector<int32_t>& values) {
      Chart chart{declaration.name + "(", mappings};
      for (uint32_t i = 0; i < n; ++i) {
        if (i > 0) chart.name += ",";
        chart.name += std::to_string(values[i]);
        const QELT::symbol_t parameter = declaration.parameters[static_cast<int32_t>(i)];
        for (Mapping& m : chart.mappings) {
          m.condition = substituteSymbol(m.condition, parameter, values[i]);
          m.value = substituteSymbol(m.value, parameter, values[i]);
        }
      }
      chart.name += ")";
      charts.push_back(std::move(chart));
    });
  }
  int32_t number = 0;
  for (const Chart& chart : charts) {
    GanttChart record{chart.name, number++, {}};
    for (const Mapping& m : chart.mappings) {
      forEachCombination(m.select, [&](const std::vector<int32_t>& values) {
        QELT::expression_t condition = m.condition;
        QELT::expression_t value = m.value;
        for (uint32_t i = 0; i < values.size(); ++i) {
          const QELT::symbol_t s = m.select[static_cast<int32_t>(i)];
          condition = substituteSymbol(condition, s, values[i]);
          value = substituteSymbol(value, s, values[i]);
        }
        ObjectRef<Expression> compiledValue = makeRuntimeExpression(value);
        ObjectRef<Expression> compiledCondition = buildExpression(condition, nullptr);
        record.mappings.push_back({compiledCondition, compiledValue});
      });
    }
    system->addGanttChart(std::move(record));
  }
}
