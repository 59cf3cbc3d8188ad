/*
 * Lists the statistics that providers register in one linked list and ties a provider's entries to
 * its lifetime: they are withdrawn by the provider's address when it changes collector or is
 * destroyed.
 */
#include "storage/statistics.h"

void DefaultStatisticsCollector::add(const StatisticsDescriptor& descriptor) {
  list.push_back(descriptor);
}

void DefaultStatisticsCollector::remove(StatisticsProvider* provider) {
  list.remove_if([provider](const StatisticsDescriptor& d) { return d.provider == provider; });
}

const StatisticsDescriptor* DefaultStatisticsCollector::find(const std::string& name) const {
  for (const StatisticsDescriptor& d : list) {
    // Appending to a std::list moves no element, so the returned pointer survives later
    // registrations.
    if (d.name == name) return &d;
  }
  return nullptr;
}

AbstractStatisticsProvider::~AbstractStatisticsProvider() {
  if (collector) collector->remove(this);
}

void AbstractStatisticsProvider::setCollector(StatisticsCollector* value) {
  if (collector) collector->remove(this);
  collector = value;
}

void AbstractStatisticsProvider::addStatistic(int32_t id, const char* group, const char* name,
                                              const char* unit) {
  if (!collector) return;
  StatisticsDescriptor d;
  d.id = id;
  d.provider = this;
  d.group = group;
  d.name = name;
  d.unit = unit;
  collector->add(d);
}
