/*
 * Ends an object's life through its virtual destroy(), which deletes it by default.
 */
#include "base/object.h"

namespace base {

Object::~Object() = default;

void Object::destroy() { delete this; }

void destroyObject(Object* object) {
  if (object != nullptr) object->destroy();
}

}  // namespace base
