#pragma once
// base::Object and ObjectRef: intrusive reference counting for shared runtime objects.
//
// Every shared heap object of the runtime, checker and pipeline layers derives from base::Object,
// which carries a plain (non-atomic: the server has one thread) 32-bit count. ObjectRef<T> is a
// one-pointer counted handle: copying adds a reference, releasing drops one, and dropping the last
// calls the virtual destroy(), which by default deletes the object. An object starts at count 0
// and is normally handed to an ObjectRef at once; one that never gets counted is owned by its
// creator. Raw pointers never count and must not outlive the last ObjectRef.
//
//   class Trace : public base::Object { ... };
//   ObjectRef<Trace> trace(new Trace);     // count 1
//   ObjectRef<Trace> copy = trace;         // count 2
//   trace = nullptr;                       // count 1
//   copy.reset();                          // count 0: destroy() deletes the Trace

#include <cstdint>
#include <type_traits>
#include <utility>

namespace base {

class Object {
 public:
  Object() = default;
  // A copy is a new object: it starts uncounted whatever the count of its source.
  Object(const Object&) : referenceCount(0) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  // Called when the last counted reference is dropped; deletes the object. Every class of the
  // system keeps this default.
  virtual void destroy();

  // Counting primitives, used by ObjectRef. addRef may be called twice for a function that keeps
  // the object and holds it in a temporary at once; each addRef needs a matching release.
  void addRef() { ++referenceCount; }
  void release() {
    if (referenceCount-- == 1) destroy();
  }
  int32_t refCount() const { return referenceCount; }

 private:
  int32_t referenceCount = 0;
};

// Deletes a non-null object; nothing for null. The static form of Object::destroy for callers that
// hold a pointer that may be null.
void destroyObject(Object* object);

}  // namespace base

// Counted pointer to T (a class derived from base::Object), or null.
template <class T>
class ObjectRef {
  static_assert(std::is_base_of_v<base::Object, T> || std::is_same_v<T, base::Object>,
                "ObjectRef points to classes derived from base::Object");

 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  ObjectRef(T* pointee) : object(pointee) { retain(object); }
  ObjectRef(const ObjectRef& other) : object(other.object) { retain(object); }
  ObjectRef(ObjectRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
  // Conversion up the class tree.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ObjectRef(const ObjectRef<U>& other) : object(other.get()) {
    retain(object);
  }
  ~ObjectRef() { drop(object); }

  // The new reference is taken before the old one is dropped, so assigning a reference to itself
  // never destroys the object.
  ObjectRef& operator=(const ObjectRef& other) { return assign(other.object); }
  ObjectRef& operator=(T* pointee) { return assign(pointee); }
  ObjectRef& operator=(ObjectRef&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(object, std::exchange(other.object, nullptr));
      drop(old);
    }
    return *this;
  }
  ObjectRef& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  void reset() { drop(std::exchange(object, nullptr)); }

  T* get() const { return object; }
  T* operator->() const { return object; }
  T& operator*() const { return *object; }
  explicit operator bool() const { return object != nullptr; }
  bool isNull() const { return object == nullptr; }

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.object == b.object; }
  friend bool operator==(const ObjectRef& a, const T* b) { return a.object == b; }
  friend bool operator==(const ObjectRef& a, std::nullptr_t) { return a.object == nullptr; }

 private:
  static void retain(T* pointee) {
    if (pointee != nullptr) pointee->addRef();
  }
  static void drop(T* pointee) {
    if (pointee != nullptr) pointee->release();
  }
  ObjectRef& assign(T* pointee) {
    retain(pointee);
    drop(std::exchange(object, pointee));
    return *this;
  }

  T* object = nullptr;
};
