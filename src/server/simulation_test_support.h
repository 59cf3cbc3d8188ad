#pragma once
// Test support: commands served on a server state as the command loop serves them, small models
// written as documents (one that steps a transition under given forms), and the parts of a
// concrete step's answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <istream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "server/command_loop.h"

namespace server_test {

// One command line and its payload served on the state, as the command loop serves them: the whole
// answer.
inline std::string serve(ServerState& state, const std::string& command,
                         const std::string& payload) {
  std::istringstream in(payload);
  std::ostringstream out;
  Session session{in, out, state};
  const CommandEntry* entry = lookupCommand(command.data(), command.size());
  try {
    entry->handler(session);
  } catch (const std::exception&) {
    EXPECT_TRUE(answerCurrentException(out));
  }
  return out.str();
}

inline void load(ServerState& state, const std::string& model) {
  const std::string answer = serve(state, "newXMLSystem3", model + "\n.\n");
  ASSERT_EQ(answer.rfind("ok\n.\n", 0), 0u) << answer;
}

// Model text as a document holds it: "&", "<" and ">" escaped.
inline std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// A label of the given kind, or nothing for an empty text.
inline std::string label(const std::string& kind, const std::string& text) {
  return text.empty() ? "" : "<label kind=\"" + kind + "\">" + escaped(text) + "</label>";
}

// The transition lines of a concrete step's answer on a model without gantt chart (between the
// "ok" after the successor's state line and the lines that end the answer); the whole answer
// when it is not one.
inline std::string transitionLines(const std::string& answer) {
  const std::string end = "\n.\n0 \n.\n";
  const size_t first = answer.find("ok\n");
  const size_t second = answer.find("ok\n", first + 3);
  if (first != 0 || second == std::string::npos || answer.size() < second + 3 + end.size() ||
      answer.compare(answer.size() - end.size(), end.size(), end) != 0) {
    return answer;
  }
  return answer.substr(second + 3, answer.size() - end.size() - second - 3);
}

// A transition line of controllable edges: "0 ", the two windows, "0 " and the edges.
inline std::string line(const std::string& guard, const std::string& admissible,
                        const std::string& edges) {
  return "0 " + guard + admissible + "0 " + edges + "\n.\n ";
}

// A window of delays as a transition line writes it, read back.
struct WrittenWindow {
  double lower = 0;
  bool lowerStrict = false;
  double upper = 0;
  bool upperStrict = false;

  bool contains(double delay) const {
    return (lower < delay || (lower == delay && !lowerStrict)) &&
           (delay < upper || (delay == upper && !upperStrict));
  }
};

// The window written at the start of `in`: two delay bounds ("inf 1" for none).
inline WrittenWindow readWindow(std::istream& in) {
  const auto bound = [&](double& value, bool& strict) {
    std::string text;
    int flag = 0;
    in >> text >> flag;
    value = text == "inf" ? std::numeric_limits<double>::infinity() : std::stod(text);
    strict = flag != 0;
  };
  WrittenWindow window;
  bound(window.lower, window.lowerStrict);
  bound(window.upper, window.upperStrict);
  return window;
}

// What a case puts into the model of `stepModel`.
struct Forms {
  const char* declarations;
  const char* guard;
  const char* update;
  const char* invariant;             // of B
  std::string templates;             // before P's
  std::string sourceInvariant = "";  // of A
};

// P steps from C to A (edge 0, which leaves every value as it is, so that the answer lists what
// follows from A) and from A to B (edge 1) under the guard and the update given.
inline std::string stepModel(const Forms& forms) {
  return "<nta><declaration>" + escaped(forms.declarations) + "</declaration>" + forms.templates +
         "<template><name>P</name><location id=\"a\"><name>A</name>" +
         label("invariant", forms.sourceInvariant) +
         "</location><location id=\"b\"><name>B</name>" + label("invariant", forms.invariant) +
         "</location><location id=\"c\"><name>C</name></location><init ref=\"a\"/>"
         "<transition><source ref=\"c\"/><target ref=\"a\"/></transition>"
         "<transition><source ref=\"a\"/><target ref=\"b\"/>" +
         label("guard", forms.guard) + label("assignment", forms.update) +
         "</transition></template><system>system P;</system></nta>";
}

// A template Child (with the parameter given, if any) whose only location has the invariant.
inline std::string childTemplate(const std::string& parameter, const std::string& invariant) {
  return "<template><name>Child</name>" +
         (parameter.empty() ? "" : "<parameter>" + escaped(parameter) + "</parameter>") +
         "<location id=\"k\"><name>K</name>" + label("invariant", invariant) +
         "</location><init ref=\"k\"/></template>";
}

// The state of P's only process at `location` with the integers and the clocks (the reference
// clock left out) given, every clock `delay` further on.
inline std::string stateText(int location, const std::vector<int>& integers,
                             const std::vector<double>& clocks, double delay) {
  std::ostringstream text;
  text << std::setprecision(17) << "1 " << location << ' ' << integers.size() + clocks.size() + 1;
  for (int value : integers) text << ' ' << value;
  text << " 0";
  for (double clock : clocks) text << ' ' << clock + delay;
  return text.str();
}

// A step of P's edge from the state.
inline std::string stepRequest(const std::string& state, int edge) {
  return "0\n" + state + "\n1 0 " + std::to_string(edge) + " 0\n.\n";
}

// A client's arithmetic on values as the wire writes them, exact: a decimal with six digits after
// the point (a leading minus allowed) in millionths, and back. Good for magnitudes below 9.2e12.
inline int64_t millionths(const std::string& text) {
  const size_t point = text.find('.');
  const bool negative = text[0] == '-';
  const std::string units = text.substr(negative ? 1 : 0, point - (negative ? 1 : 0));
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  fraction.resize(6, '0');
  const int64_t value = std::stoll(units) * 1000000 + std::stoll(fraction);
  return negative ? -value : value;
}

inline std::string decimal(int64_t millionths) {
  const int64_t magnitude = millionths < 0 ? -millionths : millionths;
  std::string fraction = std::to_string(magnitude % 1000000);
  fraction.insert(0, 6 - fraction.size(), '0');
  return (millionths < 0 ? "-" : "") + std::to_string(magnitude / 1000000) + "." + fraction;
}

// The window a listing writes, its ends in millionths as written: whether a client stepping at
// `delay` (in millionths) steps inside it. An end "inf" is none.
struct WrittenEnds {
  int64_t lower = 0;
  bool lowerStrict = false;
  std::optional<int64_t> upper;
  bool upperStrict = false;

  bool contains(int64_t delay) const {
    return (lower < delay || (lower == delay && !lowerStrict)) &&
           (!upper || delay < *upper || (delay == *upper && !upperStrict));
  }
};

// The window written at the start of `in`: two delay bounds.
inline WrittenEnds readEnds(std::istream& in) {
  std::string lower;
  std::string upper;
  int lowerFlag = 0;
  int upperFlag = 0;
  in >> lower >> lowerFlag >> upper >> upperFlag;
  WrittenEnds ends{millionths(lower), lowerFlag != 0, std::nullopt, upperFlag != 0};
  if (upper != "inf") ends.upper = millionths(upper);
  return ends;
}

}  // namespace server_test
