#pragma once
// Symbols and scopes of the model language.
//
// A symbol_t is a shared handle to one declared name: its type, the model record it denotes
// (untyped user data, not owned), its name and the frame that declared it. Handles compare and
// order by the identity of their record, never by name. A frame_t is a shared handle to one scope:
// its symbols in declaration order and an index from names to the latest symbol of that name, so a
// later declaration shadows an earlier one of the same frame; lookup walks out through the parents.
// Neither the owner link of a symbol nor the parent link of a frame is counted: whoever holds a
// scope keeps it alive.
//
//   QELT::frame_t globals = QELT::frame_t::createFrame();
//   QELT::symbol_t x = globals.addSymbol("x", intType, nullptr);
//   QELT::frame_t local = QELT::frame_t::createFrame(globals);
//   QELT::symbol_t found;
//   local.resolve("x", found);   // true, found == x

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>
#include <utility>

#include "language/counted_handle.h"
#include "language/range.h"

namespace QELT {

class type_t;
class frame_t;

class NoParentException : public std::exception {};

class symbol_t {
 public:
  symbol_t() = default;

  // A handle to the frame that owns the symbol; null when the symbol has none or when its owner
  // has been freed.
  frame_t getFrame() const;
  type_t getType() const;
  void setType(const type_t& type);
  void* getData();
  const void* getData() const;
  void setData(void* data);
  std::string getName() const;
  // Renaming does not touch the index of any frame that lists the symbol.
  void setName(const std::string& name);

  bool empty() const { return handle.empty(); }
  bool operator==(const symbol_t& o) const { return handle == o.handle; }
  bool operator!=(const symbol_t& o) const { return handle != o.handle; }
  bool operator<(const symbol_t& o) const { return handle < o.handle; }

 private:
  friend class frame_t;
  struct Record;
  struct Counting {
    static void retain(Record* record) noexcept;
    static void release(Record* record) noexcept;
  };
  explicit symbol_t(Record* record) : handle(record) {}
  // Copying shares the symbol; moving hands it over without touching its count.
  CountedHandle<Record, Counting> handle;
};

class frame_t {
 public:
  frame_t() = default;

  static frame_t createFrame();
  // Precondition: parent is not null.
  static frame_t createFrame(const frame_t& parent);

  uint32_t getSize() const;
  // Precondition: i < getSize().
  symbol_t& operator[](int32_t i);
  const symbol_t& operator[](int32_t i) const;
  // Position of the latest symbol of that name in this frame only, or -1.
  int32_t getIndexOf(const std::string& name) const;
  // First position holding exactly this symbol, or -1 (linear search).
  int32_t getIndexOf(const symbol_t& symbol) const;
  bool hasParent() const;
  // Throws NoParentException for a frame created without a parent.
  frame_t getParent() const;
  // Looks the name up here and then in the enclosing frames; leaves `symbol` untouched on failure.
  bool resolve(const std::string& name, symbol_t& symbol) const;

  symbol_t addSymbol(const std::string& name, const type_t& type, void* user = nullptr);
  // Lists an existing symbol here as well; its owner stays as it was.
  void add(const symbol_t& symbol);
  void add(const frame_t& frame);
  // Moves every symbol to `target`, which becomes their owner; this frame ends empty.
  void moveTo(frame_t target);
  // Takes every occurrence of `symbol` out and rebuilds the index; the remaining symbols are owned
  // by this frame afterwards.
  void remove(const symbol_t& symbol);

  bool empty() const { return handle.empty(); }
  bool operator==(const frame_t& o) const { return handle == o.handle; }
  bool operator!=(const frame_t& o) const { return handle != o.handle; }

 private:
  friend class symbol_t;
  struct Record;
  // The last reference also cuts the owner link of every symbol the frame owns.
  struct Counting {
    static void retain(Record* record) noexcept;
    static void release(Record* record) noexcept;
  };
  using Handle = CountedHandle<Record, Counting>;
  explicit frame_t(Handle data) : handle(std::move(data)) {}
  void append(const symbol_t& symbol);
  // Copying shares the scope; moving hands it over without touching its count.
  Handle handle;
};

// "<type text> <name>".
std::ostream& operator<<(std::ostream& o, const symbol_t& symbol);
// "{" symbols separated by ", " "}".
std::ostream& operator<<(std::ostream& o, const frame_t& frame);

}  // namespace QELT

#include "language/type.h"
