#include "language/parser/xml_reader.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "language/parser/abstract_builder.h"
#include "language/parser/parser.h"

namespace QELT {

namespace {

constexpr int kElementNode = XML_READER_TYPE_ELEMENT;
constexpr int kTextNode = XML_READER_TYPE_TEXT;
constexpr int kEndElementNode = XML_READER_TYPE_END_ELEMENT;

constexpr int kBufferOptions = XML_PARSE_RECOVER | XML_PARSE_NOCDATA | XML_PARSE_HUGE;
constexpr int kFileOptions = kBufferOptions | XML_PARSE_NOBLANKS;

// Keywords of the old syntax and of the query language are refused as names in every syntax.
constexpr int32_t kNameKeywordMask = SYNTAX_OLD | SYNTAX_PROPERTY;

bool isBlank(const std::string& text) {
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool isIdentifierChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '$' || c == '#';
}

// libxml2 keeps a copy of the last error it met (its message and file name) until it meets the
// next one. Nothing reads it after the document is done, so a read lets it go and leaves nothing
// behind in the process, however it ended.
class LastErrorRelease {
 public:
  LastErrorRelease() = default;
  LastErrorRelease(const LastErrorRelease&) = delete;
  LastErrorRelease& operator=(const LastErrorRelease&) = delete;
  ~LastErrorRelease() { xmlResetLastError(); }
};

int runReader(XMLReader::TextReaderHandle reader, ParserBuilder* builder, bool newSyntax) {
  const LastErrorRelease lastError;
  if (!reader) return -1;
  XMLReader document(std::move(reader), builder, newSyntax);
  document.readDocument();
  return 0;
}

}  // namespace

int readXMLBuffer(const char* text, ParserBuilder* builder, bool newSyntax) {
  if (text == nullptr) return -1;
  const size_t length = std::strlen(text);
  // libxml2 takes the length as an int; a longer text cannot be handed over whole. No base URL and
  // no encoding override: the document's own declaration decides.
  if (length > static_cast<size_t>(INT_MAX)) return -1;
  return runReader(XMLReader::TextReaderHandle(xmlReaderForMemory(
                       text, static_cast<int>(length), nullptr, nullptr, kBufferOptions)),
                   builder, newSyntax);
}

int readXMLFile(const char* fileName, ParserBuilder* builder, bool newSyntax) {
  if (fileName == nullptr) return -1;
  return runReader(XMLReader::TextReaderHandle(xmlReaderForFile(fileName, nullptr, kFileOptions)),
                   builder, newSyntax);
}

void XMLReader::TextReaderDeleter::operator()(_xmlTextReader* textReader) const {
  xmlFreeTextReader(textReader);
}

void XMLReader::XmlFreeDeleter::operator()(unsigned char* text) const { xmlFree(text); }

XMLReader::XMLReader(TextReaderHandle textReader, ParserBuilder* parserBuilder, bool currentSyntax)
    : reader(std::move(textReader)),
      builder(parserBuilder),
      newSyntax(currentSyntax),
      elementPath(1) {
  read();
}

// The id keys go before the text reader: members are destroyed in reverse order of declaration.
XMLReader::~XMLReader() = default;

int XMLReader::nodeType() const { return xmlTextReaderNodeType(reader.get()); }

bool XMLReader::atText() const { return nodeType() == kTextNode; }

const char* XMLReader::currentText() const {
  const xmlChar* value = xmlTextReaderConstValue(reader.get());
  return value == nullptr ? "" : reinterpret_cast<const char*>(value);
}

XMLReader::XmlString XMLReader::attribute(const char* name) const {
  return XmlString(xmlTextReaderGetAttribute(reader.get(), reinterpret_cast<const xmlChar*>(name)));
}

void XMLReader::read() {
  const int type = nodeType();
  if (type == kEndElementNode ||
      (type == kElementNode && xmlTextReaderIsEmptyElement(reader.get()) == 1)) {
    if (popTag() != getElement()) throw std::runtime_error("Invalid nesting in XML document");
  }
  // The walk never reads past the system element, so the end of the document is always unexpected;
  // so is an error of libxml2 it could not recover from.
  if (xmlTextReaderRead(reader.get()) != 1)
    throw std::runtime_error("Unexpected end of XML document");
  if (nodeType() == kElementNode) pushTag(getElement());
}

int32_t XMLReader::getElement() {
  const int32_t tag =
      xmlTagOf(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get())));
  if (tag < 0) throw std::runtime_error("Unknown tag in XML file");
  return tag;
}

