/*
 * Checks what a builder inherits when it overrides only the operations that have no default: which
 * calls are refused and with what text, how names are classified, and how formatted reports are
 * delivered. The refusal table runs each operation on a fresh MinimalBuilder and compares the text
 * of the exception it throws. The remaining tests call the builder directly, and the reporting
 * ones read back what the formatted helpers passed to handleError and handleWarning.
 */
#include "language/parser/abstract_builder.h"

#include <gtest/gtest.h>

#include "language/exceptions.h"

namespace {

// Overrides only the operations without a default.
class MinimalBuilder : public QELT::AbstractBuilder {
 public:
  std::vector<std::pair<std::string, QELT::position_t>> errors;
  std::vector<std::string> warnings;

  void addPosition(uint32_t, uint32_t, uint32_t, const std::string&) override {}
  // Stores the range current at the moment of the call, so a later setPosition does not alter
  // errors already recorded.
  void handleError(const std::string& message) override { errors.emplace_back(message, position); }
  void handleWarning(const std::string& message) override { warnings.push_back(message); }
  void exprProbaQuantitative(int32_t, int32_t, bool) override {}
  void exprMitlDiamond(int32_t, int32_t) override {}
  void exprMitlBox(int32_t, int32_t) override {}
  void exprSimulate(int32_t, int32_t, int32_t, bool, int32_t) override {}
};

std::string refusal(const std::function<void(QELT::ParserBuilder&)>& operation) {
  MinimalBuilder builder;
  // Only NotSupportedException is turned into text; another exception type leaves this function
  // and fails the test.
  try {
    operation(builder);
  } catch (const QELT::NotSupportedException& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(AbstractBuilder, RefusesWithTheOperationsName) {
  struct Case {
    const char* expected;
    std::function<void(QELT::ParserBuilder&)> operation;
  };
  // Captured by reference in the procCondition entry below, so it has to be declared before the
  // table and outlive it.
  std::vector<std::string> anchors;
  // Overloads sharing a name get an entry each, told apart by their arguments. The whole text is
  // compared, so an entry holding a bare name expects a message without the "is not supported"
  // suffix.
  const Case cases[] = {
      {"typeInt is not supported", [](auto& b) { b.typeInt(QELT::PREFIX_NONE); }},
      {"declInitialieserList is not supported", [](auto& b) { b.declInitialieserList(2); }},
      {"procMessage is not supported", [](auto& b) { b.procMessage(1); }},
      {"procMessage is not supported", [](auto& b) { b.procMessage("a", "b", 0, false); }},
      {"procCondition is not supported", [](auto& b) { b.procCondition(); }},
      {"procCondition is not supported",
       [&](auto& b) { b.procCondition(anchors, 1, true, false); }},
      {"procLscUpdate is not supported", [](auto& b) { b.procLscUpdate(); }},
      {"breakStatement is not supported", [](auto& b) { b.breakStatement(); }},
      {"parse is not supported", [](auto& b) { b.parse("A[] x"); }},
      {"exprSync", [](auto& b) { b.exprSync(1); }},
      {"declIO", [](auto& b) { b.declIO("io", 0, 0); }},
      {"property", [](auto& b) { b.property(); }},
      {"addChanPriority", [](auto& b) { b.addChanPriority(','); }},
      {"procPriority", [](auto& b) { b.procPriority("P"); }},
      {"declDynamicTemplate", [](auto& b) { b.declDynamicTemplate("D"); }},
      {"exprNumOf", [](auto& b) { b.exprNumOf(); }},
      {"exprForAllDynamicBegin", [](auto& b) { b.exprForAllDynamicBegin("p", "P"); }},
      {"exprMITLDynamicExistsEnd", [](auto& b) { b.exprMITLDynamicExistsEnd(); }},
      {"exprDynamicProcessExpr", [](auto& b) { b.exprDynamicProcessExpr(); }},
      {"(accepted)", [](auto& b) { b.done(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(refusal(c.operation), c.expected);
  }
}

TEST(AbstractBuilder, EveryIdentifierIsAnOrdinaryName) {
  MinimalBuilder builder;
  EXPECT_FALSE(builder.isType("int"));
  EXPECT_FALSE(builder.isType("T"));
}

TEST(AbstractBuilder, ReportsAtTheCurrentRange) {
  MinimalBuilder builder;
  // Runs before any setPosition, so the first error must carry the builder's initial range, 0 to
  // INT_MAX.
  builder.handleErrorFormatted("%s", "first");
  builder.setPosition(5, 9);
  builder.handleErrorFormatted("$Unknown_%s %d", "x", 3);
  builder.handleWarningFormatted("%s", "careful");
  // Must stop the test on a mismatch, because the next lines index both entries.
  ASSERT_EQ(builder.errors.size(), 2u);
  EXPECT_EQ(builder.errors[0].second, QELT::position_t(0, INT_MAX));
  EXPECT_EQ(builder.errors[1].first, "$Unknown_x 3");
  EXPECT_EQ(builder.errors[1].second, QELT::position_t(5, 9));
  EXPECT_EQ(builder.warnings, std::vector<std::string>{"careful"});
}

TEST(AbstractBuilder, FormattedReportsKeepTheirFirst255Characters) {
  MinimalBuilder builder;
  std::string text(300, 'e');
  builder.handleErrorFormatted("%s", text.c_str());
  // The 300 characters of the first argument already exceed the limit, so nothing of "tail" may
  // appear.
  builder.handleWarningFormatted("%s%s", text.c_str(), "tail");
  ASSERT_EQ(builder.errors.size(), 1u);
  EXPECT_EQ(builder.errors[0].first, std::string(255, 'e'));
  EXPECT_EQ(builder.warnings[0], std::string(255, 'e'));
}

}  // namespace
