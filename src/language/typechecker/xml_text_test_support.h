#pragma once
// Test support: model text set into the labels of a hand-written XML model document.

#include <string>

namespace xml_test {

// `text` with the characters an XML label cannot hold as they are ("<" and "&") escaped.
inline std::string escapeXml(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '<') {
      escaped += "&lt;";
    } else if (c == '&') {
      escaped += "&amp;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace xml_test
