/*
 * Checks how environment texts become settings, how the process-wide record is replaced and
 * restored, and how the spinner and the debug stream behave. The reading tests hand a map to
 * readSettings through settingsOf, so they neither read nor change the real environment. The
 * spinner test draws on a pseudo-terminal and reads the result back. The scope tests check that
 * the previous state returns when a ScopedSettings or DebugCapture ends.
 */
#include "base/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "base/debug_print.h"
#include "base/debug_stream.h"
#include "base/debug_stream_test_support.h"
#include "base/settings_test_support.h"

namespace {

using Environment = std::map<std::string, std::string>;

// Runs readSettings on a map in place of the environment. An absent name gives null and an empty
// value gives a pointer to "", which keeps the two cases apart. The pointers belong to the map's
// strings, which outlive the call.
base::Settings settingsOf(const Environment& environment) {
  return base::readSettings([&environment](const char* name) -> const char* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  });
}

TEST(Settings, AnEmptyEnvironmentGivesTheDefaults) {
  const base::Settings read = settingsOf({});
  EXPECT_FALSE(read.oldSyntax || read.dumpState || read.disableSweepLine || read.disableSymmetry ||
               read.compileOnly || read.debugVm || read.forceFullPriorityOrder ||
               read.disableOptimiser || read.dumbTerminal || read.distance.clocks);
  const base::DistanceSettings& d = read.distance;
  EXPECT_EQ(d.edgeWeight, 3);
  EXPECT_EQ(d.processWeight, 1);
  EXPECT_EQ(d.locationWeight, 0);
  EXPECT_EQ(d.processEdgeWeight, 0);
  EXPECT_EQ(d.cost, 0);
  EXPECT_EQ(d.costFactor, 1);
  EXPECT_FALSE(d.map.has_value());
}

// A switch is on when its variable is present, whatever the value: the empty one and "0" too.
TEST(Settings, EachSwitchFollowsItsOwnVariable) {
  // Pairing each name with a pointer to member lets one loop both set a variable and inspect the
  // fields of all the others.
  struct Case {
    const char* name;
    bool base::Settings::*field;
  };
  const Case cases[] = {
      {"KORVEL_OLD_SYNTAX", &base::Settings::oldSyntax},
      {"KORVEL_DUMP_STATE", &base::Settings::dumpState},
      {"KORVEL_DISABLE_SWEEPLINE", &base::Settings::disableSweepLine},
      {"KORVEL_DISABLE_SYMMETRY", &base::Settings::disableSymmetry},
      {"KORVEL_COMPILE_ONLY", &base::Settings::compileOnly},
      {"KORVEL_DEBUG_VM", &base::Settings::debugVm},
      {"KORVEL_FORCE_FULL_PRIORITY_ORDER", &base::Settings::forceFullPriorityOrder},
      {"KORVEL_DISABLE_OPTIMISER", &base::Settings::disableOptimiser},
  };
  for (const Case& c : cases) {
    for (const char* value : {"", "0", "yes"}) {
      SCOPED_TRACE(std::string(c.name) + "=" + value);
      const base::Settings read = settingsOf({{c.name, value}});
      EXPECT_TRUE(read.*c.field);
      int on = 0;
      // Counting over the whole table catches a variable that also turns on a second switch, which
      // the check of its own field would miss.
      for (const Case& other : cases) on += (read.*other.field) ? 1 : 0;
      EXPECT_EQ(on, 1) << "one variable sets one switch";
    }
  }
  // Tested apart from the table because this field lies in DistanceSettings, where a pointer to a
  // bool member of Settings cannot reach.
  EXPECT_TRUE(settingsOf({{"KORVEL_DIST_CLOCKS", ""}}).distance.clocks);
}