bool XMLReader::begin(int32_t tag) {
  for (;;) {
    if (nodeType() == kElementNode) {
      if (getElement() != tag) return false;
      if (xmlTextReaderIsEmptyElement(reader.get()) != 1) return true;
    }
    read();
  }
}

bool XMLReader::atElement(int32_t tag) {
  while (nodeType() != kElementNode) read();
  return getElement() == tag;
}

void XMLReader::registerElement(const std::string& path) {
  positionSetPath(builder, path);
  positionAdvance(builder, 1);
}

void XMLReader::report(const std::string& message) {
  if (auto* formatted = dynamic_cast<AbstractBuilder*>(builder)) {
    formatted->handleErrorFormatted("%s", message.c_str());
  } else {
    builder->handleError(message);
  }
}

std::string XMLReader::readName(bool raw) {
  if (!atText()) return "";
  const std::string text = currentText();
  positionSetPath(builder, getPath(TAG_NONE));
  positionAdvance(builder, static_cast<uint32_t>(text.size()));
  std::string name = text;
  if (!raw) {
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    if (first == text.size()) {
      report("Identifier expected");
      return "";
    }
    size_t last = first;
    if (std::isalpha(static_cast<unsigned char>(text[first])) || text[first] == '_') {
      while (last < text.size() && isIdentifierChar(static_cast<unsigned char>(text[last]))) ++last;
    }
    if (last == first || !isBlank(text.substr(last))) {
      report("Invalid identifier");
      return "";
    }
    name = text.substr(first, last - first);
  }
  if (isKeyword(name, kNameKeywordMask)) {
    report("$Keywords_are_not_allowed_here");
    return "";
  }
  return name;
}

int32_t XMLReader::readNumber() {
  read();
  if (!atText()) return -1;
  const char* text = currentText();
  positionSetPath(builder, getPath(TAG_NONE));
  positionAdvance(builder, static_cast<uint32_t>(std::strlen(text)));
  const long value = std::strtol(text, nullptr, 10);
  // Out-of-range numbers saturate like strtol does, at the bounds of the 32-bit result.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::string XMLReader::readOptionalName(int32_t tag, bool raw) {
  if (!begin(tag)) return "";
  read();
  return readName(raw);
}

std::string XMLReader::lookupReference(const unsigned char* id) const {
  if (id == nullptr) throw std::runtime_error("Missing reference");
  auto it = ids.find(id);
  if (it == ids.end()) throw std::runtime_error("Missing reference");
  return it->second;
}

void XMLReader::storeId(XmlString id, const std::string& name) {
  // An element without id cannot be referred to; it is read without an entry.
  if (!id) return;
  auto it = ids.find(id.get());
  if (it != ids.end()) {
    it->second = name;
  } else {
    ids.emplace(std::move(id), name);
  }
}

std::string XMLReader::idText(const XmlString& id) const {
  return id ? std::string(reinterpret_cast<const char*>(id.get())) : std::string();
}

std::string XMLReader::readReference(int32_t tag, const char* missing) {
  if (!atElement(tag)) throw std::runtime_error(missing);
  const std::string name =
      lookupReference(attribute(tag == TAG_ANCHOR ? "instanceid" : "ref").get());
  read();
  return name;
}

int XMLReader::parseText(const char* text, int32_t part) {
  return parseSystemText(text, builder, newSyntax, part, getPath(TAG_NONE));
}

void XMLReader::parseElementText(int32_t part) {
  read();
  if (atText()) parseText(currentText(), part);
}

void XMLReader::parseElementTextOrEmpty(int32_t tag, int32_t part) {
  // Taken before entering: an empty element is left at once, and the reader may then stand on the
  // next sibling, whose path the empty text must not be registered under.
  const std::string path = getPath(tag);
  read();
  parseSystemText(atText() ? currentText() : "", builder, newSyntax, part, path);
}

void XMLReader::readDocument() {
  const bool nta = begin(TAG_NTA);
  if (!nta && !begin(TAG_PROJECT)) throw std::runtime_error("Missing nta or project element");
  rootIsNta = nta;
  read();

  if (begin(TAG_DECLARATION)) parseElementText(PART_DECLARATION);
  while (readTemplate()) {
  }
  while (readLsc()) {
  }
  if (atElement(TAG_INSTANTIATION)) parseElementTextOrEmpty(TAG_INSTANTIATION, PART_INST);
  if (atElement(TAG_SYSTEM)) {
    parseElementTextOrEmpty(TAG_SYSTEM, PART_SYSTEM);
  } else {
    registerElement(rootIsNta ? "/nta" : "/project");
    report("$Missing_system_tag");
  }
  builder->done();
}

}  // namespace QELT
