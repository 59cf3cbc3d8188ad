// The document walk, the element path, the entry points and documents the reader must refuse
// without harm.
#include "language/parser/xml_reader.h"

#include <gtest/gtest.h>
#include <libxml/xmlerror.h>

#include <set>
#include <string>

#include "language/parser/xml_reader_test_support.h"

namespace {

// libxml2 reports the faults of the malformed documents below on standard error; they are libxml2's
// and not what these tests check, so they are kept out of the test output.
void ignoreLibxmlMessage(void*, const char*, ...) {}

// Registered as a global test environment, so the silent handler is in place before the first test
// runs and stays until the last one has finished.
class QuietLibxml : public ::testing::Environment {
 public:
  void SetUp() override { xmlSetGenericErrorFunc(nullptr, ignoreLibxmlMessage); }
  // A null handler puts libxml2's own default back, which prints to standard error again.
  void TearDown() override { xmlSetGenericErrorFunc(nullptr, nullptr); }
};

// The initializer runs before main, early enough for the environment to take part in the run.
// GoogleTest takes ownership of the object, so it must not be deleted here; the pointer exists
// only to give the registration call a place at namespace scope.
const ::testing::Environment* const kQuietLibxml =
    ::testing::AddGlobalTestEnvironment(new QuietLibxml);

using QELT::PART_DECLARATION;
using QELT::PART_INST;
using QELT::PART_SYSTEM;

// Pins the element table in both directions of use: element name to tag, and tag to path step. The
// two spellings may differ: lsc gives the step "/lscTemplate[" and yloccoord gives "/ylocoord[".
TEST(XmlReader, ElementTableAndPathSteps) {
  struct Case {
    const char* name;
    int32_t tag;
    const char* step;
    bool indexed;
  };
  const Case cases[] = {
      {"nta", QELT::TAG_NTA, "/nta", false},
      {"template", QELT::TAG_TEMPLATE, "/template[", true},
      {"label", QELT::TAG_LABEL, "/label[", true},
      {"project", QELT::TAG_PROJECT, "/project", false},
      {"lsc", QELT::TAG_LSC, "/lscTemplate[", true},
      {"yloccoord", QELT::TAG_YLOCCOORD, "/ylocoord[", true},
      {"temperature", QELT::TAG_TEMPERATURE, "/temperature[", true},
      {"sbml", QELT::TAG_SBML, "/sbml[", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QELT::xmlTagOf(c.name), c.tag);
    // Starts as the opposite of the expected value, so a lookup that leaves its output parameter
    // untouched fails the comparison below.
    bool indexed = !c.indexed;
    EXPECT_STREQ(QELT::xmlPathStep(c.tag, indexed), c.step);
    EXPECT_EQ(indexed, c.indexed);
  }
  bool indexed = true;
  // TAG_NONE is 18; together with 23 it is a number that names no element, and both must give
  // nullptr rather than a step.
  EXPECT_EQ(QELT::xmlPathStep(QELT::TAG_NONE, indexed), nullptr);
  EXPECT_EQ(QELT::xmlPathStep(23, indexed), nullptr);
  // The lookup is exact: another letter case, the path spellings of lsc and yloccoord, and "nt" as
  // a mere prefix of nta are all unknown.
  for (const char* unknown : {"queries", "Template", "lscTemplate", "ylocoord", "", "nt"}) {
    EXPECT_EQ(QELT::xmlTagOf(unknown), -1) << unknown;
  }
}

TEST(XmlReader, DeclarationAndSystemUnderEitherRoot) {
  for (const std::string root : {"nta", "project"}) {
    SCOPED_TRACE(root);
    // The line breaks and indentation matter: reading from a buffer does not drop blank nodes, so
    // the walk has to step over them between the elements.
    const XmlReading r = readXml("<?xml version='1.0'?>\n<" + root +
                                 ">\n  <declaration>int x;\nclock y;</declaration>\n"
                                 "  <system>system P;</system>\n</" +
                                 root + ">");
    ASSERT_EQ(r.fault, "");
    // The result starts at -2 and is assigned only when the entry point returns, so 0 shows that
    // the walk came to its normal end.
    EXPECT_EQ(r.result, 0);
    // The expected calls come from parsing the same texts without any XML. The test therefore
    // holds when the grammar's calls change and checks only what the reader adds: the order of the
    // parts and the final done().
    EXPECT_EQ(r.builder.trace(), joinTrace({grammarTrace("int x;\nclock y;", PART_DECLARATION),
                                            grammarTrace("system P;", PART_SYSTEM), "done()"}));
    EXPECT_EQ(pathOf(r.builder, "typeInt(0)"), "/" + root + "/declaration");
    EXPECT_EQ(pathOf(r.builder, "process(P)"), "/" + root + "/system");
  }
}

TEST(XmlReader, OptionalElementsOfTheRoot) {
  struct Case {
    const char* name;
    const char* body;
    std::string trace;
    const char* registered;  // a path that must have been registered as a text, or ""
  };
  // The declaration is entered with begin, which crosses an empty element, so nothing is parsed
  // for it. Instantiation and system are found with atElement, which stops on empty elements too,
  // so there the empty text is parsed under the element's path. The last case passes because the
  // walk stops inside the system element; reaching the unknown names behind it would throw.
  const Case cases[] = {
      {"empty declaration element", "<declaration/><system>system P;</system>",
       joinTrace({grammarTrace("system P;", PART_SYSTEM), "done()"}), ""},
      {"declaration without text", "<declaration></declaration><system>system P;</system>",
       joinTrace({grammarTrace("system P;", PART_SYSTEM), "done()"}), ""},
      {"empty instantiation parses the empty text", "<instantiation/><system>system P;</system>",
       joinTrace({grammarTrace("", PART_INST), grammarTrace("system P;", PART_SYSTEM), "done()"}),
       "/nta/instantiation"},
      {"empty system parses the empty text", "<system></system>",
       joinTrace({grammarTrace("", PART_SYSTEM), "done()"}), "/nta/system"},
      {"elements after the system are never read",
       "<system>system P;</system><queries><query/></queries><unknown/>",
       joinTrace({grammarTrace("system P;", PART_SYSTEM), "done()"}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XmlReading r = readXml(std::string("<nta>") + c.body + "</nta>");
    ASSERT_EQ(r.fault, "");
    EXPECT_EQ(r.builder.trace(), c.trace);
    if (*c.registered != '\0') {
      bool found = false;
      // The recorded lines are searched directly because pathOf needs a call to start from, and an
      // empty text may produce none.
      for (const RecordedLine& line : r.builder.lines) found = found || line.path == c.registered;
      EXPECT_TRUE(found);
    }
  }
}

TEST(XmlReader, MissingSystemIsReportedAtTheRootAndTheWalkEnds) {
  const XmlReading r = readXmlFile("fault_missing_system.xml");
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(structure(r.builder), "error($Missing_system_tag) done()");
  ASSERT_EQ(r.builder.errors.size(), 1u);
  const RecordingBuilder& b = r.builder;
  // The root is registered as a text of its own just before the report, one character long, which
  // is why the error maps to "/nta" and spans exactly one position.
  EXPECT_EQ(lineAt(b, b.errors[0].position.start).path, "/nta");
  EXPECT_EQ(b.errors[0].position.end - b.errors[0].position.start, 1);

  // The imports element is known but no step of the walk takes it, so the reader stays on it and
  // finds that it is not the system element. Without any child element the search would run off
  // the end of the document and throw instead of reporting.
  const XmlReading project = readXml("<project><imports/></project>");
  ASSERT_EQ(project.fault, "");
  EXPECT_EQ(lineAt(project.builder, project.builder.errors[0].position.start).path, "/project");
}

TEST(XmlReader, StructureFaultsOfTheDocument) {
  struct Case {
    const char* name;
    const char* file;  // a test document, or nullptr to read `document`
    std::string document;
    const char* fault;
  };
  // The faults arise at different depths. The unknown root and the documents without an element
  // already fail in the constructor, whose first read pushes the root's tag. The empty root is
  // crossed by begin, which then runs into the end. After the instantiation, the search for the
  // system element does the same.
  const Case cases[] = {
      {"unknown element before the system", "fault_unknown_element.xml", "",
       "Unknown tag in XML file"},
      {"root of another kind", "fault_missing_root.xml", "", "Missing nta or project element"},
      {"truncated inside a template", "fault_truncated.xml", "", "Unexpected end of XML document"},
      {"nothing after the instantiation", nullptr,
       "<nta><instantiation>P = Q();</instantiation></nta>", "Unexpected end of XML document"},
      {"empty root", nullptr, "<nta/>", "Unexpected end of XML document"},
      {"unknown root", nullptr, "<model><system>system P;</system></model>",
       "Unknown tag in XML file"},
      {"namespace prefixes do not make a name known", nullptr,
       "<u:nta xmlns:u='urn:x'><u:declare/></u:nta>", "Unknown tag in XML file"},
      {"only a prolog", nullptr, "<?xml version='1.0'?>", "Unexpected end of XML document"},
      {"empty text", nullptr, "", "Unexpected end of XML document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XmlReading r = c.file != nullptr ? readXmlFile(c.file) : readXml(c.document);
    EXPECT_EQ(r.fault, c.fault);
  }
}

// Tags are looked up by local name and paths are built from tags, so the prefix appears in
// neither.
TEST(XmlReader, NamespacePrefixesAreIgnored) {
  const XmlReading r = readXml(
      "<u:nta xmlns:u='urn:x'><u:declaration>int x;</u:declaration><u:system>system "
      "P;</u:system></u:nta>");
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(pathOf(r.builder, "process(P)"), "/nta/system");
}

// In each case the entry point returns before an XMLReader exists, hence the builder must not have
// received a single call, not even done().
TEST(XmlReader, EntryPointsRefuseWhatLibxmlCannotOpen) {
  RecordingBuilder builder;
  EXPECT_EQ(QELT::readXMLFile(testdataPath("no_such_file.xml").c_str(), &builder, true), -1);
  EXPECT_EQ(QELT::readXMLBuffer(nullptr, &builder, true), -1);
  EXPECT_EQ(QELT::readXMLFile(nullptr, &builder, true), -1);
  EXPECT_TRUE(builder.calls.empty());
}

// The two entry points use different parser options: only the file one drops blank nodes. Equal
// traces show that blanks between elements have no influence on the model.
TEST(XmlReader, FileAndBufferReadTheSameModel) {
  std::string text;
  {
    FILE* file = std::fopen(testdataPath("network.xml").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    std::fclose(file);
  }
  const XmlReading fromBuffer = readXml(text);
  const XmlReading fromFile = readXmlFile("network.xml");
  ASSERT_EQ(fromBuffer.fault, "");
  ASSERT_EQ(fromFile.fault, "");
  EXPECT_EQ(fromBuffer.builder.trace(), fromFile.builder.trace());
}

// Every prefix of a valid model either fails with a structure fault or, once the system element is
// complete, reads to the end; nothing else may happen (run under the sanitizers too).
TEST(XmlReader, EveryTruncationFailsCleanly) {
  std::string text;
  {
    FILE* file = std::fopen(testdataPath("scenario.xml").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    std::fclose(file);
  }
  // The complete list of accepted messages. A new structure fault in the reader has to be added
  // here if a cut through the scenario document can trigger it.
  const std::set<std::string> faults = {"Unexpected end of XML document",
                                        "Unknown tag in XML file",
                                        "Missing nta or project element",
                                        "Missing LSC location",
                                        "Missing reference",
                                        "Missing anchor element",
                                        "Missing temperature",
                                        "Missing source element",
                                        "Missing target element",
                                        "Invalid nesting in XML document"};
  // Offset of the "<" of the closing tag, so a prefix of exactly this length ends with the full
  // system text. Any shorter prefix that read through would pass off a cut model as a whole one.
  const size_t complete = text.find("</system>");
  ASSERT_NE(complete, std::string::npos);
  for (size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    const XmlReading r = readXml(text.substr(0, length));
    if (r.fault.empty()) {
      EXPECT_EQ(r.result, 0);
      EXPECT_GE(length, complete);
      ASSERT_FALSE(r.builder.calls.empty());
      EXPECT_EQ(r.builder.calls.back(), "done()");
    } else {
      EXPECT_EQ(faults.count(r.fault), 1u) << r.fault;
    }
  }
}

// Recovery is switched on in libxml2, so it decides which of these documents it can repair. The
// test accepts either outcome and only demands that a reading without a fault has ended with
// done().
TEST(XmlReader, MalformedDocumentsGiveAFaultOrARecordedModel) {
  const char* const documents[] = {
      "<nta><declaration>int x;</declaratio></nta>",
      "<nta><declaration>int x;</nta>",
      "<nta><template><name>P</name></nta><system>system P;</system>",
      "<nta><template><name>P</name><location id='a'><name>a</name></template><system/></nta>",
      "<nta><declaration a=b>int x;</declaration><system>system P;</system></nta>",
      "<nta><declaration>\xff\xfe int x;</declaration><system>system P;</system></nta>",
      "<nta><<<>>></nta>",
      "<nta>&undefined;<system>system P;</system></nta>",
      "<nta><system>system P;</system></nta></nta></nta>",
      "<nta><declaration><![CDATA[int x = 1 < 2;]]></declaration><system>system P;</system></nta>",
      "<!DOCTYPE nta [<!ENTITY e 'int x;'>]><nta><declaration>&e;</declaration><system/></nta>",
      "\x00",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    const XmlReading r = readXml(document);
    if (r.fault.empty()) {
      EXPECT_EQ(r.builder.calls.back(), "done()");
    }
  }
}

// The reader parses only text nodes. XML_PARSE_NOCDATA makes libxml2 deliver CDATA as such;
// without it the declaration would be passed over silently.
TEST(XmlReader, CdataIsReadAsText) {
  const XmlReading r = readXml(
      "<nta><declaration><![CDATA[int x = 1 < 2;]]></declaration><system>system P;</system></nta>");
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(r.builder.trace(), joinTrace({grammarTrace("int x = 1 < 2;", PART_DECLARATION),
                                          grammarTrace("system P;", PART_SYSTEM), "done()"}));
}

// Large attributes reach the id map whole, and texts beyond libxml2's default limit of ten million
// bytes are accepted. (libxml2 itself slows down sharply on attributes beyond that limit, so the
// attribute stays below it.)
TEST(XmlReader, HugeAttributesAndTexts) {
  const std::string id(4 * 1000 * 1000, 'q');
  const XmlReading r =
      readXml("<nta><template><name>P</name><location id='" + id + "'/><init ref='" + id +
              "'/></template><system>system P;</system></nta>");
  ASSERT_EQ(r.fault, "");
  // The location has no name, so its state is named "_" followed by the id. The init element must
  // arrive at the same name through its reference, which needs all four million characters to
  // survive on both sides.
  EXPECT_EQ(r.builder.calls[1], "procState(_" + id + ",0,0)");
  EXPECT_EQ(r.builder.calls[2], "procStateInit(_" + id + ")");

  // The bulk is blanks inside a comment of the model language, which the grammar skips, so the
  // expected calls are those of "int x;" alone.
  std::string comment = "<nta><declaration>int x; /*" + std::string(12 * 1000 * 1000, ' ') +
                        "*/</declaration><system>system P;</system></nta>";
  const XmlReading text = readXml(comment);
  ASSERT_EQ(text.fault, "");
  EXPECT_EQ(text.builder.trace(), joinTrace({grammarTrace("int x;", PART_DECLARATION),
                                             grammarTrace("system P;", PART_SYSTEM), "done()"}));
}

// Nested templates are outside the format; the reader walks them without recursion and ends
// cleanly.
TEST(XmlReader, DeepNestingEndsCleanly) {
  std::string document = "<nta>";
  for (int i = 0; i < 300; ++i) document += "<template>";
  document += "<system>system P;</system>";
  for (int i = 0; i < 300; ++i) document += "</template>";
  document += "</nta>";
  const XmlReading r = readXml(document);
  // A structure fault is an accepted ending as well; what must not happen is a crash or a normal
  // return without done().
  if (r.fault.empty()) {
    EXPECT_EQ(r.builder.calls.back(), "done()");
  }
}

}  // namespace
