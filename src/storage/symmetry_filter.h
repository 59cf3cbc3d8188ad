#pragma once
// SymmetryFilter: the stage that brings every successor into a representative form under the
// permutations of each scalarset's elements, so that symmetric states are stored once.
//
// For each scalarset in turn the elements are sorted by a heuristic order (the locations of their
// processes, then the data and per-element variables, then the order of their clocks in the zone)
// and the permutation is applied to the state. Symmetric states usually, not always, get the same
// representative. A successor whose zone has several members leaves as one successor per member,
// since the clock order may differ between members; the incoming successor goes last with the
// first member. The stage keeps its own copy of the scalarset records.
//
//   SymmetryFilter* symmetry = SymmetryFilter::create();
//   symmetry->setProperty(pipeline::kPropertyScalarsetInfo, &info);
//   symmetry->setProperty(pipeline::kPropertySystem, system);
//   symmetry->connect(list);
//   symmetry->prepare();
//   symmetry->put(&successor);

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object.h"
#include "compiler/scalarset_info.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "zones/dbm_handle.h"

class SymbolicState;

class SymmetryFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<SymmetryFilter> create() {
    return std::unique_ptr<SymmetryFilter>(new SymmetryFilter);
  }

  using pipeline::Connectable::setProperty;
  // "verifier:SCALARSET_INFO" (a ScalarsetInfo) copies its records; "verifier:SYSTEM" (a System)
  // is held by counted reference.
  void setProperty(const char* key, const void* value) override;
  // The identity permutation of every scalarset.
  void prepare() override;
  // The OR of the downstream answers.
  bool put(Successor* item) override;

  // Applies the representative permutation of every scalarset to the state.
  void canonicalize(SymbolicState& state);
  // -1: B must come before A, +1: keep A first, 0: undecided, by the data variables and the
  // per-element variables.
  static int32_t compareByVariables(SymbolicState& state, const ScalarsetInfo::Scalarset& set,
                                    const ScalarsetInfo::Element& a,
                                    const ScalarsetInfo::Element& b);
  // The same by the order of the elements' clocks in the zone.
  static int32_t compareByClocks(const dbm::dbm_t& zone, const ScalarsetInfo::Element& a,
                                 const ScalarsetInfo::Element& b);
  // Exchanges the two elements in the state: data values, process locations, variables, clocks.
  void swapElements(SymbolicState& state, const ScalarsetInfo::Scalarset& set,
                    const ScalarsetInfo::Element& a, const ScalarsetInfo::Element& b);

 private:
  SymmetryFilter() = default;

  bool mustPrecede(SymbolicState& state, const ScalarsetInfo::Scalarset& set, int64_t first,
                   int64_t second) const;
  void sort(SymbolicState& state, const ScalarsetInfo::Scalarset& set,
            std::vector<int64_t>& permutation) const;
  void apply(SymbolicState& state, const ScalarsetInfo::Scalarset& set,
             std::vector<int64_t>& permutation);

  std::vector<ScalarsetInfo::Scalarset> scalarsets;
  std::vector<std::vector<int64_t>> permutations;
  ObjectRef<System> system;
};
