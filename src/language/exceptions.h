#pragma once
// Exceptions of the model-language library.
//
// TypeException is a semantic error of a model: the builders throw it, the front ends catch it
// around each construct and record its message as an error of the model. Its message is usually a
// message key whose "%1%" placeholders are already filled:
//
//   throw QELT::TypeException(boost::format("$Duplicate_definition_of %1%") % name);
//
// NotSupportedException is thrown by a builder operation that the builder does not offer; the front
// ends do not catch it.

#include <boost/format.hpp>
#include <exception>
#include <stdexcept>
#include <string>

namespace QELT {

class TypeException : public std::runtime_error {
 public:
  explicit TypeException(const std::string& message) : std::runtime_error(message) {}
  explicit TypeException(const boost::format& message) : std::runtime_error(message.str()) {}
};

class NotSupportedException : public std::exception {
 public:
  explicit NotSupportedException(const char* message) : text(message ? message : "") {}
  const char* what() const noexcept override { return text.c_str(); }

 private:
  std::string text;
};

}  // namespace QELT
