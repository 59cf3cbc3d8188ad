#include "pipeline/connectable_collection.h"

#include <utility>

namespace pipeline {

ConnectableCollection::~ConnectableCollection() { clear(); }

void ConnectableCollection::add(Connectable* stage) {
  if (stage == nullptr) return;
  first = new Node{first, stage};
}

void ConnectableCollection::setProperty(const char* key, const void* value) {
  for (Node* node = first; node != nullptr; node = node->next) node->member->setProperty(key, value);
}

void ConnectableCollection::prepare() {
  for (Node* node = first; node != nullptr; node = node->next) node->member->prepare();
}

void ConnectableCollection::cleanup() {
  for (Node* node = first; node != nullptr; node = node->next) node->member->cleanup();
}

void ConnectableCollection::clear() {
  // The list is detached first, so a member's destructor that reaches back into the collection
  // sees it empty.
  Node* node = std::exchange(first, nullptr);
  while (node != nullptr) {
    Node* next = node->next;
    delete node->member;
    delete node;
    node = next;
  }
}

}  // namespace pipeline
