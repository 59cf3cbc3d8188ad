/*
 * Implements the shared records behind symbol and frame handles, and the name lookup over them. A
 * frame holds counted handles to its symbols, while the links from symbol to owner and from frame
 * to parent are raw pointers, so the records never keep each other alive in a cycle. Every
 * insertion goes through append, which keeps the name index in step with the symbol array; moveTo
 * and remove clear both together. Counts are plain integers, so handles to one record must not be
 * copied or dropped concurrently.
 */
#include "language/symbols.h"

#include <map>
#include <ostream>
#include <vector>

#include "language/type.h"

namespace QELT {

struct symbol_t::Record {
  // Starts at one, for the handle that takes over the new record.
  int32_t count = 1;
  frame_t::Record* owner = nullptr;
  type_t type;
  void* user = nullptr;
  std::string name;
};

struct frame_t::Record {
  int32_t count = 1;
  bool hasParent = false;
  Record* parent = nullptr;
  std::vector<symbol_t> symbols;
  std::map<std::string, int32_t> index;
};

void symbol_t::Counting::retain(Record* record) noexcept { ++record->count; }

void symbol_t::Counting::release(Record* record) noexcept {
  if (--record->count == 0) delete record;
}

frame_t symbol_t::getFrame() const { return frame_t(frame_t::Handle::share(handle->owner)); }

type_t symbol_t::getType() const { return handle->type; }
void symbol_t::setType(const type_t& type) { handle->type = type; }
void* symbol_t::getData() { return handle->user; }
const void* symbol_t::getData() const { return handle->user; }
void symbol_t::setData(void* data) { handle->user = data; }
std::string symbol_t::getName() const { return handle->name; }
void symbol_t::setName(const std::string& name) { handle->name = name; }

void frame_t::Counting::retain(Record* record) noexcept { ++record->count; }

void frame_t::Counting::release(Record* record) noexcept {
  if (--record->count != 0) return;
  // Symbols may outlive the frame that owns them (a handle kept in an expression, or the symbol
  // listed in another frame too); their owner link must not point at freed memory, so getFrame
  // answers the null frame for them from now on.
  for (const symbol_t& symbol : record->symbols) {
    // A frame can also list symbols that another frame owns; their link must survive the end of
    // this one.
    if (symbol.handle->owner == record) symbol.handle->owner = nullptr;
  }
  // Deleting the record drops its symbol handles and so frees the symbols nobody else holds, which
  // is why the owner links are cut first.
  delete record;
}

frame_t frame_t::createFrame() { return frame_t(Handle(new Record())); }

frame_t frame_t::createFrame(const frame_t& parent) {
  Handle record(new Record());
  record->hasParent = true;
  record->parent = parent.handle.get();
  return frame_t(std::move(record));
}

uint32_t frame_t::getSize() const { return handle->symbols.size(); }
symbol_t& frame_t::operator[](int32_t i) { return handle->symbols[i]; }
const symbol_t& frame_t::operator[](int32_t i) const { return handle->symbols[i]; }

int32_t frame_t::getIndexOf(const std::string& name) const {
  auto it = handle->index.find(name);
  return it == handle->index.end() ? -1 : it->second;
}

int32_t frame_t::getIndexOf(const symbol_t& symbol) const {
  const std::vector<symbol_t>& symbols = handle->symbols;
  for (size_t i = 0; i < symbols.size(); ++i) {
    if (symbols[i] == symbol) return int32_t(i);
  }
  return -1;
}

bool frame_t::hasParent() const { return handle->hasParent; }

frame_t frame_t::getParent() const {
  if (!handle->hasParent) throw NoParentException();
  return frame_t(Handle::share(handle->parent));
}

bool frame_t::resolve(const std::string& name, symbol_t& symbol) const {
  // Follows uncounted links, so every enclosing frame must still be alive during a lookup.
  for (const Record* frame = handle.get(); frame != nullptr;) {
    auto it = frame->index.find(name);
    if (it != frame->index.end()) {
      symbol = frame->symbols[it->second];
      return true;
    }
    frame = frame->hasParent ? frame->parent : nullptr;
  }
  return false;
}

void frame_t::append(const symbol_t& symbol) {
  handle->symbols.push_back(symbol);
  const std::string& name = symbol.handle->name;
  // Overwriting the entry lets the latest declaration win: a second "x" appended at position 1
  // changes the index from 0 to 1, and both symbols stay listed. Unnamed symbols get no entry.
  if (!name.empty()) handle->index[name] = int32_t(handle->symbols.size() - 1);
}

symbol_t frame_t::addSymbol(const std::string& name, const type_t& type, void* user) {
  auto* record = new symbol_t::Record();
  record->owner = handle.get();
  record->type = type;
  record->user = user;
  record->name = name;
  symbol_t symbol(record);
  append(symbol);
  return symbol;
}

void frame_t::add(const symbol_t& symbol) { append(symbol); }

void frame_t::add(const frame_t& frame) {
  // Copy first: adding a frame to itself must not iterate over a growing array.
  const std::vector<symbol_t> symbols = frame.handle->symbols;
  for (const symbol_t& symbol : symbols) append(symbol);
}

void frame_t::moveTo(frame_t target) {
  // Without this return, append would grow the array the loop is walking, and the clear below
  // would then lose every symbol.
  if (target.handle == handle) return;
  for (const symbol_t& symbol : handle->symbols) {
    target.append(symbol);
    symbol.handle->owner = target.handle.get();
  }
  handle->symbols.clear();
  handle->index.clear();
}

// Positions behind a removed symbol shift down, so everything is appended anew: with x, y and z
// listed, removing y moves z from 2 to 1. As append reads the present name, a symbol renamed
// earlier is indexed under its new name from here on.
void frame_t::remove(const symbol_t& symbol) {
  const std::vector<symbol_t> symbols = handle->symbols;
  handle->symbols.clear();
  handle->index.clear();
  for (const symbol_t& s : symbols) {
    if (s == symbol) continue;
    append(s);
    s.handle->owner = handle.get();
  }
}

std::ostream& operator<<(std::ostream& o, const symbol_t& symbol) {
  return o << symbol.getType() << ' ' << symbol.getName();
}

std::ostream& operator<<(std::ostream& o, const frame_t& frame) {
  o << '{';
  for (uint32_t i = 0; i < frame.getSize(); ++i) {
    if (i > 0) o << ", ";
    o << frame[i];
  }
  return o << '}';
}

}  // namespace QELT
