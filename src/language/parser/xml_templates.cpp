// Templates of the XML model reader: names, parameters, declarations, locations with their labels
// and flags, branchpoints, the initial location and transitions with their labels.
#include "language/parser/xml_reader.h"

#include <stdexcept>

#include "language/exceptions.h"
#include "language/parser/parser.h"

namespace QELT {

namespace {

// Reads a template element and passes its parts to the builder in a fixed order: parameters,
// begin, declaration, locations, branchpoints, initial location, transitions, end. readLocation
// and readBranchpoint store each id with a name, and readInit and readTransition resolve their
// references through these entries, so locations must come first. A location name that isBlankName
// finds empty or all white space is replaced by one made from the id. A TypeException is reported
// by the reader that catches it, which then returns true so that the loop goes on; a missing
// source or target raises a fault that these handlers let through.
bool isBlankName(const std::string& name) {
  return name.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
}

}  // namespace

bool XMLReader::readTemplate() {
  if (!begin(TAG_TEMPLATE)) return false;
  const std::string path = getPath(TAG_TEMPLATE);
  read();
  try {
    const std::string name = readOptionalName(TAG_NAME, false);
    if (begin(TAG_PARAMETER)) parseElementText(PART_PARAMETERS);
    registerElement(path);
    builder->procBegin(name.c_str(), true, "", "");
    if (begin(TAG_DECLARATION)) parseElementText(PART_DECLARATION);
    while (readLocation()) {
    }
    while (readBranchpoint()) {
    }
    // Registered again because readInit sets no path of its own; a missing initial location is
    // thus reported at the template.
    registerElement(path);
    readInit();
    while (readTransition()) {
    }
    registerElement(path);
    builder->procEnd();
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

bool XMLReader::readLocation() {
  if (!atElement(TAG_LOCATION)) return false;
  const std::string path = getPath(TAG_LOCATION);
  XmlString id = attribute("id");
  read();
  try {
    std::string name;
    if (begin(TAG_NAME)) {
      read();
      name = readName(false);
    }
    bool hasInvariant = false;
    bool hasExponentialRate = false;
    while (begin(TAG_LABEL)) {
      const int32_t label = readLocationLabel();
      if (label == 0) hasInvariant = true;
      if (label == 1) hasExponentialRate = true;
    }
    // Urgent is looked for before committed but announced after it.
    const bool urgent = skipElement(TAG_URGENT);
    const bool committed = skipElement(TAG_COMMITTED);
    // An element with id3 and no usable name becomes _id3; with no id the name is a bare
    // underscore.
    if (isBlankName(name)) name = "_" + idText(id);
    // Stored before procState, so that references still resolve when the builder throws there.
    storeId(std::move(id), name);
    registerElement(path);
    builder->procState(name.c_str(), hasInvariant, hasExponentialRate);
    if (committed) builder->procStateCommit(name.c_str());
    if (urgent) builder->procStateUrgent(name.c_str());
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

int32_t XMLReader::readLocationLabel() {
  if (!begin(TAG_LABEL)) return -1;
  const XmlString kind = attribute("kind");
  read();
  if (!atText() || !kind) return -1;
  const std::string kindText = idText(kind);
  // The flag follows the parse result: an invariant with a syntax error gives -1, and the location
  // counts as having none.
  if (kindText == "invariant") return parseText(currentText(), PART_INVARIANT) == 0 ? 0 : -1;
  if (kindText == "exponentialrate")
    return parseText(currentText(), PART_EXPONENTIALRATE) == 0 ? 1 : -1;
  return -1;
}

bool XMLReader::readBranchpoint() {
  if (!atElement(TAG_BRANCHPOINT)) return false;
  const std::string path = getPath(TAG_BRANCHPOINT);
  XmlString id = attribute("id");
  read();
  try {
    const std::string name = "_" + idText(id);
    storeId(std::move(id), name);
    registerElement(path);
    builder->procBranchpoint(name.c_str());
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

bool XMLReader::readInit() {
  if (!atElement(TAG_INIT)) {
    report("$Missing_initial_location");
    return false;
  }
  const XmlString ref = attribute("ref");
  if (ref) {
    builder->procStateInit(lookupReference(ref.get()).c_str());
  } else {
    report("$Missing_initial_location");
  }
  read();
  return true;
}

bool XMLReader::readTransition() {
  if (!begin(TAG_TRANSITION)) return false;
  try {
    const XmlString controllableText = attribute("controllable");
    // An absent attribute means controllable; a text other than true, such as no, does not.
    const bool controllable = !controllableText || idText(controllableText) == "true";
    const XmlString action = attribute("action");
    const std::string actionName = action ? idText(action) : "SKIP";
    read();
    const std::string source = readSource();
    const std::string target = readTarget();
    builder->procEdgeBegin(source.c_str(), target.c_str(), controllable, actionName.c_str());
    while (begin(TAG_LABEL)) {
      const XmlString kind = attribute("kind");
      read();
      const int32_t part = xmlLabelPart(reinterpret_cast<const char*>(kind.get()));
      // Labels without text or of an unknown kind, such as comments, are passed over without an
      // error.
      if (atText() && part >= 0) parseText(currentText(), part);
    }
    while (begin(TAG_NAIL)) read();
    builder->procEdgeEnd(source.c_str(), target.c_str());
  } catch (const TypeException& e) {
    report(e.what());
  }
  return true;
}

std::string XMLReader::readSource() { return readReference(TAG_SOURCE, "Missing source element"); }

std::string XMLReader::readTarget() { return readReference(TAG_TARGET, "Missing target element"); }

bool XMLReader::skipElement(int32_t tag) {
  if (!atElement(tag)) return false;
  read();
  return true;
}

}  // namespace QELT
