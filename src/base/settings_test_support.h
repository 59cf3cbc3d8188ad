#pragma once
// ScopedSettings: replaces the process-wide settings for one scope and gives the previous record
// back when the scope ends, so a test chooses its switches without touching the environment.
//
//   base::Settings changed = base::settings();
//   changed.dumpState = true;
//   base::ScopedSettings scope(changed);

#include "base/settings.h"

namespace base {

class ScopedSettings {
 public:
  explicit ScopedSettings(const Settings& replacement) : saved(settings()) {
    useSettings(replacement);
  }
  ~ScopedSettings() { useSettings(saved); }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

 private:
  Settings saved;
};

}  // namespace base
