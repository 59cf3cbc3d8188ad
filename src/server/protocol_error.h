#pragma once
// The two exceptions through which a command handler refuses a request. The command loop answers
// both with "error" and the message as a text field, and keeps serving.
//
// Each keeps its message in a 256-byte buffer: at most 255 characters, always NUL-terminated, a
// longer message cut without a mark. Only a literal format may be passed to `ProtocolError`; text
// that comes from the client travels as a "%s" argument (the compiler checks the format).
//
//   throw ProtocolError("%s: Unknown command", line.c_str());
//   throw InputError(errorsOfTheQuery);

#include <exception>
#include <string>

// A violated protocol or a refused request.
class ProtocolError : public std::exception {
 public:
  static constexpr int kMessageSize = 256;

  explicit ProtocolError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* what() const noexcept override;

 private:
  char message[kMessageSize];
};

// Errors in a received query; the text is copied as it is.
class InputError : public std::exception {
 public:
  static constexpr int kMessageSize = 256;

  explicit InputError(const std::string& text);
  const char* what() const noexcept override;

 private:
  char message[kMessageSize];
};
