#pragma once
// CHPassedWaitingList: the convex-hull passed/waiting list (state representation 3), an
// over-approximation that keeps one zone per discrete state, the convex hull of every zone reached
// there.
//
// Invariant: at most one entry per discrete state among the list's two owners, holding a single
// zone. A successor that widens a stored hull replaces its entry by the wider hull, which waits
// again even when the old entry was passed, so the larger zone is explored. Otherwise it behaves as
// CSSPassedWaitingList, except that put does no cost pruning.
//
//   list->put(&s1);   // x in [0,1]: stored
//   list->put(&s2);   // x in [2,3]: one entry x in [0,3], waiting
//   list->put(&s3);   // x in [1,2]: covered, dropped

#include <memory>

#include "storage/css_passed_waiting_list.h"

class CHPassedWaitingList : public CSSPassedWaitingList {
 public:
  static std::unique_ptr<CHPassedWaitingList> create() {
    return std::unique_ptr<CHPassedWaitingList>(new CHPassedWaitingList);
  }

  bool put(Successor* item) override;

 private:
  CHPassedWaitingList() = default;
};
