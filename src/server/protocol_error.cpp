/*
 * Both constructors fill a buffer inside the exception, so what() just returns a pointer valid
 * while the object lives.
 */
#include "server/protocol_error.h"

#include <cstdarg>
#include <cstdio>

ProtocolError::ProtocolError(const char* format, ...) : message{} {
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
}

const char* ProtocolError::what() const noexcept { return message; }

InputError::InputError(const std::string& text) : message{} {
  // copy() writes no terminator; the zeroed last byte supplies it.
  text.copy(message, sizeof message - 1);
}

const char* InputError::what() const noexcept { return message; }
