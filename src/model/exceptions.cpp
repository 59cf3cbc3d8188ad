/*
 * Builds the message of an exception when it is constructed, so what() later just hands out stored
 * text. The standard-library classes pass a string on to their base. The fixed-buffer classes
 * start from a zeroed array and fill it through one of two helpers: one reads its text as a
 * format, the other copies it.
 */
#include "model/exceptions.h"

#include <cstdio>

Bug::Bug(const std::string& message) : std::logic_error(message) {}

Bug::Bug(const boost::format& message) : std::logic_error(message.str()) {}

RuntimeError::RuntimeError(const std::string& message) : std::runtime_error(message) {}

InitialStateUndefinedException::InitialStateUndefinedException()
    : std::runtime_error("The initial state is undefined") {}

CannotEvaluateExpression::CannotEvaluateExpression(const std::string& message,
                                                   QELT::position_t sourcePosition)
    : std::runtime_error(message), position(sourcePosition) {}

CompileError::CompileError(const std::string& message, QELT::position_t sourcePosition)
    : std::runtime_error(message), position(sourcePosition) {}

KorvelException::KorvelException() noexcept : message{} {}

const char* KorvelException::what() const noexcept { return message; }

void KorvelException::formatMessage(const char* format, va_list args) noexcept {
  // This uses up args, so a caller needs its own va_start before the call and va_end after it.
  std::vsnprintf(message, sizeof message, format, args);
}

void KorvelException::copyMessage(const char* text) noexcept {
  std::snprintf(message, sizeof message, "%s", text);
}

SystemException::SystemException(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatMessage(format, args);
  va_end(args);
}

RuntimeException::RuntimeException(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatMessage(format, args);
  va_end(args);
}

RuntimeException::RuntimeException(VerbatimText, const char* text) noexcept { copyMessage(text); }

InvalidOptionsException::InvalidOptionsException(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatMessage(format, args);
  va_end(args);
}

// The tag picks the copying base constructor, as a % in text would otherwise start a conversion.
// Neither state nor channel may be null, because each initialises a std::string.
SuccessorException::SuccessorException(const char* state, const char* channel, const char* text)
    : RuntimeException(VerbatimText{}, text), stateText(state), channelText(channel) {}
