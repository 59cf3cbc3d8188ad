#pragma once
// The XML model reader: streams a model document through libxml2's text reader and drives a
// ParserBuilder with what it finds. The reader understands the document's structure (root, global
// declarations, templates with locations, branchpoints and transitions, scenario charts,
// instantiations, system line); every model-language text inside an element goes to parseSystemText
// with the part that fits the element and the element's path, e.g.
// "/nta/template[1]/location[2]/name", so every error and node maps back to its element.
//
// Invariant: the element path holds one level per open element plus one for the children of the
// innermost; the last tag of a level is the element current on it. Only the node under the reader,
// the path and the id map are held, never a tree.
//
//   MyBuilder builder(system);
//   QELT::readXMLBuffer(documentText, &builder, true);   // 0: the walk reached the system element
//
// Structure faults (an unknown element, a transition without source, a reference to no id, a
// truncated document) throw std::runtime_error with a plain sentence and end the reading; faults of
// the model are reported through the builder and the reading goes on.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "language/parser/parser_builder.h"

struct _xmlTextReader;

namespace QELT {

// Tag numbers of the elements the reader knows; 18 and 23 name no element. TAG_NONE as the stop tag
// of getPath matches no element and gives the whole path.
enum XMLTag : int32_t {
  TAG_NTA = 0,
  TAG_IMPORTS = 1,
  TAG_DECLARATION = 2,
  TAG_TEMPLATE = 3,
  TAG_INSTANTIATION = 4,
  TAG_SYSTEM = 5,
  TAG_NAME = 6,
  TAG_PARAMETER = 7,
  TAG_LOCATION = 8,
  TAG_INIT = 9,
  TAG_TRANSITION = 10,
  TAG_URGENT = 11,
  TAG_COMMITTED = 12,
  TAG_BRANCHPOINT = 13,
  TAG_SOURCE = 14,
  TAG_TARGET = 15,
  TAG_LABEL = 16,
  TAG_NAIL = 17,
  TAG_NONE = 18,
  TAG_PROJECT = 19,
  TAG_LSC = 20,
  TAG_TYPE = 21,
  TAG_MODE = 22,
  TAG_YLOCCOORD = 24,
  TAG_LSCLOCATION = 25,
  TAG_PRECHART = 26,
  TAG_INSTANCE = 27,
  TAG_TEMPERATURE = 28,
  TAG_MESSAGE = 29,
  TAG_CONDITION = 30,
  TAG_UPDATE = 31,
  TAG_ANCHOR = 32,
  TAG_SBML = 33,
};

// The tag of an element's local name, or -1 when the reader does not know it.
int32_t xmlTagOf(const char* localName);
// The path step of a tag ("/template[" for an indexed one, "/declaration" otherwise), or nullptr
// for a number that names no element; `indexed` tells whether the step takes an index and a "]".
const char* xmlPathStep(int32_t tag, bool& indexed);
// The part a label text of this kind is parsed with, or -1 for a kind the reader passes over.
int32_t xmlLabelPart(const char* kind);

// Read a document held in memory, respectively a named file. Return -1 when libxml2 cannot create a
// reader (nothing is called on the builder), 0 when the walk reached its end; errors of the model
// are then in the builder. Structure faults leave as std::runtime_error after the reader is freed.
int readXMLBuffer(const char* text, ParserBuilder* builder, bool newSyntax);
int readXMLFile(const char* fileName, ParserBuilder* builder, bool newSyntax);

class XMLReader {
 public:
  struct TextReaderDeleter {
    void operator()(_xmlTextReader* textReader) const;
  };
  struct XmlFreeDeleter {
    void operator()(unsigned char* text) const;
  };
  using TextReaderHandle = std::unique_ptr<_xmlTextReader, TextReaderDeleter>;
  // A copy handed out by libxml2, freed with libxml2's own deallocation.
  using XmlString = std::unique_ptr<unsigned char, XmlFreeDeleter>;

  // Takes the reader and moves to the first node of the document. Throws like read.
  XMLReader(TextReaderHandle textReader, ParserBuilder* parserBuilder, bool currentSyntax);
  virtual ~XMLReader();
  XMLReader(const XMLReader&) = delete;
  XMLReader& operator=(const XMLReader&) = delete;

  // The document walk: root, declarations, templates, charts, instantiation, system, done.
  void readDocument();

  // Primitives. read advances one node; begin moves to the next non-empty element and tells whether
  // it has the tag (empty ones of that tag and ends of elements are crossed); atElement moves to
  // the next element, empty or not.
  void read();
  int32_t getElement();
  bool begin(int32_t tag);
  bool atElement(int32_t tag);
  std::string getPath(int32_t stopTag) const;
  std::string readName(bool raw);
  int32_t readNumber();
  std::string readOptionalName(int32_t tag, bool raw);
  std::string lookupReference(const unsigned char* id) const;
  int parseText(const char* text, int32_t part);
  void pushTag(int32_t tag);
  int32_t popTag();

  // Templates.
  bool readTemplate();
  bool readLocation();
  int32_t readLocationLabel();
  bool readBranchpoint();
  bool readInit();
  bool readTransition();
  std::string readSource();
  std::string readTarget();
  bool skipElement(int32_t tag);

  // Scenario charts.
  bool readLsc();
  bool readInstance();
  bool readPrechart();
  bool readMessage();
  bool readCondition();
  bool readLscUpdate();
  std::vector<std::string> readAnchors();
  std::string readAnchor();
  int32_t readLscLocation();
  std::string readTemperature();
  bool readLabel(const std::string& expectedKind, bool required);

 private:
  struct IdLess {
    using is_transparent = void;
    bool operator()(const XmlString& a, const XmlString& b) const;
    bool operator()(const XmlString& a, const unsigned char* b) const;
    bool operator()(const unsigned char* a, const XmlString& b) const;
  };

  int nodeType() const;
  bool atText() const;
  // The text of the current node; valid until the reader moves.
  const char* currentText() const;
  XmlString attribute(const char* name) const;
  // Registers an element as a position of its own: a new text under its path, one character long.
  void registerElement(const std::string& path);
  // Reports through the builder's formatted report, the message passed as data.
  void report(const std::string& message);
  // Enters the current element and parses its text, if any, with the part.
  void parseElementText(int32_t part);
  // Enters the current element (of this tag) and parses its text, or the empty text, under its
  // path.
  void parseElementTextOrEmpty(int32_t tag, int32_t part);
  void storeId(XmlString id, const std::string& name);
  std::string idText(const XmlString& id) const;
  std::string readReference(int32_t tag, const char* missing);

  TextReaderHandle reader;
  std::map<XmlString, std::string, IdLess> ids;
  ParserBuilder* builder;
  bool newSyntax;
  std::vector<std::vector<int32_t>> elementPath;
  bool rootIsNta = true;
  int32_t prechartLocation = -1;
  std::string chartType;
  std::string chartMode;
};

}  // namespace QELT
