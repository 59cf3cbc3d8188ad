#pragma once
// The library entry points that parse and check in one call: a whole model as text (current or old
// syntax, from a string or an open stream), a whole model as an XML document (from a string or a
// file), and a single expression over a parsed model's global declarations.
//
// Each entry builds with a builder of its own, then runs the type checker only when building left
// no error: a model with a syntax error, an undeclared name or any other building error never
// reaches the checker, so its error list holds the building errors alone. Problems of the model are
// records in the system's error and warning lists; nothing is thrown for them.
//
//   QELT::TimedAutomataSystem system;
//   QELT::parseXMLBuffer(document.c_str(), &system, true);
//   if (system.hasErrors()) ...   // the result only says whether reading started
//   QELT::expression_t e = QELT::parseExpression("n + 1", &system, true);
//
// The parser state is process-wide: these entries must not run while another parse runs. Exceptions
// of the reader (structure faults of a document, std::runtime_error) and fatal scanner conditions
// leave the entries; the system then keeps what was built so far.

#include <cstdio>

#include "language/expression.h"
#include "language/system.h"

namespace QELT {

// Parses `text` as one expression whose names are looked up in the system's global declarations
// and, when the system has no errors afterwards, types it. Returns the last expression the parser
// built: after a syntax error (recorded in the system) that may be a part of the text, left
// unchecked, or an empty expression when nothing was built.
expression_t parseExpression(const char* text, TimedAutomataSystem* system, bool newSyntax);

// A whole model in the textual syntax (current when newSyntax is set, else the old one), held in a
// string, respectively read from an open stream up to its end (the stream is not closed). True when
// the system has no errors afterwards, building and type errors alike; warnings do not count.
bool parseXTABuffer(const char* text, TimedAutomataSystem* system, bool newSyntax);
bool parseXTAFile(FILE* stream, TimedAutomataSystem* system, bool newSyntax);

// A model document held in a string, respectively in the named file. Returns the reader's result:
// 0 when the document was read, -1 when reading could not start (nothing was built, no record
// added). Errors of the model are not reflected in the result; read the system's error list.
int parseXMLBuffer(const char* document, TimedAutomataSystem* system, bool newSyntax);
int parseXMLFile(const char* path, TimedAutomataSystem* system, bool newSyntax);

}  // namespace QELT
