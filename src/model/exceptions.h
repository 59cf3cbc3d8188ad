#pragma once
// The exceptions of the verifier: every failure that is not a problem of the model text.
//
// Two families, both rooted in std::exception:
//  - standard-library exceptions that keep their message in a std::string: `Bug` (an internal
//    error, a situation the code treats as impossible), `RuntimeError` and
//    `InitialStateUndefinedException` (runtime errors of the model), and `CannotEvaluateExpression`
//    and `CompileError`, which carry the source position of the failing model expression so that a
//    catcher can record them as errors of the model;
//  - the fixed-buffer family under `KorvelException`, whose message is formatted printf-style into
//  a
//    256-byte buffer: at most 255 characters are kept, always NUL-terminated, a longer text is cut
//    without a mark. Only the format argument is a format; texts that come from elsewhere are
//    passed as "%s" arguments, or, for `SuccessorException`, copied verbatim.
//
// Everything not caught on the way reaches the server's command loop, which answers "error" with
// what() as the message.
//
//   throw SystemException("Location %s.%s has unbounded delay but no positive rate.", p, l);
//   throw Bug(boost::format("Operation %1% not supported.") % name);
//   catch (const std::exception& e) { answerError(e.what()); }

#include "language/position.h"

#include <boost/format.hpp>

#include <cstdarg>
#include <exception>
#include <stdexcept>
#include <string>

// Internal error: the code reached a state it treats as impossible.
class Bug : public std::logic_error {
 public:
  explicit Bug(const std::string& message);
  // For messages with "%1%" placeholders: the filled text becomes the message.
  explicit Bug(const boost::format& message);
};

// A runtime error of the model that has no class of its own (e.g. a model too large).
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& message);
};

// The initial state of the model violates an invariant.
class InitialStateUndefinedException : public std::runtime_error {
 public:
  InitialStateUndefinedException();
};

// An expression failed to evaluate (division by zero, index out of range, ...). An expression
// without a source position carries the unset position.
class CannotEvaluateExpression : public std::runtime_error {
 public:
  CannotEvaluateExpression(const std::string& message, QELT::position_t sourcePosition);
  QELT::position_t getPosition() const { return position; }

 private:
  QELT::position_t position;
};

// A model construct cannot be compiled; carries the position of the offending expression or type.
class CompileError : public std::runtime_error {
 public:
  CompileError(const std::string& message, QELT::position_t sourcePosition);
  QELT::position_t getPosition() const { return position; }

 private:
  QELT::position_t position;
};

// Root of the fixed-buffer family; only its subclasses are ever constructed.
class KorvelException : public std::exception {
 public:
  static constexpr int kMessageSize = 256;

  const char* what() const noexcept override;

 protected:
  KorvelException() noexcept;
  // Formats into the message buffer as vsnprintf does with a limit of kMessageSize bytes.
  void formatMessage(const char* format, va_list args) noexcept;
  // Copies `text` verbatim (no format interpretation), cut to kMessageSize - 1 characters.
  void copyMessage(const char* text) noexcept;

 private:
  char message[kMessageSize];
};

// A failure of the checker's set-up or of a simulation that the user can act on.
class SystemException : public KorvelException {
 public:
  explicit SystemException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A failure during exploration or simulation (clock rates, extrapolation, statistical parameters).
class RuntimeException : public KorvelException {
 public:
  explicit RuntimeException(const char* format, ...) __attribute__((format(printf, 2, 3)));

 protected:
  struct VerbatimText {};
  // The message is taken as plain text, never as a format.
  RuntimeException(VerbatimText, const char* text) noexcept;
};

// Declared for bad options; nothing throws it.
class InvalidOptionsException : public KorvelException {
 public:
  explicit InvalidOptionsException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The number of synchronisation combinations of a channel overflowed while successors were
// computed. Keeps its own copies of the source state (printed as text) and of the channel name.
class SuccessorException : public RuntimeException {
 public:
  SuccessorException(const char* state, const char* channel, const char* text);

  const std::string& state() const { return stateText; }
  const std::string& channel() const { return channelText; }

 private:
  std::string stateText;
  std::string channelText;
};
