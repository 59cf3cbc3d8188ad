#pragma once
// Test-only helpers of the XML reader tests: read a document into a RecordingBuilder, catching the
// structure fault that ends the reading, and map recorded positions back to element paths.
//
//   XmlReading r = readXml("<nta><system>system P;</system></nta>");
//   r.fault.empty() && pathOf(r.builder, "process(P)") == "/nta/system"

#include <exception>
#include <string>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"
#include "language/parser/xml_reader.h"

struct XmlReading {
  RecordingBuilder builder;
  int result = -2;
  std::string fault;  // text of the exception that ended the reading; empty when none did
};

inline XmlReading readXml(const std::string& document, bool newSyntax = true) {
  XmlReading reading;
  try {
    reading.result = QELT::readXMLBuffer(document.c_str(), &reading.builder, newSyntax);
  } catch (const std::exception& e) {
    reading.fault = e.what();
  }
  return reading;
}

inline std::string testdataPath(const std::string& name) {
  return std::string(KORVEL_XML_TESTDATA) + "/" + name;
}

inline XmlReading readXmlFile(const std::string& name) {
  XmlReading reading;
  try {
    reading.result = QELT::readXMLFile(testdataPath(name).c_str(), &reading.builder, true);
  } catch (const std::exception& e) {
    reading.fault = e.what();
  }
  return reading;
}

// What the grammar alone calls for a text of a part.
inline std::string grammarTrace(const char* text, int32_t part) {
  RecordingBuilder builder;
  QELT::parseSystemText(text, &builder, true, part, "");
  return builder.trace();
}

// Joins the non-empty pieces with blanks, as RecordingBuilder::trace does.
inline std::string joinTrace(std::initializer_list<std::string> pieces) {
  std::string result;
  for (const std::string& piece : pieces) {
    if (!piece.empty()) result += (result.empty() ? "" : " ") + piece;
  }
  return result;
}

// The line record behind a position: the last one at or before it.
inline RecordedLine lineAt(const RecordingBuilder& builder, int32_t position) {
  RecordedLine found{0, 0, 0, "<none>"};
  for (const RecordedLine& line : builder.lines) {
    if (static_cast<int32_t>(line.position) <= position) found = line;
  }
  return found;
}

// The element path of the position current at the first call with this text.
inline std::string pathOf(const RecordingBuilder& builder, const std::string& call) {
  return lineAt(builder, builder.positionOf(call).start).path;
}

// The calls that announce structure (templates, locations, edges, charts, their labels' final
// operations, the end) and the errors, in order: what the reader decides, without expression
// detail.
inline std::string structure(const RecordingBuilder& builder) {
  static const char* const kPrefixes[] = {"proc",          "hasPrechart",  "done",
                                          "error(",        "instanceName", "instancNameEnd",
                                          "declParameter", "process"};
  std::string result;
  for (const std::string& call : builder.calls) {
    for (const char* prefix : kPrefixes) {
      if (call.rfind(prefix, 0) == 0) {
        result += (result.empty() ? "" : " ") + call;
        break;
      }
    }
  }
  return result;
}
