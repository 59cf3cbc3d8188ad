/*
 * Checks what a catcher gets from the exceptions: the exact text, where a long text is cut, and
 * whether the data outlives its source. The fixed-buffer classes come first, then those that keep
 * their message in a std::string, ending with a handler that turns one type into another and keeps
 * the position.
 */
#include "model/exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

TEST(KorvelException, FormatsIntoTheBufferAndCutsAt255) {
  const std::string longName(300, 'x');
  const SystemException e("Location %s.%s has unbounded delay but no positive rate.",
                          longName.c_str(), "idle");
  EXPECT_EQ(std::strlen(e.what()), 255u);
  // The prefix "Location " takes 9 of the 255 characters, which leaves room for 246 of the 300
  // x's; the rest of the format is lost.
  EXPECT_EQ(std::string(e.what()), "Location " + std::string(246, 'x'));

  const RuntimeException rate("[%s.%s:%s] Clock rate(%d) must be 0 or 1.", "P", "L", "x", 3);
  EXPECT_STREQ(rate.what(), "[P.L:x] Clock rate(3) must be 0 or 1.");
  const InvalidOptionsException options("bad %s", "order");
  EXPECT_STREQ(options.what(), "bad order");
}

TEST(KorvelException, MessageOfExactly255CharactersIsKeptWhole) {
  const std::string text(255, 'a');
  const RuntimeException e("%s", text.c_str());
  EXPECT_EQ(std::string(e.what()), text);
}

TEST(KorvelException, CopiesKeepTheMessageAndCatchByBase) {
  try {
    throw RuntimeException("Invalid theta-delta = %g", -0.5);
  } catch (const KorvelException& e) {
    const RuntimeException copy = dynamic_cast<const RuntimeException&>(e);
    EXPECT_STREQ(copy.what(), "Invalid theta-delta = -0.5");
    // Compares addresses, not text: the copy has its own array, so it stays valid after the caught
    // object is gone.
    EXPECT_NE(copy.what(), e.what());
  }
}

TEST(SuccessorException, KeepsOwnCopiesOfItsTexts) {
  auto state = std::make_unique<std::string>("(P.idle) x<=5");
  auto channel = std::make_unique<std::string>("go");
  const SuccessorException e(state->c_str(), channel->c_str(),
                             "$Combinatorial_explosion_caused_overflow");
  // Frees the source strings first, so a stored pointer in place of a copy would now dangle.
  state.reset();
  channel.reset();
  EXPECT_EQ(e.state(), "(P.idle) x<=5");
  EXPECT_EQ(e.channel(), "go");
  EXPECT_STREQ(e.what(), "$Combinatorial_explosion_caused_overflow");

  const SuccessorException copy = e;
  EXPECT_EQ(copy.state(), e.state());
  EXPECT_STREQ(copy.what(), e.what());
}

TEST(SuccessorException, MessageIsTextNotAFormat) {
  const std::string longMessage = "100% %s %n " + std::string(300, 'y');
  const SuccessorException e("", "", longMessage.c_str());
  // The prefix has 11 characters, so 244 of the 300 y's are kept; its %s and %n would read missing
  // arguments if taken as a format.
  EXPECT_EQ(std::string(e.what()), longMessage.substr(0, 255));
  const RuntimeException& asRuntime = e;
  EXPECT_STREQ(asRuntime.what(), e.what());
}

TEST(Bug, FilledFormatBecomesTheMessage) {
  const Bug filled(boost::format("Operation %1% not supported.") % "rate");
  EXPECT_STREQ(filled.what(), "Operation rate not supported.");
  const Bug plain(std::string("Strange result from relation"));
  EXPECT_STREQ(plain.what(), "Strange result from relation");
  const std::logic_error& asLogic = plain;
  EXPECT_STREQ(asLogic.what(), "Strange result from relation");
}

TEST(RuntimeErrors, MessagesAndPositions) {
  EXPECT_STREQ(InitialStateUndefinedException().what(), "The initial state is undefined");
  EXPECT_STREQ(RuntimeError("Cannot handle systems with more than 16777216 locations").what(),
               "Cannot handle systems with more than 16777216 locations");

  const CannotEvaluateExpression unset("Division by zero", QELT::position_t());
  // An unset position is the widest range, 0 to INT_MAX, not an empty one.
  EXPECT_EQ(unset.getPosition().start, 0);
  EXPECT_EQ(unset.getPosition().end, INT_MAX);
  EXPECT_STREQ(unset.what(), "Division by zero");

  // The compiler turns an evaluation error into a compile error with the same message and range.
  try {
    try {
      throw CannotEvaluateExpression("Index out of range", QELT::position_t(12, 17));
    } catch (const CannotEvaluateExpression& e) {
      // CompileError copies the text into its own string, so it does not depend on e, which ends
      // with this handler.
      throw CompileError(e.what(), e.getPosition());
    }
  } catch (const CompileError& e) {
    EXPECT_STREQ(e.what(), "Index out of range");
    EXPECT_EQ(e.getPosition(), QELT::position_t(12, 17));
  }
}

}  // namespace
