// The grouping of operators, checked against an independent precedence-climbing parser on random
// expressions: the grammar's grouping, printed back fully parenthesised by a small builder, must
// equal the reference grouping.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"

namespace {

// Generates random operator chains, has the grammar parse them and compares the grouping with one
// computed from the level and associativity in a table. The same table feeds the generator and the
// reference, so an operator added to it is tested at once, provided PrintingBuilder can spell its
// kind exactly as the printed field does. Both sides produce one fully parenthesised string, which
// makes the comparison a plain string match. Fixed seeds give the same expressions on every run.
struct Operator {
  const char* text;     // as written in the expression
  const char* printed;  // as the printing builder writes its kind
  // Higher binds tighter. Levels start at 1 because parse() begins there; an operator at 0 would
  // not be consumed.
  int level;
  bool right;
};

// Loosest first, as the grammar must group them.
const Operator kOperators[] = {
    {"=", "=", 1, true},      {"+=", "+=", 1, true},   {"<<=", "<<=", 1, true},
    {"^=", "^=", 1, true},    {"or", "||", 2, false},  {"||", "||", 2, false},
    {"xor", "xor", 2, false}, {"and", "&&", 3, false}, {"&&", "&&", 3, false},
    {"|", "|", 4, false},     {"^", "^", 5, false},    {"&", "&", 6, false},
    {"==", "==", 7, false},   {"!=", "!=", 7, false},  {"<", "<", 8, false},
    {">=", ">=", 8, false},   {"<?", "<?", 9, false},  {">?", ">?", 9, false},
    {"<<", "<<", 10, false},  {">>", ">>", 10, false}, {"+", "+", 11, false},
    {"-", "-", 11, false},    {"*", "*", 12, false},   {"/", "/", 12, false},
    {"%", "%", 12, false},
};

// Rebuilds the text of each expression from the builder calls, every operation in parentheses.
class PrintingBuilder : public RecordingBuilder {
 public:
  // One finished string per pending operand; a complete expression leaves exactly one.
  std::vector<std::string> stack;

  void exprId(const char* name) override { stack.push_back(name); }
  void exprUnary(kind_t kind) override {
    // A kind without a spelling prints "?", which the reference does not produce, so it shows up
    // as a mismatch.
    wrapUnary(kind == QELT::MINUS ? "-" : kind == QELT::NOT ? "!" : "?");
  }
  void exprPostIncrement() override { stack.back() = "(" + stack.back() + "++)"; }
  void exprBinary(kind_t kind) override { combine(binaryText(kind)); }
  // The last branch takes whatever is left as "^=", so another assignment operator in the table
  // needs a branch of its own.
  void exprAssignment(kind_t kind) override {
    combine(kind == QELT::ASSIGN      ? "="
            : kind == QELT::ASSPLUS   ? "+="
            : kind == QELT::ASSLSHIFT ? "<<="
                                      : "^=");
  }

 private:
  void wrapUnary(const std::string& op) { stack.back() = "(" + op + stack.back() + ")"; }
  void combine(const std::string& op) {
    // The right operand was pushed last. With a and b on the stack, "+" leaves the single entry
    // "(a + b)".
    std::string right = stack.back();
    stack.pop_back();
    stack.back() = "(" + stack.back() + " " + op + " " + right + ")";
  }
  static std::string binaryText(kind_t kind) {
    switch (kind) {
      case QELT::OR: return "||";
      case QELT::XOR: return "xor";
      case QELT::AND: return "&&";
      case QELT::BIT_OR: return "|";
      case QELT::BIT_XOR: return "^";
      case QELT::BIT_AND: return "&";
      case QELT::EQ: return "==";
      case QELT::NEQ: return "!=";
      case QELT::LT: return "<";
      case QELT::GE: return ">=";
      case QELT::MIN: return "<?";
      case QELT::MAX: return ">?";
      case QELT::BIT_LSHIFT: return "<<";
      case QELT::BIT_RSHIFT: return ">>";
      case QELT::PLUS: return "+";
      case QELT::MINUS: return "-";
      case QELT::MULT: return "*";
      case QELT::DIV: return "/";
      case QELT::MOD: return "%";
      default: return "?";
    }
  }
};

// A random flat expression: operands (some with a prefix or postfix operator) joined by operators.
struct Flat {
  // Holds one entry more than operators; operators[i] stands between operands[i] and operands[i +
  // 1].
  std::vector<std::string> operands;
  std::vector<const Operator*> operators;

