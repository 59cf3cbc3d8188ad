/*
 * Defines the base keys once, because a key is matched by the address of its text.
 */
#include "base/property_keys.h"

namespace base {

constexpr PropertyKey<const void*> kPropertySize{"base:SIZE"};
constexpr PropertyKey<const void*> kPropertyFlag{"base:FLAG"};
constexpr PropertyKey<const bool*> kPropertyExactRelation{"base:EXACT_RELATION"};

}  // namespace base
