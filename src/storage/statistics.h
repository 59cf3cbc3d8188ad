#pragma once
// Named statistics of a search: providers publish figures such as the load of a passed/waiting
// list, and a collector per job lists them so that the progress report can find "Load".
//
// A provider registers descriptors (id, provider, group, name, unit) with the collector it is given
// and answers `get(id)` with the current value. An AbstractStatisticsProvider holds its collector
// by counted reference and removes its own descriptors when it changes collector or dies, so a
// collector never lists a provider that no longer exists.
//
//   ObjectRef<DefaultStatisticsCollector> stats(new DefaultStatisticsCollector);
//   list->setProperty(pipeline::kPropertyStatistics, stats.get());   // registers "Size", "Load"
//   const StatisticsDescriptor* load = stats->find("Load");
//   int32_t waiting = load->provider->get(load->id);

#include <cstdint>
#include <list>
#include <string>

#include "base/object.h"

class StatisticsProvider {
 public:
  virtual ~StatisticsProvider() = default;
  // The current value of the provider's statistic `id`. Throws Bug "Unknown statistics ID" for an
  // id the provider did not register.
  virtual int32_t get(int32_t id) = 0;
};

struct StatisticsDescriptor {
  int32_t id = 0;
  StatisticsProvider* provider = nullptr;  // not counted
  std::string group;
  std::string name;
  std::string unit;
  // Kept for the readers of the collector; nothing in the system reads them.
  bool attribute1 = false;
  bool attribute2 = true;
  int32_t attribute3 = 1;
};

class StatisticsCollector : public base::Object {
 public:
  // Keeps a copy of the descriptor.
  virtual void add(const StatisticsDescriptor& descriptor) = 0;
  // Forgets every descriptor of the provider.
  virtual void remove(StatisticsProvider* provider) = 0;
};

class DefaultStatisticsCollector : public StatisticsCollector {
 public:
  void add(const StatisticsDescriptor& descriptor) override;
  void remove(StatisticsProvider* provider) override;
  // The first descriptor, in registration order, with exactly this name; null when none. Valid
  // until its provider is removed.
  const StatisticsDescriptor* find(const std::string& name) const;
  const std::list<StatisticsDescriptor>& descriptors() const { return list; }

 private:
  std::list<StatisticsDescriptor> list;
};

class AbstractStatisticsProvider : public StatisticsProvider {
 public:
  AbstractStatisticsProvider() = default;
  AbstractStatisticsProvider(const AbstractStatisticsProvider&) = delete;
  AbstractStatisticsProvider& operator=(const AbstractStatisticsProvider&) = delete;
  ~AbstractStatisticsProvider() override;

  // Removes this provider's statistics from its current collector, then holds the new one (which
  // may be null). The caller registers the statistics again with addStatistic.
  void setCollector(StatisticsCollector* collector);

 protected:
  // Registers one statistic with the current collector (nothing without one), with the attributes
  // every provider of the system uses.
  void addStatistic(int32_t id, const char* group, const char* name, const char* unit);

 private:
  ObjectRef<StatisticsCollector> collector;
};
