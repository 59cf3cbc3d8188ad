#include "language/declarations.h"

#include "language/statement.h"

namespace QELT {

// Out of line: destroying the body needs the complete statement classes.
function_t::function_t() = default;
function_t::function_t(function_t&&) noexcept = default;
function_t& function_t::operator=(function_t&&) noexcept = default;
function_t::~function_t() = default;

}  // namespace QELT
