#pragma once
// The messages the grammar reports for syntax errors, in message-key form: the parser generator's
// English texts are replaced by keys and the token names filled in.
//
//   buildSyntaxErrorMessage("T_ID", {"';'", "','"})
//     == "$syntax_error: $unexpected T_ID, $expecting ';' $or ','"

#include <string>
#include <vector>

namespace QELT {

// The key of a message of the parser generator ("syntax error" -> "$syntax_error"); other texts are
// returned unchanged.
std::string translateParserMessage(const std::string& text);

// The syntax-error message for an unexpected token (null when no lookahead was read) and at most
// four expected tokens, in message-key form.
std::string buildSyntaxErrorMessage(const char* unexpected,
                                    const std::vector<const char*>& expected);

}  // namespace QELT
