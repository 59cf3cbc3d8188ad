// Scenario-chart records of a template, and the simulation regions and cuts built from them.
#include "language/scenario.h"

#include <algorithm>

#include "language/system.h"

namespace QELT {

namespace {

// The record a symbol names. Handles are shallow: a const handle still names a mutable record.
void* dataOf(symbol_t symbol) { return symbol.getData(); }

// The shared empty records that absent region parts point to.
message_t emptyMessage;
condition_t emptyCondition;
update_t emptyUpdate;

// One more than the number of the last record, or 0 for the first. It must be called before the
// new record is appended: a fresh record carries -1, so calling it afterwards would give 0 every
// time.
template <typename Record>
int32_t nextNumber(const std::deque<Record>& records) {
  return records.empty() ? 0 : records.back().nr + 1;
}

// Null matches nothing, not even another null, so records without a line are never taken as
// touching one.
bool sameLine(const instanceLine_t* a, const instanceLine_t* b) {
  return a != nullptr && b != nullptr && a->instanceNr == b->instanceNr;
}

// A missing number is normal here: a record shared by two regions is already gone from the list
// when the second region claims it.
void eraseFirst(std::vector<int32_t>& numbers, int32_t nr) {
  auto it = std::find(numbers.begin(), numbers.end(), nr);
  if (it != numbers.end()) numbers.erase(it);
}

// Takes the part by reference to the pointer, so a miss leaves the caller's old target in place.
// The address stored is that of the deque's own element; appending to the deque keeps it valid,
// while erasing from the middle would not.
template <typename Record>
void pointTo(std::deque<Record>& records, int32_t nr, Record*& part) {
  for (Record& record : records) {
    if (record.nr == nr) {
      part = &record;
      return;
    }
  }
}

}  // namespace

// Parts start at the shared empty records rather than null, so their fields can be read without a
// check. The number -1 in those records is what the has functions test.
simregion_t::simregion_t()
    : message(&emptyMessage), condition(&emptyCondition), update(&emptyUpdate) {}

bool simregion_t::hasMessage() const { return message != nullptr && message->nr != -1; }
bool simregion_t::hasCondition() const { return condition != nullptr && condition->nr != -1; }
bool simregion_t::hasUpdate() const { return update != nullptr && update->nr != -1; }

// The order matters only when parts are set by hand with different locations, in which case the
// message decides. Regions from getSimregions join parts of equal location only.
int32_t simregion_t::getLoc() const {
  if (hasMessage()) return message->location;
  if (hasCondition()) return condition->location;
  if (hasUpdate()) return update->location;
  return -1;
}

bool simregion_t::isInPrechart() const {
  if (hasMessage()) return message->isInPrechart;
  if (hasCondition()) return condition->isInPrechart;
  if (hasUpdate()) return update->isInPrechart;
  return false;
}

void simregion_t::setMessage(std::deque<message_t>& messages, int32_t number) {
  pointTo(messages, number, message);
}

void simregion_t::setCondition(std::deque<condition_t>& conditions, int32_t number) {
  pointTo(conditions, number, condition);
}

void simregion_t::setUpdate(std::deque<update_t>& updates, int32_t number) {
  pointTo(updates, number, update);
}

bool cut_t::contains(int32_t nr) const {
  return std::any_of(simregions.begin(), simregions.end(),
                     [nr](const simregion_t& r) { return r.nr == nr; });
}

void cut_t::erase(int32_t nr) {
  auto it = std::find_if(simregions.begin(), simregions.end(),
                         [nr](const simregion_t& r) { return r.nr == nr; });
  if (it != simregions.end()) simregions.erase(it);
}

bool cut_t::isInPrechart() const {
  // A region with no parts reports false, so a single one takes the whole cut out of the prechart.
  return std::all_of(simregions.begin(), simregions.end(),
                     [](const simregion_t& r) { return r.isInPrechart(); });
}

// Gives the answer the cut would give if the region were added to it, without changing the cut.
bool cut_t::isInPrechart(const simregion_t& region) const {
  return isInPrechart() && region.isInPrechart();
}

// Compares sorted copies of the numbers, so neither cut is reordered: {1, 2, 2} equals {2, 1, 2}
// but not {1, 2}. The parts of the regions are not looked at.
bool cut_t::operator==(const cut_t& other) const {
  std::vector<int32_t> mine, theirs;
  for (const simregion_t& r : simregions) mine.push_back(r.nr);
  for (const simregion_t& r : other.simregions) theirs.push_back(r.nr);
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  return mine == theirs;
}

// One touching part is enough: either end of the message, the anchor of the update or any anchor
// of the condition. The result holds copies whose parts still point to the same records.
std::vector<simregion_t> getSimregionsOfInstance(const instanceLine_t* line,
                                                 const std::vector<simregion_t>& regions) {
  std::vector<simregion_t> kept;
  for (const simregion_t& r : regions) {
    const bool byMessage =
        r.hasMessage() && (sameLine(r.message->src, line) || sameLine(r.message->dst, line));
    const bool byUpdate = r.hasUpdate() && sameLine(r.update->anchor, line);
    const bool byCondition =
        r.hasCondition() &&
        std::any_of(r.condition->anchors.begin(), r.condition->anchors.end(),
                    [line](const instanceLine_t* a) { return sameLine(a, line); });
    if (byMessage || byUpdate || byCondition) kept.push_back(r);
  }
  // Stable, so that equal locations keep the order of the input and the result is reproducible.
  std::stable_sort(kept.begin(), kept.end(), [](const simregion_t& a, const simregion_t& b) {
    return a.getLoc() < b.getLoc();
  });
  return kept;
}

instanceLine_t* template_t::addInstanceLine() {
  instanceLine_t& line = instanceLines.emplace_back();
  line.instanceNr = int32_t(instanceLines.size() - 1);
  return &line;
}

message_t* template_t::addMessage(const symbol_t& src, const symbol_t& dst, int32_t location,
                                  bool pch) {
  // Taken before emplace_back, since afterwards the last record would be the new one with number
  // -1.
  const int32_t nr = nextNumber(messages);
  message_t& message = messages.emplace_back();
  message.nr = nr;
  message.location = location;
  // Precondition: the data of both symbols is an instanceLine_t, because the cast from void*
  // checks nothing.
  message.src = static_cast<instanceLine_t*>(dataOf(src));
  message.dst = static_cast<instanceLine_t*>(dataOf(dst));
  message.isInPrechart = pch;
  return &message;
}

condition_t* template_t::addCondition(const std::vector<symbol_t>& anchors, int32_t location,
                                      bool pch, bool hot) {
  const int32_t nr = nextNumber(conditions);
  condition_t& condition = conditions.emplace_back();
  condition.nr = nr;
  condition.location = location;
  for (const symbol_t& anchor : anchors) {
    condition.anchors.push_back(static_cast<instanceLine_t*>(dataOf(anchor)));
  }
  condition.isInPrechart = pch;
  condition.isHot = hot;
  return &condition;
}

update_t* template_t::addUpdate(const symbol_t& anchor, int32_t location, bool pch) {
  const int32_t nr = nextNumber(updates);
  update_t& update = updates.emplace_back();
  update.nr = nr;
  update.location = location;
  update.anchor = static_cast<instanceLine_t*>(dataOf(anchor));
  update.isInPrechart = pch;
  return &update;
}

// The first condition in record order wins when several fit. On false, out keeps its value, so
// callers set it to null beforehand.
bool template_t::getCondition(const instanceLine_t* line, int32_t location, condition_t*& out) {
  for (condition_t& condition : conditions) {
    if (condition.location != location) continue;
    for (const instanceLine_t* anchor : condition.anchors) {
      if (sameLine(anchor, line)) {
        out = &condition;
        return true;
      }
    }
  }
  return false;
}

bool template_t::getUpdate(const instanceLine_t* line, int32_t location, update_t*& out) {
  for (update_t& update : updates) {
    if (update.location == location && sameLine(update.anchor, line)) {
      out = &update;
      return true;
    }
  }
  return false;
}

// The order of the lines decides before the order of the updates: an update on the first line is
// taken even if one on a later line was added earlier.
bool template_t::getUpdate(const std::vector<instanceLine_t*>& lines, int32_t location,
                           update_t*& out) {
  for (const instanceLine_t* line : lines) {
    if (getUpdate(line, location, out)) return true;
  }
  return false;
}

// Builds regions in three passes: one per message, one per condition no message took, one per
// update still left. The number lists track what is unclaimed, while the lookups search all
// records, so two messages can share one condition. Numbers run from 0 across the passes, and the
// parts point into this template's records, not to copies.
std::vector<simregion_t> template_t::getSimregions() {
  std::vector<int32_t> messageNrs, conditionNrs, updateNrs;
  for (const message_t& m : messages) messageNrs.push_back(m.nr);
  for (const condition_t& c : conditions) conditionNrs.push_back(c.nr);
  for (const update_t& u : updates) updateNrs.push_back(u.nr);

  std::vector<simregion_t> regions;
  int32_t counter = 0;
  for (int32_t m : messageNrs) {
    simregion_t region;
    region.setMessage(messages, m);
    const int32_t v = region.message->location;
    condition_t* condition = nullptr;
    // The destination line is asked first. If both ends have their own condition at this location,
    // the source's stays in the list and gets a region in the second pass.
    if (getCondition(region.message->dst, v, condition) ||
        getCondition(region.message->src, v, condition)) {
      region.condition = condition;
      eraseFirst(conditionNrs, condition->nr);
    }
    update_t* update = nullptr;
    if (getUpdate(region.message->dst, v, update) || getUpdate(region.message->src, v, update)) {
      region.update = update;
      eraseFirst(updateNrs, update->nr);
    }
    region.nr = counter++;
    regions.push_back(region);
  }
  // Erasing inside the loop is sound because each pass removes numbers only from lists that later
  // passes walk, never from the one it is iterating.
  for (int32_t c : conditionNrs) {
    simregion_t region;
    region.setCondition(conditions, c);
    update_t* update = nullptr;
    // The update found may already belong to a message region; it is then shared, and eraseFirst
    // finds nothing to remove.
    if (getUpdate(region.condition->anchors, region.condition->location, update)) {
      region.update = update;
      eraseFirst(updateNrs, update->nr);
    }
    region.nr = counter++;
    regions.push_back(region);
  }
  for (int32_t u : updateNrs) {
    simregion_t region;
    region.setUpdate(updates, u);
    region.nr = counter++;
    regions.push_back(region);
  }
  return regions;
}

}  // namespace QELT
