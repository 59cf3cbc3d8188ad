/* The scanner of the model and query languages. One scanner serves all three syntaxes; the SyntaxMask
 * set by the driver decides which words are keywords, whether line ends are tokens (queries only) and
 * whether the old operator forms "=<" and "=>" are accepted. Every piece of input, layout included,
 * advances the position tracking and tells the builder its range; diagnostics go through the error
 * hook and scanning goes on. Fatal conditions of the input buffers throw QELT::TypeException.
 */

%option prefix="qelt_"
%option noyywrap nounput noinput nodefault never-interactive 8bit
%option warn

%{
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "language/exceptions.h"
#include "language/parser/grammar.hpp"
#include "language/parser/keywords.h"
#include "language/parser/parser.h"
#include "language/parser/parser_state.h"

#define YY_FATAL_ERROR(message) fatalScannerError(message)
#define YY_USER_ACTION scannerStep(yyleng);

namespace {

constexpr size_t kMaxNameLength = 4000;

// Fatal conditions of the scanner's buffers leave the parse as exceptions. The messages name the
// buffer functions by their exported names.
[[noreturn]] void fatalScannerError(const char* message) {
  std::string text = message;
  static const char* const exported[][2] = {
      {"yyensure_buffer_stack", "qelt_ensure_buffer_stack"},
      {"yy_create_buffer", "qelt__create_buffer"},
      {"yy_scan_buffer", "qelt__scan_buffer"},
      {"yy_scan_bytes", "qelt__scan_bytes"},
  };
  for (const auto& [internal, name] : exported) {
    size_t at = text.find(internal);
    if (at != std::string::npos) text.replace(at, std::strlen(internal), name);
  }
  throw QELT::TypeException(text);
}

// The position step every rule does first: the piece's range becomes the token range, the builder is
// told, and the position and offset advance.
void scannerStep(size_t length) {
  QELT::ParserState& state = QELT::parserState();
  state.tokenStart = state.tracker.position;
  state.tokenEnd = state.tracker.position + static_cast<int32_t>(length);
  qelt_lloc.start = state.tokenStart;
  qelt_lloc.end = state.tokenEnd;
  QELT::positionAdvance(state.builder, static_cast<uint32_t>(length));
}

void newLines(size_t count) { QELT::positionNewLines(QELT::parserState().builder, static_cast<uint32_t>(count)); }

bool readingQueries() { return (QELT::parserState().syntax & QELT::SYNTAX_PROPERTY) != 0; }
bool readingOldSyntax() { return (QELT::parserState().syntax & QELT::SYNTAX_OLD) != 0; }

int unknownSymbol() {
  QELT::reportScanError("$Unknown_symbol");
  return T_ERROR;
}

int scanName(const char* text, size_t length) {
  QELT::ParserState& state = QELT::parserState();
  if (const QELT::Keyword* keyword = QELT::findKeyword(text, length)) {
    if ((keyword->syntax & QELT::SYNTAX_NEVER_KEYWORD) == 0 && (keyword->syntax & state.syntax) != 0) {
      return keyword->token == T_CONST && readingOldSyntax() ? T_OLDCONST : keyword->token;
    }
  }
  if (length > kMaxNameLength) QELT::reportScanError("$Identifier_is_too_long._Limit_length_is_4000.");
  bool isTypeName = state.builder->isType(text);
  qelt_lval.string = state.names.emplace(text, std::min(length, kMaxNameLength)).first->c_str();
  return isTypeName ? T_TYPENAME : T_ID;
}

// Leading zeros are dropped; the digits must print back unchanged as a signed 32-bit value.
int scanNatural(const char* text, size_t length) {
  size_t first = 0;
  while (first < length && text[first] == '0') ++first;
  std::string digits(text + first, length - first);
  if (digits.empty()) {
    qelt_lval.number = 0;
    return T_NAT;
  }
  if (digits == "2147483648") return T_POS_NEG_MAX;
  uint32_t low = 0;
  for (char c : digits) low = low * 10u + static_cast<uint32_t>(c - '0');
  int32_t value = static_cast<int32_t>(low);
  if (std::to_string(value) != digits) {
    QELT::reportScanError("$Overflow");
    return T_ERROR;
  }
  qelt_lval.number = value;
  return T_NAT;
}

// Whether a floating literal (digits, an optional point and digits, an optional exponent) writes a
// number of at least 1: the order of its first non-zero digit plus its exponent is not negative.
// An exponent too long to hold is cut to a bound far past any order its mantissa can have, so the
// sum keeps its side of 0.
bool writesAtLeastOne(std::string_view text) {
  constexpr int64_t kExponentBound = int64_t{1} << 48;
  const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
  const size_t firstDigit = mantissa.find_first_not_of("0.");
  if (firstDigit == std::string_view::npos) return false;
  const auto wholeDigits = static_cast<int64_t>(std::min(mantissa.find('.'), mantissa.size()));
  const auto at = static_cast<int64_t>(firstDigit);
  int64_t order = at < wholeDigits ? wholeDigits - at - 1 : wholeDigits - at;
  if (mantissa.size() < text.size()) {
    std::string_view exponent = text.substr(mantissa.size() + 1);
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '-' || exponent.front() == '+') exponent.remove_prefix(1);
    int64_t magnitude = 0;
    for (char c : exponent) magnitude = std::min(magnitude * 10 + (c - '0'), kExponentBound);
    order += negative ? -magnitude : magnitude;
  }
  return order >= 0;
}

// The decimal conversion to double. A text past the double range converts to +inf above it and to
// 0 below it; from_chars reports such a text without a value, and a number of at least 1 that is
// out of range can only lie above it.
int scanFloating(const char* text, size_t length) {
  double value = 0;
  if (std::from_chars(text, text + length, value).ec == std::errc::result_out_of_range) {
    value = writesAtLeastOne(std::string_view(text, length)) ? HUGE_VAL : 0.0;
  }
  qelt_lval.floating = value;
  return T_FLOATING;
}

int takePendingStartToken() {
  QELT::ParserState& state = QELT::parserState();
  int token = state.pendingStartToken;
  state.pendingStartToken = 0;
  if (token != 0) {
    qelt_lloc.start = state.tracker.position;
    qelt_lloc.end = state.tracker.position;
  }
  return token;
}

}  // namespace
%}

