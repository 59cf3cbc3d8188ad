#pragma once
// The keyword table of the model and query languages: each word with its token and the syntaxes it
// belongs to (SyntaxMask bits). The scanner returns a word as a keyword when its mask shares a bit
// with the syntax being read and does not carry SYNTAX_NEVER_KEYWORD; otherwise the word is a name.
//
//   const QELT::Keyword* k = QELT::findKeyword("forall", 6);   // mask SYNTAX_NEW | SYNTAX_PROPERTY
//   QELT::isKeyword("deadlock", QELT::SYNTAX_OLD | QELT::SYNTAX_PROPERTY);  // true

#include <cstddef>
#include <cstdint>

namespace QELT {

struct Keyword {
  const char* word;
  int token;
  int32_t syntax;
};

// Exact, case-sensitive lookup; null when the word is not in the table.
const Keyword* findKeyword(const char* word, size_t length);

}  // namespace QELT
