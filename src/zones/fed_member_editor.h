#pragma once
// dbm::detail::MemberEditor: a cursor over a federation's members, in list order, that drops
// members in place or changes their zones. It is for stores that judge a federation member by
// member (the passed lists), and keeps the federation's invariants: the count follows the list.
// The federation is made private on construction; while the editor lives, nothing else may
// change it, and a zone changed through current() must stay non-empty and closed.
//
//   dbm::detail::MemberEditor members(fed);
//   while (!members.atEnd()) {
//     if (alreadySeen(members.current())) members.drop(); else members.keep();
//   }

#include "zones/fed.h"

namespace dbm::detail {

class MemberEditor {
 public:
  explicit MemberEditor(fed_t& edited) : fed(edited) {
    fed.makeUnique();
    link = &fed.header()->first;
  }
  MemberEditor(const MemberEditor&) = delete;
  MemberEditor& operator=(const MemberEditor&) = delete;

  bool atEnd() const { return *link == nullptr; }
  // The member under the cursor, as a writable handle; precondition: !atEnd().
  dbm_t& current() { return (*link)->dbm; }
  // Moves on to the next member; precondition: !atEnd().
  void keep() { link = &(*link)->next; }
  // Removes the member under the cursor, which then stands on the next one; precondition: !atEnd().
  void drop() { fed_t::removeNodeAfter(link, fed.header()); }

 private:
  fed_t& fed;
  MemberNode** link;
};

}  // namespace dbm::detail