%x COMMENT

NAME      [a-zA-Z_][a-zA-Z0-9_#$]*
DIGITS    [0-9]+
EXPONENT  [eE][+-]?[0-9]+

%%

%{
  if (int startToken = takePendingStartToken()) return startToken;
%}

\\[ \t]*\n          { newLines(1); }
"//"[^\n\0]*        { }
[ \t]+              { }
"/*"                { BEGIN(COMMENT); }
\n+                 { newLines(yyleng); if (readingQueries()) return '\n'; }
(\r\n)+             { newLines(yyleng / 2); if (readingQueries()) return '\n'; }

[.,;:{}\[\]()?']    { return yytext[0]; }
"!"                 { return T_EXCLAM; }
"\\"                { return '\\'; }
"->"                { return T_ARROW; }
"-u->"              { return T_UNCONTROL_ARROW; }
"="|":="            { return T_ASSIGNMENT; }
"+="                { return T_ASSPLUS; }
"-="                { return T_ASSMINUS; }
"*="                { return T_ASSMULT; }
"/="                { return T_ASSDIV; }
"%="                { return T_ASSMOD; }
"|="                { return T_ASSOR; }
"&="                { return T_ASSAND; }
"^="                { return T_ASSXOR; }
"<<="               { return T_ASSLSHIFT; }
">>="               { return T_ASSRSHIFT; }
"<?"                { return T_MIN; }
">?"                { return T_MAX; }
"+"                 { return T_PLUS; }
"-"                 { return T_MINUS; }
"*"                 { return T_MULT; }
"/"                 { return T_DIV; }
"%"                 { return T_MOD; }
"|"                 { return T_OR; }
"&"                 { return '&'; }
"^"                 { return T_XOR; }
"<<"                { return T_LSHIFT; }
">>"                { return T_RSHIFT; }
"||"                { return T_BOOL_OR; }
"&&"                { return T_BOOL_AND; }
"/\\"               { return T_MITL_AND; }
"\\/"               { return T_MITL_OR; }
"<="                { return T_LEQ; }
">="                { return T_GEQ; }
"=<"                { return readingOldSyntax() ? T_LEQ : unknownSymbol(); }
"=>"                { return readingOldSyntax() ? T_GEQ : unknownSymbol(); }
"<"                 { return T_LT; }
">"                 { return T_GT; }
"=="                { return T_EQ; }
"!="                { return T_NEQ; }
"++"                { return T_INCREMENT; }
"--"                { return T_DECREMENT; }
"A"                 { return 'A'; }
"U"                 { return 'U'; }
"R"                 { return 'R'; }
"W"                 { return 'W'; }
"E"                 { return 'E'; }
"A<>"               { return T_AF; }
"A[]"               { return T_AG; }
"E<>"               { return T_EF; }
"E[]"               { return T_EG; }
"-->"               { return T_LEADSTO; }
"A[]+"              { return T_AG_PLUS; }
"E<>+"              { return T_EF_PLUS; }
"A[]*"              { return T_AG_MULT; }
"E<>*"              { return T_EF_MULT; }
"[]"                { return T_BOX; }
"<>"                { return T_DIAMOND; }
"#"                 { return T_HASH; }
{NAME}              { return scanName(yytext, yyleng); }
{DIGITS}            { return scanNatural(yytext, yyleng); }
{DIGITS}"."{DIGITS}{EXPONENT}?|{DIGITS}{EXPONENT}  { return scanFloating(yytext, yyleng); }
.|\0                { return unknownSymbol(); }

<COMMENT>"*/"       { BEGIN(INITIAL); }
<COMMENT>\n         { newLines(1); }
<COMMENT>.|\0       { }
<COMMENT><<EOF>>    {
                      QELT::reportScanError("$Comment_not_closed");
                      BEGIN(INITIAL);
                      return 0;
                    }

%%

namespace QELT {

void scannerUseText(const char* text) {
  BEGIN(INITIAL);
  qelt__switch_to_buffer(qelt__scan_bytes(text, static_cast<int>(std::strlen(text))));
}

void scannerUseStream(FILE* stream) {
  BEGIN(INITIAL);
  qelt__switch_to_buffer(qelt__create_buffer(stream, YY_BUF_SIZE));
}

void scannerRelease() {
  if (YY_CURRENT_BUFFER) qelt__delete_buffer(YY_CURRENT_BUFFER);
}

}  // namespace QELT
