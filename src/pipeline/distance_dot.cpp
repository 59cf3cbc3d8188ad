// The dependency graph of a distance analysis in the dot language: the weights, the processes that
// matter for the target with the range of their edge distances, and the shared variables and
// channels through which they influence each other.
#include <string>
#include <vector>

#include "model/channel_table.h"
#include "model/location.h"
#include "model/process.h"
#include "model/variable.h"
#include "pipeline/distance_analysis.h"

namespace {

// An empty set answers false, so a variable used by one process alone is not taken as shared.
bool hasOtherProcess(const std::set<Edge*>& edges, const Process* process) {
  for (const Edge* edge : edges) {
    if (edge->getProcess() != process) return true;
  }
  return false;
}

void writeBound(std::ostream& out, int32_t value) {
  if (value == DistanceAnalysis::kInfinity) {
    out << "inf";
  } else {
    out << value;
  }
}

// A channel id outside the table (a model compiled against another table) gets an empty name.
std::string channelName(int32_t channel) {
  // The cast turns a negative id into a huge value, so this one comparison rejects it as well.
  if (static_cast<uint64_t>(channel) > channelTable().size()) return std::string();
  return channelRecord(static_cast<uint32_t>(channel)).name;
}

}  // namespace

// A variable is shared when some edge writes it and a process other than the given one writes or
// reads it. One that is never written carries no influence and is left out, however many processes
// read it.
bool DistanceAnalysis::isShared(uint32_t variable, const Process* process) const {
  Variable* v = system->getVariable(variable);
  const auto written = writers.find(v);
  if (v == nullptr || written == writers.end()) return false;
  if (hasOtherProcess(written->second, process)) return true;
  const auto read = readers.find(v);
  return read != readers.end() && hasOtherProcess(read->second, process);
}

void DistanceAnalysis::writeParameters(std::ostream& out,
                                       const std::vector<const Process*>& irrelevant) const {
  // The doubled backslashes put a literal \n into the label, which dot itself turns into a line
  // break.
  out << "  params[shape=box,label=\"Edge distance       = " << edgeWeight
      << "\\nProcess distance   = " << processWeight << "\\nProcess L distance = " << locationWeight
      << "\\nProcess E distance = " << processEdgeWeight
      << "\\nAnalysing clocks   : " << (clocks ? 1 : 0);
  if (!irrelevant.empty()) {
    out << "\\nIrrelevant processes:\\n" << irrelevant[0]->getName();
    for (size_t further = 1; further < irrelevant.size(); ++further) {
      // Breaks the list after every third name: indices 0 to 2 share a row, and index 3 starts the
      // next.
      out << (further % 3 == 0 ? ",\\n" : ", ") << irrelevant[further]->getName();
    }
    out << '.';
  }
  out << "\"];\n";
}

// Works in two phases: it first summarises each process from its edges, then prints nodes and
// arrows from the summaries. The ranges come from the distances stored in the edges, so
// `computeDistances` must have run for the target to be drawn.
void DistanceAnalysis::writeDot(std::ostream& out) const {
  std::map<const Process*, ProcessSummary> summaries;
  std::vector<const Process*> irrelevant;
  std::set<uint32_t> variables;
  std::set<int32_t> channels;
  for (const ObjectRef<Process>& owner : system->getProcesses()) {
    const Process* process = owner.get();
    ProcessSummary summary;
    // Collected per process and merged only once the process proves relevant, so an irrelevant one
    // adds no variable or channel nodes.
    std::set<uint32_t> localVariables;
    std::set<int32_t> localChannels;
    for (const ObjectRef<Edge>& edge : process->getEdges()) {
      for (uint32_t index : edge->collectReads()) {
        if (!isShared(index, process)) continue;
        summary.reads.insert(index);
        localVariables.insert(index);
      }
      for (uint32_t index : edge->collectWrites()) {
        if (!isShared(index, process)) continue;
        summary.writes.insert(index);
        localVariables.insert(index);
      }
      for (int32_t channel : edge->getChannels()) {
        if (channel > 0) {
          summary.sent.insert(channel);
          localChannels.insert(channel);
        } else if (channel < 0 && senders.count(-channel) != 0) {
          // Received channels are stored under their positive id, so sender and receiver meet at
          // the same node; a channel that no edge sends on is skipped.
          summary.received.insert(-channel);
          localChannels.insert(-channel);
        }
      }
      // An unreached edge still counts towards the maximum: distances 3, 7 and kInfinity are shown
      // as [3:inf].
      if (edge->distance < summary.min) summary.min = edge->distance;
      if (edge->distance > summary.max) summary.max = edge->distance;
    }
    // True when no edge was reached, and also for a process without edges, whose minimum keeps its
    // initial value.
    if (summary.min == kInfinity) {
      irrelevant.push_back(process);
      continue;
    }
    variables.insert(localVariables.begin(), localVariables.end());
    channels.insert(localChannels.begin(), localChannels.end());
    summaries.emplace(process, std::move(summary));
  }

  out << "digraph distances {\n";
  writeParameters(out, irrelevant);
  out << "  subgraph cluste_procs {\n    node [shape=ellipse,style=filled];\n";
  // Follows the system's process order rather than the map, which is sorted by pointer and could
  // change the output from run to run.
  for (const ObjectRef<Process>& owner : system->getProcesses()) {
    const auto entry = summaries.find(owner.get());
    if (entry == summaries.end()) continue;
    out << "    proc" << owner->getNumber() << "[label=\"" << owner->getName()
        << "\\n(L=" << owner->getLocations().size() << ",E=" << owner->getEdges().size() << ")\\n[";
    writeBound(out, entry->second.min);
    out << ':';
    writeBound(out, entry->second.max);
    out << "]\"];\n";
  }
  out << "  }\n  subgraph cluste_vars {\n    node [shape=rectangle,color=blue];\n";
  for (uint32_t index : variables) {
    // The lookup cannot give null here, because `isShared` has already turned away unknown
    // variables.
    out << "    var" << index << "[label=\"" << system->getVariable(index)->getName() << "\"];\n";
  }
  out << "  }\n  subgraph cluste_chans {\n    node [shape=diamond,color=red];\n";
  for (int32_t channel : channels) {
    out << "    chan" << channel << "[label=\"" << channelName(channel) << "\"];\n";
  }
  out << "  }\n";
  for (const ObjectRef<Process>& owner : system->getProcesses()) {
    const auto entry = summaries.find(owner.get());
    if (entry == summaries.end()) continue;
    const int32_t n = owner->getNumber();
    const ProcessSummary& summary = entry->second;
    out << "  edge[style=bold,color=blue,weight=100];\n";
    // Arrows follow the influence: from a process to what it writes or sends on, and from there to
    // the processes that read or receive it. A variable that a process both reads and writes gets
    // an arrow each way.
    for (uint32_t index : summary.writes) out << "    proc" << n << " -> var" << index << ";\n";
    for (int32_t channel : summary.sent) out << "    proc" << n << " -> chan" << channel << ";\n";
    out << "  edge [style=solid,color=darkgreen,weight=1];\n";
    for (uint32_t index : summary.reads) out << "    var" << index << " -> proc" << n << ";\n";
    for (int32_t channel : summary.received) {
      out << "    chan" << channel << " -> proc" << n << ";\n";
    }
  }
  out << "}\n";
  out.flush();
}
