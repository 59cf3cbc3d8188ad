// The scanner through a token dump: every token's name as syntax-error messages show it, with the
// value of names and numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "language/parser/grammar.hpp"
#include "language/parser/keywords.h"
#include "language/parser/parser.h"
#include "language/parser/parser_state.h"
#include "language/parser/recording_builder.h"

// Runs the scanner without the grammar and checks the tokens, values, ranges and errors it yields.
// scan() puts a builder and a syntax into the shared parser state, calls qelt_lex() until it
// returns 0, and then lets go of the buffer and the builder. describe() turns each token into
// text, and dump() joins these and appends the errors, so that several tests are plain tables of
// input and expected dump. The syntax matters throughout, since the same text can give different
// tokens in the model and query languages.
int qelt_lex();

namespace {

// The two model masks are the same combinations that runSystemParser() sets, so the scanner is
// tested as the parser uses it.
constexpr int32_t kNew = QELT::SYNTAX_NEW | QELT::SYNTAX_MODEL;
constexpr int32_t kOld = QELT::SYNTAX_OLD | QELT::SYNTAX_MODEL;
constexpr int32_t kQuery = QELT::SYNTAX_PROPERTY;

struct Token {
  std::string text;
  QELT::position_t range;
};

// The token's name, with the value of names and numbers in parentheses.
std::string describe(int token) {
  // qelt_lval holds the value of the latest token, so this has to run before the next qelt_lex().
  // std::to_string writes six decimals, which makes a tiny number look like zero; exact values
  // have a test of their own.
  std::string value;
  if (token == T_ID || token == T_TYPENAME) value = qelt_lval.string;
  if (token == T_NAT) value = std::to_string(qelt_lval.number);
  if (token == T_FLOATING) value = std::to_string(qelt_lval.floating);
  std::string text = QELT::parserTokenName(token);
  if (!value.empty()) text.append("(").append(value).append(")");
  return text;
}

std::vector<Token> scan(const char* input, int32_t syntax, RecordingBuilder& builder) {
  QELT::ParserState& state = QELT::parserState();
  // The builder and the syntax must be in place before the first token, because the scanner asks
  // the builder about type names and chooses keywords by the syntax. No start token is set here,
  // so the first token comes from the text.
  state.builder = &builder;
  state.syntax = syntax;
  QELT::scannerUseText(input);
  QELT::positionSetPath(&builder, "");
  std::vector<Token> tokens;
  for (int token = qelt_lex(); token != 0; token = qelt_lex()) {
    tokens.push_back({describe(token), QELT::position_t(qelt_lloc.start, qelt_lloc.end)});
  }
  QELT::scannerRelease();
  // The builder belongs to the caller and ends with its scope, so the shared state must not keep
  // its address.
  state.builder = nullptr;
  return tokens;
}

std::string dump(const char* input, int32_t syntax = kNew) {
  RecordingBuilder builder;
  builder.typeNames = {"T"};
  std::string result;
  for (const Token& token : scan(input, syntax, builder)) {
    if (!result.empty()) result.append(" ");
    result.append(token.text);
  }
  // Errors follow all the tokens, so a dump shows how many there were and in what order, but not
  // which token each belongs to.
  for (const RecordedError& error : builder.errors) result.append(" !").append(error.message);
  return result;
}

TEST(Lexer, NumbersAndTheirLimits) {
  struct Case {
    const char* input;
    const char* tokens;
  };
  // A point or an "e" without digits after it does not make a floating literal: "1e" is the number
  // 1 and the name e. The limit goes by value, not by digit count, so leading zeros do not matter.
  // 2147483647 is the largest T_NAT, 2147483648 has a token of its own, and anything above is an
  // overflow. 4294967297 would wrap to 1 in 32 bits, so it shows that the check comes before any
  // such loss.
  const Case cases[] = {
      {"1.", "T_NAT(1) '.'"},
      {".5", "'.' T_NAT(5)"},
      {"1e5", "T_FLOATING(100000.000000)"},
      {"2.5E-1", "T_FLOATING(0.250000)"},
      {"1e400", "T_FLOATING(inf)"},
      {"1e-400", "T_FLOATING(0.000000)"},
      {"1e", "T_NAT(1) T_ID(e)"},
      {"1.e", "T_NAT(1) '.' T_ID(e)"},
      {"0x1F", "T_NAT(0) T_ID(x1F)"},
      {"007", "T_NAT(7)"},
      {"000", "T_NAT(0)"},
      {"2147483647", "T_NAT(2147483647)"},
      {"2147483648", "T_POS_NEG_MAX"},
      {"02147483648", "T_POS_NEG_MAX"},
      {"2147483649", "T_ERROR !$Overflow"},
      {"99999999999", "T_ERROR !$Overflow"},
      {"4294967297", "T_ERROR !$Overflow"},
      {"-5", "T_MINUS T_NAT(5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(dump(c.input), c.tokens);
  }
}

// Each literal holds what the C library's decimal conversion makes of its text, inside the range of
// a double and past either of its ends.
TEST(Lexer, FloatingLiteralsHoldTheDecimalConversionOfTheirText) {
  // The exponent alone does not decide whether a literal fits; digits and exponent count together.
  // "0.00000001e316" is 1e308 and finite, while "0.000000001e318" is 1e309 and becomes infinity.
  // "1.7976931348623157e308" is the largest double, and the same number ending in 9 rounds past
  // it. At the low end "2.4e-324" rounds to zero and "2.5e-324" to the smallest positive double.
  // Zero digits stay zero under any exponent.
  const char* const texts[] = {
      "1e400",
      "1e309",
      "1.8e308",
      "1.7976931348623157e308",
      "1.7976931348623159e308",
      "179769313486231590000e288",
      "0.00000001e316",
      "0.000000001e318",
      "1e-400",
      "4e-320",
      "2.4e-324",
      "2.5e-324",
      "100000e-330",
      "0.000e400",
      "0e99999999999999999999",
      "1e99999999999999999999",
      "1e-99999999999999999999",
      "1000000e-1000002",
      "12345678901234567890e290",
      "00012e-5",
      "0.5e0",
      "2.5E+1",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    RecordingBuilder builder;
    QELT::ParserState& state = QELT::parserState();
    state.builder = &builder;
    state.syntax = kNew;
    QELT::scannerUseText(text);
    QELT::positionSetPath(&builder, "");
    ASSERT_EQ(qelt_lex(), T_FLOATING);
    // Copied at once, because the next call, which must find the end of the text, may overwrite
    // qelt_lval.
    const double scanned = qelt_lval.floating;
    EXPECT_EQ(qelt_lex(), 0);
    QELT::scannerRelease();
    state.builder = nullptr;
    const double converted = std::strtod(text, nullptr);
    // Comparing the bytes demands the identical double and, unlike ==, also tells 0.0 from -0.0.
    EXPECT_EQ(std::memcmp(&scanned, &converted, sizeof(double)), 0) << scanned << " " << converted;
  }
}

TEST(Lexer, OperatorsThatShareAPrefixTakeTheLongestMatch) {
  struct Case {
    const char* input;
    int32_t syntax;
    const char* tokens;
  };
  // Where a longer match fails, the scanner falls back to shorter tokens: "-u->" is one token, but
  // "-u-" is a minus, the name u and a minus. "a-->b" must not become a decrement followed by ">".
  // "=<" and "=>" are comparisons in the old syntax only; in the new one "=<" is consumed whole as
  // a single error.
  const Case cases[] = {
      {"A", kQuery, "'A'"},
      {"Ax", kQuery, "T_ID(Ax)"},
      {"A<", kQuery, "'A' T_LT"},
      {"A[]x", kQuery, "T_AG T_ID(x)"},
      {"A[]* E<>* A[]+ E<>+", kQuery, "T_AG_MULT T_EF_MULT T_AG_PLUS T_EF_PLUS"},
      {"A<> E[] E<>", kQuery, "T_AF T_EG T_EF"},
      {"M", kQuery, "T_ID(M)"},
      {"U W R E", kNew, "'U' 'W' 'R' 'E'"},
      {"-u->", kNew, "T_UNCONTROL_ARROW"},
      {"-u-", kNew, "T_MINUS T_ID(u) T_MINUS"},
      {"a-->b", kQuery, "T_ID(a) T_LEADSTO T_ID(b)"},
      {"a->b", kNew, "T_ID(a) T_ARROW T_ID(b)"},
      {"a--", kNew, "T_ID(a) T_DECREMENT"},
      {"<<= >>= << >> <= >= < >", kNew,
       "T_ASSLSHIFT T_ASSRSHIFT T_LSHIFT T_RSHIFT T_LEQ T_GEQ T_LT T_GT"},
      {"<? >? <> []", kNew, "T_MIN T_MAX T_DIAMOND T_BOX"},
      {"= := == != !", kNew, "T_ASSIGNMENT T_ASSIGNMENT T_EQ T_NEQ T_EXCLAM"},
      {"+= -= *= /= %= |= &= ^=", kNew,
       "T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR"},
      {"& && | || ^", kNew, "'&' T_BOOL_AND T_OR T_BOOL_OR T_XOR"},
      {"/\\ \\/ \\", kQuery, "T_MITL_AND T_MITL_OR '\\\\'"},
      {"x' #", kNew, "T_ID(x) '\\'' T_HASH"},
      {"a =< b => c", kOld, "T_ID(a) T_LEQ T_ID(b) T_GEQ T_ID(c)"},
      {"a =< b", kNew, "T_ID(a) T_ERROR T_ID(b) !$Unknown_symbol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(dump(c.input, c.syntax), c.tokens);
  }
}

TEST(Lexer, NamesKeywordsAndStrangeCharacters) {
  struct Case {
    const char* input;
    int32_t syntax;
    const char* tokens;
  };
  // "#" and "$" may continue a name but not begin one. T is a type name only because dump()
  // registers it with the builder. "const" has one table entry, yet the old syntax yields
  // T_OLDCONST. "control" and "simulation" are in the table but read as names, while "switch" and
  // "break" are not in it at all. Unknown characters are reported byte by byte, so a two-byte
  // character gives two errors.
  const Case cases[] = {
      {"a#b$c", kNew, "T_ID(a#b$c)"},
      {"$a", kNew, "T_ERROR T_ID(a) !$Unknown_symbol"},
      {"#", kNew, "T_HASH"},
      {"T x", kNew, "T_TYPENAME(T) T_ID(x)"},
      {"const", kNew, "T_CONST"},
      {"const", kOld, "T_OLDCONST"},
      {"for", kNew, "T_FOR"},
      {"for", kOld, "T_ID(for)"},
      {"for", kQuery, "T_ID(for)"},
      {"Pmax sup", kQuery, "T_PMAX T_SUP"},
      {"Pmax sup", kNew, "T_ID(Pmax) T_ID(sup)"},
      {"control simulation switch break", kQuery,
       "T_ID(control) T_ID(simulation) T_ID(switch) T_ID(break)"},
      {"forall deadlock", kQuery, "T_FORALL T_DEADLOCK"},
      {"forall deadlock", kOld, "T_ID(forall) T_ID(deadlock)"},
      {"LABELS", kNew, "T_LABELS"},
      {"\"x\" @ ` ~", kNew,
       "T_ERROR T_ID(x) T_ERROR T_ERROR T_ERROR T_ERROR !$Unknown_symbol !$Unknown_symbol "
       "!$Unknown_symbol "
       "!$Unknown_symbol !$Unknown_symbol"},
      {"\xc3\xa9", kNew, "T_ERROR T_ERROR !$Unknown_symbol !$Unknown_symbol"},
      {"a\rb", kNew, "T_ID(a) T_ERROR T_ID(b) !$Unknown_symbol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(dump(c.input, c.syntax), c.tokens);
  }
}

TEST(Lexer, LayoutCommentsAndLineEnds) {
  struct Case {
    const char* input;
    int32_t syntax;
    const char* tokens;
  };
  // Line ends are tokens in the query syntax and plain layout in the model syntax. A backslash
  // before the line end suppresses the token, and so does a block comment around it, but a line
  // comment stops short of the line end and leaves it to be read. A lone carriage return, an error
  // elsewhere, is accepted inside a block comment.
  const Case cases[] = {
      {"a\n\n\r\nb", kQuery, "T_ID(a) '\\n' '\\n' T_ID(b)"},
      {"a\n\n\r\nb", kNew, "T_ID(a) T_ID(b)"},
      {"a \\\nb", kQuery, "T_ID(a) T_ID(b)"},
      {"a /* x\n y */ b", kQuery, "T_ID(a) T_ID(b)"},
      {"a // x */ y\nb", kQuery, "T_ID(a) '\\n' T_ID(b)"},
      {"a /* open", kNew, "T_ID(a) !$Comment_not_closed"},
      {"/* \r */ a", kNew, "T_ID(a)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(dump(c.input, c.syntax), c.tokens);
  }
}

TEST(Lexer, AnUnclosedCommentIsReportedAtTheLastPiece) {
  RecordingBuilder builder;
  std::vector<Token> tokens = scan("a /* xy", kNew, builder);
  ASSERT_EQ(builder.errors.size(), 1u);
  int32_t first = static_cast<int32_t>(builder.lines[0].position);
  // The range is that of the final "y" at offset 6, not of the comment's opening at offset 2.
  EXPECT_EQ(builder.errors[0].position, QELT::position_t(first + 6, first + 7));
}

TEST(Lexer, BlockCommentsCountTheirLines) {
  RecordingBuilder builder;
  scan("a /* 1\n2 */ b", kNew, builder);
  ASSERT_EQ(builder.lines.size(), 2u);
  EXPECT_EQ(builder.lines[1].line, 2u);
  // Offset 7 is the "2", the first character after the line end at offset 6, so a line entry marks
  // where its line begins.
  EXPECT_EQ(builder.lines[1].offset, 7u);
}

TEST(Lexer, TokensCarryTheirRangesAndSkippedLayoutAdvances) {
  RecordingBuilder builder;
  std::vector<Token> tokens = scan("ab  cd", kNew, builder);
  ASSERT_EQ(tokens.size(), 2u);
  int32_t p = static_cast<int32_t>(builder.lines[0].position);
  EXPECT_EQ(tokens[0].range, QELT::position_t(p, p + 2));
  // The two spaces yield no token but still move the position, so cd starts at p + 4 and not at p
  // + 2.
  EXPECT_EQ(tokens[1].range, QELT::position_t(p + 4, p + 6));
}

TEST(Lexer, OverlongNamesAreCutTo4000Characters) {
  // Records the length of the name the scanner asks about. Answering false keeps the token a T_ID.
  struct Asking : RecordingBuilder {
    size_t askedLength = 0;
    bool isType(const char* name) override {
      askedLength = std::string(name).size();
      return false;
    }
  } builder;
  std::string name(4001, 'n');
  std::vector<Token> tokens = scan(name.c_str(), kNew, builder);
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].text, "T_ID(" + std::string(4000, 'n') + ")");
  // The builder is asked about the whole name of 4001 characters; only the token's value is cut.
  EXPECT_EQ(builder.askedLength, 4001u);
  ASSERT_EQ(builder.errors.size(), 1u);
  EXPECT_EQ(builder.errors[0].message, "$Identifier_is_too_long._Limit_length_is_4000.");
}

TEST(Keywords, MasksSelectTheSyntaxes) {
  // The mask 5 shares a bit with the old-syntax and query words but none with the words of the new
  // syntax alone, which is why "typedef" fails below.
  EXPECT_TRUE(QELT::isKeyword("deadlock", 5));
  EXPECT_TRUE(QELT::isKeyword("const", 5));
  EXPECT_FALSE(QELT::isKeyword("typedef", 5));
  EXPECT_TRUE(QELT::isKeyword("typedef", QELT::SYNTAX_NEW));
  EXPECT_TRUE(QELT::isKeyword("control", 5));  // unlike the scanner, the lookup keeps these words
  EXPECT_FALSE(QELT::isKeyword("Int", 7));
  EXPECT_FALSE(QELT::isKeyword("", 7));
  // With 15 characters this is one longer than the longest keyword, so the length check rejects
  // it.
  EXPECT_FALSE(QELT::isKeyword("implementationX", 7));
  ASSERT_NE(QELT::findKeyword("implementation", 14), nullptr);
  EXPECT_EQ(QELT::findKeyword("Pmax", 4)->syntax, 36);
}

}  // namespace