TEST(Settings, DistanceNumbersAreDecimalCutTo32Bits) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Base 10 makes "0x10" stop at the x and "010" mean ten. 4294967297 is 2^32 + 1 and keeps 1;
  // 2^31 becomes INT32_MIN. The last text saturates at LONG_MAX, whose low 32 bits are all ones,
  // hence -1. The last three rows count on a 64-bit long.
  const Case cases[] = {
      {"10", 10},
      {"-7", -7},
      {" 12abc", 12},
      {"abc", 0},
      {"", 0},
      {"0x10", 0},
      {"010", 10},
      {"4294967297", 1},
      {"2147483648", INT32_MIN},
      {"99999999999999999999", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const base::DistanceSettings d = settingsOf({{"KORVEL_DIST_EDGE", c.text},
                                                 {"KORVEL_DIST_PROC", c.text},
                                                 {"KORVEL_DIST_PROCL", c.text},
                                                 {"KORVEL_DIST_PROCE", c.text},
                                                 {"KORVEL_DIST_COST", c.text},
                                                 {"KORVEL_DIST_XCOST", c.text}})
                                         .distance;
    for (int32_t read : {d.edgeWeight, d.processWeight, d.locationWeight, d.processEdgeWeight,
                         d.cost, d.costFactor}) {
      EXPECT_EQ(read, c.value);
    }
  }
  const base::Settings mapped = settingsOf({{"KORVEL_DIST_MAP", ""}});
  ASSERT_TRUE(mapped.distance.map.has_value()) << "an empty path is still a request";
  EXPECT_EQ(*mapped.distance.map, "");
  EXPECT_EQ(settingsOf({{"KORVEL_DIST_MAP", "/tmp/m.dot"}}).distance.map, "/tmp/m.dot");
}

TEST(Settings, TheTerminalIsDumbOnlyForExactlyDumb) {
  EXPECT_FALSE(settingsOf({}).dumbTerminal);
  struct Case {
    const char* term;
    bool dumb;
  };
  // "dumber" would pass a prefix comparison and "Dumb" one that ignores case; both must be
  // rejected.
  for (const Case& c : {Case{"dumb", true}, Case{"dumber", false}, Case{"Dumb", false},
                        Case{"", false}, Case{"xterm", false}}) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(settingsOf({{"TERM", c.term}}).dumbTerminal, c.dumb);
  }
}

// What the spinner draws on a pseudo-terminal, read back from its master side.
std::string spinnerOnTerminal() {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // The slave side can be opened only after grantpt and unlockpt have succeeded.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
  std::FILE* terminal = std::fopen(ptsname(master), "w");
  if (terminal == nullptr) return "no terminal";
  progressSpinner(terminal);
  // Closing flushes what the stream still buffers, so it has to come before the read.
  std::fclose(terminal);
  // Without this the read could wait forever when the spinner drew nothing; now it returns at once
  // and the result is an empty string.
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buffer[16];
  const ssize_t n = read(master, buffer, sizeof buffer);
  close(master);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

TEST(Settings, ADumbTerminalSilencesTheSpinner) {
  const std::string drawn = spinnerOnTerminal();
  if (drawn == "no terminal") GTEST_SKIP() << "no pseudo-terminal available";
  // One frame character and one backspace, which puts the cursor back on the frame. This also
  // proves that the spinner does draw here, without which the silence expected below would mean
  // nothing.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NE(std::string("|/-\\").find(drawn[0]), std::string::npos) << drawn;
  EXPECT_EQ(drawn[1], '\b');

  base::Settings dumb = base::settings();
  dumb.dumbTerminal = true;
  const base::ScopedSettings scope(dumb);
  EXPECT_EQ(spinnerOnTerminal(), "");
}

TEST(Settings, ScopedSettingsGiveTheRecordBack) {
  const base::Settings before = base::settings();
  {
    base::Settings changed = before;
    // Both values are derived from the current record, so they differ from it whatever it holds.
    // Fixed values might match it and hide a replacement that never happened.
    changed.disableOptimiser = !before.disableOptimiser;
    changed.distance.edgeWeight = before.distance.edgeWeight + 1;
    const base::ScopedSettings scope(changed);
    EXPECT_EQ(base::settings().disableOptimiser, changed.disableOptimiser);
    EXPECT_EQ(base::settings().distance.edgeWeight, changed.distance.edgeWeight);
  }
  EXPECT_EQ(base::settings().disableOptimiser, before.disableOptimiser);
  EXPECT_EQ(base::settings().distance.edgeWeight, before.distance.edgeWeight);
}

TEST(DebugStream, DumpsGoWhereTheyAreSentAndBackAfterwards) {
  std::ostream& start = base::debugStream();
  {
    const base::DebugCapture outer;
    base::debugStream() << "outer ";
    {
      const base::DebugCapture inner;
      base::debugStream() << "inner";
      EXPECT_EQ(inner.text(), "inner");
    }
    base::debugStream() << "again";
    // The inner text is missing here: while the inner capture lived it took the output, and its
    // end gave the stream back to the outer one.
    EXPECT_EQ(outer.text(), "outer again");
  }
  EXPECT_EQ(&base::debugStream(), &start);
}

}  // namespace