  std::string text() const {
    std::string result = operands[0];
    for (size_t i = 0; i < operators.size(); ++i)
      result.append(" ").append(operators[i]->text).append(" ").append(operands[i + 1]);
    return result;
  }
};

Flat randomFlat(std::mt19937& random) {
  static const char* const names[] = {"a", "b", "c", "d"};
  Flat flat;
  // Gives 1 to 7 operands. With one there is no operator, which covers the bare operand.
  int count = 1 + static_cast<int>(random() % 7);
  for (int i = 0; i < count; ++i) {
    std::string operand = names[random() % 4];
    switch (random() % 6) {
      case 0: operand = "-" + operand; break;
      case 1: operand = "not " + operand; break;
      case 2: operand += "++"; break;
      default: break;
    }
    flat.operands.push_back(operand);
    if (i > 0) flat.operators.push_back(&kOperators[random() % std::size(kOperators)]);
  }
  return flat;
}

// The reference: precedence climbing over the flat expression.
class Reference {
 public:
  // Keeps a reference, so the Flat must outlive this object. Since next is not rewound, parse()
  // works once per object.
  explicit Reference(const Flat& expression) : flat(expression) {}
  std::string parse() { return parseFrom(1); }

 private:
  // Prefix and postfix operators bind tighter than any operator in the table, so they are wrapped
  // here before climbing starts. The spelling must match PrintingBuilder: "not a" becomes "(!a)".
  std::string operand(size_t i) const {
    const std::string& text = flat.operands[i];
    if (text[0] == '-') return "(-" + text.substr(1) + ")";
    if (text.rfind("not ", 0) == 0) return "(!" + text.substr(4) + ")";
    // The size test comes first because substr(size - 2) on a one-letter name would wrap and
    // throw.
    if (text.size() > 2 && text.substr(text.size() - 2) == "++") return "(" + text + ")";
    return text;
  }
  // For "a + b * c", level 11 of '+' passes the minimum 1 and the right side is parsed with
  // minimum 12. That call takes b, accepts '*' at 12 and returns "(b * c)", giving "(a + (b *
  // c))".
  std::string parseFrom(int minLevel) {
    std::string left = operand(next++);
    // After an operand is taken, next - 1 is the index of the operator behind it; next is at least
    // 1 here, so it cannot wrap.
    while (next - 1 < flat.operators.size() && flat.operators[next - 1]->level >= minLevel) {
      const Operator* op = flat.operators[next - 1];
      // Raising the minimum by one leaves an equal operator to this loop, so "a - b + c" becomes
      // "((a - b) + c)". Keeping it lets the recursion take it: "(a = (b += c))".
      std::string right = parseFrom(op->right ? op->level : op->level + 1);
      left = "(" + left + " " + op->printed + " " + right + ")";
    }
    return left;
  }

  const Flat& flat;
  size_t next = 0;
};

TEST(GrammarPrecedence, RandomExpressionsGroupLikeThePrecedenceTable) {
  std::mt19937 random(20261214);
  for (int i = 0; i < 2000; ++i) {
    Flat flat = randomFlat(random);
    std::string text = flat.text();
    SCOPED_TRACE(text);
    PrintingBuilder builder;
    ASSERT_EQ(QELT::parseSystemText(text.c_str(), &builder, true, QELT::PART_EXPRESSION, ""), 0);
    ASSERT_TRUE(builder.errors.empty());
    // Must hold before stack[0] is read, and shows that each operand was used up.
    ASSERT_EQ(builder.stack.size(), 1u);
    EXPECT_EQ(builder.stack[0], Reference(flat).parse());
  }
}

TEST(GrammarPrecedence, PrintedGroupingParsesBackToTheSameCalls) {
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    std::string text = randomFlat(random).text();
    SCOPED_TRACE(text);
    PrintingBuilder printer;
    QELT::parseSystemText(text.c_str(), &printer, true, QELT::PART_EXPRESSION, "");
    // PrintingBuilder's overrides do not pass their calls on to the base class, so the trace needs
    // a plain RecordingBuilder and a second parse.
    RecordingBuilder first;
    QELT::parseSystemText(text.c_str(), &first, true, QELT::PART_EXPRESSION, "");
    RecordingBuilder second;
    QELT::parseSystemText(printer.stack[0].c_str(), &second, true, QELT::PART_EXPRESSION, "");
    EXPECT_EQ(first.trace(), second.trace());
  }
}

}  // namespace
