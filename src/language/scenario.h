#pragma once
// Records of scenario charts: instance lines, messages between them, conditions and updates
// anchored on them, and the simulation regions and cuts the scenario composer builds from them.
//
// A region groups what happens at one step of the chart: a message, a condition and an update, each
// absent when it points to the empty record of its kind (number -1). Instance lines are compared by
// instanceNr. Regions are copied by value and share their parts.
//
//   std::vector<QELT::simregion_t> regions = chart.getSimregions();
//   std::vector<QELT::simregion_t> mine = QELT::getSimregionsOfInstance(line, regions);

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "language/expression.h"
#include "language/instance.h"

namespace QELT {

struct instanceLine_t : public instance_t {
  int32_t instanceNr = 0;  // index of the line in its chart
};

struct message_t {
  int32_t nr = -1;  // -1 marks an empty record
  int32_t location = -1;
  instanceLine_t* src = nullptr;
  instanceLine_t* dst = nullptr;
  expression_t label;  // a SYNC node; empty until set
  bool isInPrechart = false;
};

struct condition_t {
  int32_t nr = -1;
  int32_t location = -1;
  std::vector<instanceLine_t*> anchors;
  expression_t label;
  bool isInPrechart = false;
  bool isHot = false;
};

struct update_t {
  int32_t nr = -1;
  int32_t location = -1;
  instanceLine_t* anchor = nullptr;
  expression_t label;
  bool isInPrechart = false;
};

struct simregion_t {
  int32_t nr = -1;
  // Each part points either to a record of a chart or to the shared empty record of its kind, which
  // nobody may change.
  message_t* message;
  condition_t* condition;
  update_t* update;

  simregion_t();

  bool hasMessage() const;
  bool hasCondition() const;
  bool hasUpdate() const;
  // Location of the first present part (message, condition, update), or -1.
  int32_t getLoc() const;
  // Prechart flag of the first present part, or false.
  bool isInPrechart() const;
  // Point the part to the first record numbered `number`; no change when there is none.
  void setMessage(std::deque<message_t>& messages, int32_t number);
  void setCondition(std::deque<condition_t>& conditions, int32_t number);
  void setUpdate(std::deque<update_t>& updates, int32_t number);
  // "s(m:<label> c: HOT <label> u:<label>)", the present parts only.
  std::string toString() const;
};

struct cut_t {
  int32_t number = 0;
  std::vector<simregion_t> simregions;

  explicit cut_t(int32_t n = 0) : number(n) {}
  bool contains(int32_t nr) const;
  // Removes the first region numbered `nr`, keeping the order of the others.
  void erase(int32_t nr);
  // True when every region lies in the prechart (an empty cut does).
  bool isInPrechart() const;
  bool isInPrechart(const simregion_t& region) const;
  // Same region numbers with the same multiplicities, in any order.
  bool operator==(const cut_t& other) const;
};

// The regions of `regions` that touch `line`, sorted by location (ties keep their order).
std::vector<simregion_t> getSimregionsOfInstance(const instanceLine_t* line,
                                                 const std::vector<simregion_t>& regions);

}  // namespace QELT
