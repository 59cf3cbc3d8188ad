#include "base/property_keys.h"

namespace base {

const char kPropertySize[] = "base:SIZE";
const char kPropertyFlag[] = "base:FLAG";
const char kPropertyExactRelation[] = "base:EXACT_RELATION";

}  // namespace base
