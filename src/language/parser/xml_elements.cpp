// The element table, the label kinds and the element path of the XML model reader.
#include "language/parser/xml_reader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "language/parser/parser.h"

namespace QELT {

namespace {

// An indexed entry has a step ending in "[", to which getPath adds the number and the closing
// bracket. A new entry has to keep the flag and the bracket in agreement.
struct ElementEntry {
  const char* name;
  int32_t tag;
  const char* step;
  bool indexed;
};

// The front end that receives the paths with the errors looks elements up by these steps, which is
// why "lsc" steps as "/lscTemplate[" and "yloccoord" as "/ylocoord[".
constexpr ElementEntry kElements[] = {
    {"nta", TAG_NTA, "/nta", false},
    {"imports", TAG_IMPORTS, "/imports", false},
    {"declaration", TAG_DECLARATION, "/declaration", false},
    {"template", TAG_TEMPLATE, "/template[", true},
    {"instantiation", TAG_INSTANTIATION, "/instantiation", false},
    {"system", TAG_SYSTEM, "/system", false},
    {"name", TAG_NAME, "/name", false},
    {"parameter", TAG_PARAMETER, "/parameter", false},
    {"location", TAG_LOCATION, "/location[", true},
    {"init", TAG_INIT, "/init", false},
    {"transition", TAG_TRANSITION, "/transition[", true},
    {"urgent", TAG_URGENT, "/urgent", false},
    {"committed", TAG_COMMITTED, "/committed", false},
    {"branchpoint", TAG_BRANCHPOINT, "/branchpoint[", true},
    {"source", TAG_SOURCE, "/source", false},
    {"target", TAG_TARGET, "/target", false},
    {"label", TAG_LABEL, "/label[", true},
    {"nail", TAG_NAIL, "/nail[", true},
    {"project", TAG_PROJECT, "/project", false},
    {"lsc", TAG_LSC, "/lscTemplate[", true},
    {"type", TAG_TYPE, "/type", false},
    {"mode", TAG_MODE, "/mode", false},
    {"yloccoord", TAG_YLOCCOORD, "/ylocoord[", true},
    {"lsclocation", TAG_LSCLOCATION, "/lsclocation", false},
    {"prechart", TAG_PRECHART, "/prechart", false},
    {"instance", TAG_INSTANCE, "/instance[", true},
    {"temperature", TAG_TEMPERATURE, "/temperature[", true},
    {"message", TAG_MESSAGE, "/message[", true},
    {"condition", TAG_CONDITION, "/condition[", true},
    {"update", TAG_UPDATE, "/update[", true},
    {"anchor", TAG_ANCHOR, "/anchor[", true},
    {"sbml", TAG_SBML, "/sbml[", true},
};

// Pairs the kind attribute of a label with the parser part that reads its text.
struct LabelKind {
  const char* kind;
  int32_t part;
};

constexpr LabelKind kLabelKinds[] = {
    {"invariant", PART_INVARIANT},  {"select", PART_SELECT},     {"guard", PART_GUARD},
    {"synchronisation", PART_SYNC}, {"assignment", PART_ASSIGN}, {"probability", PART_PROBABILITY},
    {"message", PART_MESSAGE},      {"update", PART_UPDATE},     {"condition", PART_CONDITION},
};

}  // namespace

// Compares names exactly, including case. A null or unknown name gives -1, which no caller should
// push, since getPath throws on a tag without a table entry.
int32_t xmlTagOf(const char* localName) {
  if (localName == nullptr) return -1;
  for (const ElementEntry& entry : kElements) {
    if (std::strcmp(entry.name, localName) == 0) return entry.tag;
  }
  return -1;
}

// Sets indexed on both outcomes, so the caller never reads a stale value. The step returned is a
// string literal and must not be freed.
const char* xmlPathStep(int32_t tag, bool& indexed) {
  for (const ElementEntry& entry : kElements) {
    if (entry.tag == tag) {
      indexed = entry.indexed;
      return entry.step;
    }
  }
  indexed = false;
  return nullptr;
}

// A missing kind attribute and an unlisted kind both give -1.
int32_t xmlLabelPart(const char* kind) {
  if (kind == nullptr) return -1;
  for (const LabelKind& label : kLabelKinds) {
    if (std::strcmp(label.kind, kind) == 0) return label.part;
  }
  return -1;
}

// Each level lists the tags opened so far at that depth, and its last entry is the current one.
// With the levels {nta}, {declaration, template, template} and an empty third, the result is
// "/nta/template[2]".
std::string XMLReader::getPath(int32_t stopTag) const {
  std::string text;
  for (const std::vector<int32_t>& level : elementPath) {
    // pushTag leaves an empty level for children that have not come yet, and that level ends the
    // path.
    if (level.empty()) break;
    const int32_t tag = level.back();
    bool indexed = false;
    const char* step = xmlPathStep(tag, indexed);
    if (step == nullptr) throw std::logic_error("XPath is corrupted");
    text += step;
    if (indexed) {
      // The current element is the n-th of its tag among the siblings seen so far.
      text += std::to_string(std::count(level.begin(), level.end(), tag));
      text += "]";
    }
    // Checked after the step has been added, so the path includes the element with stopTag.
    if (tag == stopTag) break;
  }
  return text;
}

// Records the element among its siblings and opens an empty level for its children. There must
// already be a level to add to.
void XMLReader::pushTag(int32_t tag) {
  elementPath.back().push_back(tag);
  elementPath.emplace_back();
}

// Drops the children's level but leaves the closed tag in its parent's list, which is what numbers
// the siblings: after two closed templates the next one becomes template[3]. Until then getPath
// still names the element just closed.
int32_t XMLReader::popTag() {
  // The first level lists the root; an end with nothing open above it cannot close anything.
  if (elementPath.size() < 2) throw std::runtime_error("Invalid nesting in XML document");
  elementPath.pop_back();
  // This list cannot be empty, because pushTag adds the tag before it opens the level removed
  // above.
  return elementPath.back().back();
}

// Orders ids by their characters and not by address, so two separately allocated copies of one id
// count as equal. Neither pointer may be null.
bool XMLReader::IdLess::operator()(const XmlString& a, const XmlString& b) const {
  return std::strcmp(reinterpret_cast<const char*>(a.get()),
                     reinterpret_cast<const char*>(b.get())) < 0;
}

// This overload and the next compare an owned id with a raw one, without first making an owned
// copy. All three must give the same order, or a lookup would miss ids that are present.
bool XMLReader::IdLess::operator()(const XmlString& a, const unsigned char* b) const {
  return std::strcmp(reinterpret_cast<const char*>(a.get()), reinterpret_cast<const char*>(b)) < 0;
}

bool XMLReader::IdLess::operator()(const unsigned char* a, const XmlString& b) const {
  return std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b.get())) < 0;
}

}  // namespace QELT
