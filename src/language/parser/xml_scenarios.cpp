// Scenario charts of the XML model reader: instance lines, the prechart, messages, conditions and
// updates placed at location numbers. An element lies in the prechart when its location is smaller
// than the prechart's; a chart without prechart has the prechart location -1.
#include "language/parser/xml_reader.h"

#include <libxml/xmlreader.h>

#include <stdexcept>

#include "language/exceptions.h"
#include "language/parser/parser.h"

namespace QELT {

// Reads one chart element and announces its parts to the builder in a fixed order: name,
// parameters, type and mode, declaration, instance lines, prechart, messages, conditions, updates.
// The order carries data: readInstance stores the ids that messages and anchors resolve to
// instance names, and readPrechart sets the prechartLocation that later locations are compared
// with. A message that comes after a condition ends the chart early, because a finished loop is
// not entered again. A TypeException costs the rest of the element whose reader catches it, while
// a std::runtime_error for missing structure passes through these handlers.
bool XMLReader::readLsc() {
  if (!begin(TAG_LSC)) return false;
  const std::string path = getPath(TAG_LSC);
  read();
  try {
    const std::string name = readOptionalName(TAG_NAME, false);
    builder->lscTemplateNames.push_back(name);
    if (begin(TAG_PARAMETER)) parseElementText(PART_PARAMETERS);
    chartType = readOptionalName(TAG_TYPE, false);
    chartMode = readOptionalName(TAG_MODE, false);
    registerElement(path);
    builder->procBegin(name.c_str(), false, chartType, chartMode);
    if (begin(TAG_DECLARATION)) parseElementText(PART_DECLARATION);
    while (skipElement(TAG_YLOCCOORD)) {
    }
    while (readInstance()) {
    }
    readPrechart();
    while (readMessage()) {
    }
    while (readCondition()) {
    }
    while (readLscUpdate()) {
    }
    registerElement(path);
    builder->procEnd();
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

bool XMLReader::readInstance() {
  if (!atElement(TAG_INSTANCE)) return false;
  const std::string path = getPath(TAG_INSTANCE);
  XmlString id = attribute("id");
  read();
  try {
    registerElement(path);
    std::string name;
    // Without a name text the reader may already stand on the next instance; the empty line text is
    // registered under this instance's own path.
    std::string textPath = path;
    if (begin(TAG_NAME)) {
      read();
      if (atText()) textPath = getPath(TAG_NONE);
      // A keyword such as init is reported and yields an empty name, which then draws the second
      // error below; P(1, 2) is kept whole, arguments included.
      name = readName(true);
    }
    if (name.empty()) report("$Instance_name_is_required");
    // The id is stored before the builder is called, so messages can still resolve it if
    // procInstanceLine throws.
    storeId(std::move(id), name);
    registerElement(path);
    builder->procInstanceLine();
    parseSystemText(name.c_str(), builder, newSyntax, PART_INSTANCELINE, textPath);
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

bool XMLReader::readPrechart() {
  if (!atElement(TAG_PRECHART)) {
    // The member outlives the chart, so it is set again here; a message at location 0 then gives 0
    // < -1, false, and lies outside.
    prechartLocation = -1;
    builder->hasPrechart(false);
    return false;
  }
  const std::string path = getPath(TAG_PRECHART);
  read();
  try {
    prechartLocation = readLscLocation();
    if (chartType == "existential") {
      registerElement(path);
      report("$Existential_charts_must_not_have_prechart");
    }
    builder->hasPrechart(true);
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

bool XMLReader::readMessage() {
  if (!begin(TAG_MESSAGE)) return false;
  const std::string path = getPath(TAG_MESSAGE);
  read();
  try {
    const std::string source = readSource();
    const std::string target = readTarget();
    const int32_t location = readLscLocation();
    registerElement(path);
    builder->procMessage(source.c_str(), target.c_str(), location, location < prechartLocation);
    registerElement(path);
    readLabel("message", true);
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

bool XMLReader::readCondition() {
  if (!begin(TAG_CONDITION)) return false;
  const std::string path = getPath(TAG_CONDITION);
  read();
  try {
    std::vector<std::string> anchors = readAnchors();
    const int32_t location = readLscLocation();
    registerElement(path);
    // Reading the temperature registers its text after the condition's path, so procCondition maps
    // to condition[1]/temperature[1]. Words other than hot, such as cold, give false.
    const bool hot = readTemperature() == "hot";
    builder->procCondition(anchors, location, location < prechartLocation, hot);
    readLabel("condition", true);
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

bool XMLReader::readLscUpdate() {
  if (!begin(TAG_UPDATE)) return false;
  const std::string path = getPath(TAG_UPDATE);
  read();
  try {
    const std::string anchor = readAnchor();
    const int32_t location = readLscLocation();
    registerElement(path);
    builder->procLscUpdate(anchor.c_str(), location, location < prechartLocation);
    readLabel("update", true);
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

// Collects the names of consecutive anchors in document order: i2 then i1 gives B, A. Nodes that
// are no elements are stepped over, and the first other element stops the loop unread, so
// readLscLocation finds it next.
std::vector<std::string> XMLReader::readAnchors() {
  std::vector<std::string> names;
  for (;;) {
    if (nodeType() == XML_READER_TYPE_ELEMENT) {
      if (getElement() != TAG_ANCHOR) break;
      names.push_back(lookupReference(attribute("instanceid").get()));
    }
    read();
  }
  if (names.empty()) throw std::runtime_error("Missing anchor element");
  return names;
}

std::string XMLReader::readAnchor() { return readReference(TAG_ANCHOR, "Missing anchor element"); }

int32_t XMLReader::readLscLocation() {
  if (!begin(TAG_LSCLOCATION)) throw std::runtime_error("Missing LSC location");
  const int32_t location = readNumber();
  // A result of -1 is treated as no location, which also keeps locations apart from the mark of a
  // chart without prechart.
  if (location == -1) throw std::runtime_error("Missing LSC location");
  return location;
}

std::string XMLReader::readTemperature() {
  if (!atElement(TAG_TEMPERATURE)) throw std::runtime_error("Missing temperature");
  read();
  return readName(false);
}

// expectedKind only selects the error for a missing label. A label that is present is parsed by
// its own kind attribute; without text or a known kind it is passed over silently, yet the result
// is true.
bool XMLReader::readLabel(const std::string& expectedKind, bool required) {
  if (!begin(TAG_LABEL)) {
    if (required) {
      positionSetPath(builder, getPath(TAG_NONE));
      if (expectedKind == "message") report("$Message_label_is_required");
      if (expectedKind == "update") report("$Update_label_is_required");
      if (expectedKind == "condition") report("$Condition_label_is_required");
    }
    return false;
  }
  const XmlString kind = attribute("kind");
  read();
  const int32_t part = xmlLabelPart(reinterpret_cast<const char*>(kind.get()));
  if (atText() && part >= 0) parseText(currentText(), part);
  return true;
}

}  // namespace QELT
