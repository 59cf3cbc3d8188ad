#pragma once
// Typed property keys, the vocabulary with which stages and storages are configured, and the three
// "base:" keys of the zone storages.
//
// A `PropertyKey<T>` names one shared key text and fixes the type T of its value: a pointer, or
// std::nullptr_t for a key whose arrival is the whole message. Keys are equal when their texts are
// the same object, never by their characters, so an equal string stored elsewhere is no key. A
// receiver gets the key text and the value as an untyped pointer, which lets a stage hand on the
// keys it does not know; it reads a value back with `matchProperty`, which answers it, typed, for
// its own key only. The casts between T and the untyped pointer live here and nowhere else.
//
//   storage->setProperty(base::kPropertyExactRelation, &exact);         // typed: const bool*
//   void MyStorage::setProperty(const char* key, const void* value) {   // what the receiver gets
//     if (auto flag = base::matchProperty(base::kPropertyExactRelation, key, value)) use(*flag);
//   }
//
// With kPropertyExactRelation the value points to a bool; a zone storage that receives it answers
// full relations instead of equality only. kPropertySize and kPropertyFlag are declared for every
// stage to accept and ignore.

#include <optional>
#include <type_traits>

namespace base {

template <class T>
struct PropertyKey {
  static_assert(std::is_pointer_v<T> || std::is_null_pointer_v<T>,
                "a property value is handed over as a pointer");
  const char* text;  // the key's identity; the characters are for people

  // Whether a received key text is this key; for a receiver that does not read the value.
  friend bool operator==(const PropertyKey& key, const char* name) { return key.text == name; }
};

// The value as the receiver gets it. Only `matchProperty` turns it back, and only into the T it
// was made from, so the round trip keeps both the type and the constness the key declares.
template <class T>
const void* untypedProperty(T value) {
  if constexpr (std::is_null_pointer_v<T>) {
    return nullptr;
  } else if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
    return reinterpret_cast<const void*>(value);
  } else {
    return value;
  }
}

// The typed value when `name` is `key`; empty for every other key.
template <class T>
std::optional<T> matchProperty(const PropertyKey<T>& key, const char* name, const void* value) {
  if (name != key.text) return std::nullopt;
  if constexpr (std::is_null_pointer_v<T>) {
    return nullptr;
  } else if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
    return reinterpret_cast<T>(const_cast<void*>(value));
  } else {
    return static_cast<T>(const_cast<void*>(value));
  }
}

extern const PropertyKey<const void*> kPropertySize;           // "base:SIZE"
extern const PropertyKey<const void*> kPropertyFlag;           // "base:FLAG"
extern const PropertyKey<const bool*> kPropertyExactRelation;  // "base:EXACT_RELATION"

}  // namespace base
