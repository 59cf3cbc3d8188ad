/*
 * Builds syntax-error messages in two steps: an English format still holding its %s markers is
 * exchanged for its key form by exact text match, and only then are the token names filled in. The
 * order matters, because a text with names in it would match no table entry. The formats chosen by
 * token count must therefore be spelled exactly as in the table, or they come out in English.
 */
#include "language/parser/syntax_error.h"

#include <cstring>
#include <utility>

namespace QELT {

namespace {

// English texts of the parser generator and their message keys.
const std::pair<const char*, const char*> kParserMessages[] = {
    {"syntax error", "$syntax_error"},
    {"memory exhausted", "$memory_exhausted"},
    {"syntax error, unexpected %s", "$syntax_error: $unexpected %s"},
    {"syntax error: cannot back up", "$syntax_error: $cannot_back_up"},
    {"syntax error, unexpected %s, expecting %s", "$syntax_error: $unexpected %s, $expecting %s"},
    {"syntax error, unexpected %s, expecting %s or %s",
     "$syntax_error: $unexpected %s, $expecting %s $or %s"},
    {"syntax error, unexpected %s, expecting %s or %s or %s",
     "$syntax_error: $unexpected %s, $expecting %s $or %s $or %s"},
    {"syntax error, unexpected %s, expecting %s or %s or %s or %s",
     "$syntax_error: $unexpected %s, $expecting %s $or %s $or %s $or %s"},
};

// The English format for one unexpected token and `expected` expected ones (0 to 4).
const char* englishFormat(size_t expected) {
  // The index is the number of expected tokens, so the order of the entries matters.
  static const char* const formats[] = {
      "syntax error, unexpected %s",
      "syntax error, unexpected %s, expecting %s",
      "syntax error, unexpected %s, expecting %s or %s",
      "syntax error, unexpected %s, expecting %s or %s or %s",
      "syntax error, unexpected %s, expecting %s or %s or %s or %s",
  };
  // There is no entry beyond 4; buildSyntaxErrorMessage keeps within that by dropping longer
  // lists.
  return formats[expected];
}

// Replaces each "%s" of the format in turn by the next name; the names are used verbatim.
std::string fill(const std::string& format, const std::vector<const char*>& names) {
  std::string result;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // Inserted names are not scanned again, and a marker left without a name is copied as it
    // stands.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < names.size()) {
      result += names[next++];
      ++i;
    } else {
      result += format[i];
    }
  }
  return result;
}

}  // namespace

std::string translateParserMessage(const std::string& text) {
  for (const auto& [english, key] : kParserMessages) {
    if (text == english) return key;
  }
  return text;
}

std::string buildSyntaxErrorMessage(const char* unexpected,
                                    const std::vector<const char*>& expected) {
  if (unexpected == nullptr) return translateParserMessage("syntax error");
  std::vector<const char*> names{unexpected};
  // With five or more expected tokens none is named: only the unexpected one remains, so the index
  // is 0 and the message has no $expecting part.
  if (expected.size() <= 4) names.insert(names.end(), expected.begin(), expected.end());
  return fill(translateParserMessage(englishFormat(names.size() - 1)), names);
}

}  // namespace QELT
