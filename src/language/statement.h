#pragma once
// Statements of user-function bodies and the visitor interface over them.
//
// Fifteen statement classes derive from Statement; a function body is one BlockStatement owned by
// its function record. Every statement prints back as source text (toString, each nesting level
// indented by four more blanks), tells whether every path through it returns (returns) and
// dispatches to the visit operation of its class (accept). Sub-statements are owned: a block owns
// its list, loops and if statements own their body, then and else parts. Fields are public: the
// type checker and the compiler read them.
//
//   auto body = std::make_unique<QELT::BlockStatement>(frame);
//   body->push(std::make_unique<QELT::ExprStatement>(update));
//   QELT::WhileStatement loop(condition, std::move(body));
//   loop.toString("    ");   // "    while(x < 3)\n    {\n        x = x + 1;\n    }"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "language/declarations.h"
#include "language/expression.h"
#include "language/symbols.h"

namespace QELT {

class StatementVisitor;

class Statement {
 public:
  virtual ~Statement() = default;
  virtual int32_t accept(StatementVisitor* visitor) = 0;
  virtual bool returns() = 0;
  // The source text, every line started by `prefix`.
  virtual std::string toString(const std::string& prefix) const = 0;
};

class EmptyStatement : public Statement {
 public:
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;
};

class ExprStatement : public Statement {
 public:
  explicit ExprStatement(const expression_t& e) : expr(e) {}
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;

  expression_t expr;
};

class AssertStatement : public Statement {
 public:
  explicit AssertStatement(const expression_t& e) : expr(e) {}
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;

  expression_t expr;
};

class ForStatement : public Statement {
 public:
  ForStatement(const expression_t& init, const expression_t& cond, const expression_t& step,
               std::unique_ptr<Statement> stat);
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;

  expression_t init;
  expression_t cond;
  expression_t step;
  std::unique_ptr<Statement> stat;
};

// for (i : T) body: iterates the variable `symbol`, declared in `frame`, over its type.
class IterationStatement : public Statement {
 public:
  IterationStatement(const symbol_t& symbol, const frame_t& frame, std::unique_ptr<Statement> stat);
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;

  symbol_t symbol;
  frame_t frame;
  std::unique_ptr<Statement> stat;  // may be set after construction
};

class WhileStatement : public Statement {
 public:
  WhileStatement(const expression_t& cond, std::unique_ptr<Statement> stat);
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;

  expression_t cond;
  std::unique_ptr<Statement> stat;
};

class DoWhileStatement : public Statement {
 public:
  DoWhileStatement(std::unique_ptr<Statement> stat, const expression_t& cond);
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override;
  std::string toString(const std::string& prefix) const override;

  std::unique_ptr<Statement> stat;
  expression_t cond;
};

// A block is also a declarations block; its own declarations part stays empty (function locals live
// in the function record), and its frame holds the symbols the block declares.
class BlockStatement : public Statement, public declarations_t {
 public:
  using iterator = std::vector<std::unique_ptr<Statement>>::iterator;
  using const_iterator = std::vector<std::unique_ptr<Statement>>::const_iterator;

  explicit BlockStatement(const frame_t& scope) : declarations_t(scope) {}
  ~BlockStatement() override;
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override;
  std::string toString(const std::string& prefix) const override;

  void push(std::unique_ptr<Statement> statement);
  // Precondition: the block is not empty. Ownership of the result passes to the caller.
  std::unique_ptr<Statement> pop();
  // Precondition: the block is not empty.
  Statement* back() const { return statements.back().get(); }
  iterator begin() { return statements.begin(); }
  iterator end() { return statements.end(); }
  const_iterator begin() const { return statements.begin(); }
  const_iterator end() const { return statements.end(); }

  std::vector<std::unique_ptr<Statement>> statements;
};

class SwitchStatement : public BlockStatement {
 public:
  SwitchStatement(const frame_t& scope, const expression_t& e) : BlockStatement(scope), cond(e) {}
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;

  expression_t cond;
};

class CaseStatement : public BlockStatement {
 public:
  CaseStatement(const frame_t& scope, const expression_t& e) : BlockStatement(scope), cond(e) {}
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;

  expression_t cond;
};

class DefaultStatement : public BlockStatement {
 public:
  explicit DefaultStatement(const frame_t& scope) : BlockStatement(scope) {}
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;
};

class IfStatement : public Statement {
 public:
  IfStatement(const expression_t& cond, std::unique_ptr<Statement> trueCase,
              std::unique_ptr<Statement> falseCase = nullptr);
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override;
  std::string toString(const std::string& prefix) const override;

  expression_t cond;
  std::unique_ptr<Statement> trueCase;
  std::unique_ptr<Statement> falseCase;  // null without an else part
};

class BreakStatement : public Statement {
 public:
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;
};

class ContinueStatement : public Statement {
 public:
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return false; }
  std::string toString(const std::string& prefix) const override;
};

class ReturnStatement : public Statement {
 public:
  ReturnStatement() = default;
  explicit ReturnStatement(const expression_t& v) : value(v) {}
  int32_t accept(StatementVisitor* visitor) override;
  bool returns() override { return true; }
  std::string toString(const std::string& prefix) const override;

  expression_t value;  // empty for a return without value
};

class StatementVisitor {
 public:
  virtual ~StatementVisitor() = default;
  virtual int32_t visitEmptyStatement(EmptyStatement* stat) = 0;
  virtual int32_t visitExprStatement(ExprStatement* stat) = 0;
  virtual int32_t visitAssertStatement(AssertStatement* stat) = 0;
  virtual int32_t visitForStatement(ForStatement* stat) = 0;
  virtual int32_t visitIterationStatement(IterationStatement* stat) = 0;
  virtual int32_t visitWhileStatement(WhileStatement* stat) = 0;
  virtual int32_t visitDoWhileStatement(DoWhileStatement* stat) = 0;
  virtual int32_t visitBlockStatement(BlockStatement* stat) = 0;
  virtual int32_t visitSwitchStatement(SwitchStatement* stat) = 0;
  virtual int32_t visitCaseStatement(CaseStatement* stat) = 0;
  virtual int32_t visitDefaultStatement(DefaultStatement* stat) = 0;
  virtual int32_t visitIfStatement(IfStatement* stat) = 0;
  virtual int32_t visitBreakStatement(BreakStatement* stat) = 0;
  virtual int32_t visitContinueStatement(ContinueStatement* stat) = 0;
  virtual int32_t visitReturnStatement(ReturnStatement* stat) = 0;
};

}  // namespace QELT
