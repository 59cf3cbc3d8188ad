/*
 * Checks the counting of ObjectRef by watching the reference count and a counter that lives
 * outside the object and is raised by its destructor. The counter has to be outside because the
 * object cannot be read once it is gone. One class replaces destroy() instead, to show that the
 * last release goes through the virtual call.
 */
#include "base/object.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Records its own destruction in a counter owned by the test.
class Tracked : public base::Object {
 public:
  explicit Tracked(int* destroyCount) : destroyed(destroyCount) {}
  ~Tracked() override { ++*destroyed; }

 private:
  int* destroyed;
};

class Derived : public Tracked {
 public:
  using Tracked::Tracked;
};

// Overrides destroy to recycle instead of deleting.
class Recycled : public base::Object {
 public:
  void destroy() override { ++recycled; }
  int recycled = 0;
};

TEST(ObjectRef, LastReleaseDestroys) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  EXPECT_EQ(object->refCount(), 0);
  {
    ObjectRef<Tracked> ref(object);
    EXPECT_EQ(object->refCount(), 1);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjectRef, TwoReferences) {
  int destroyed = 0;
  ObjectRef<Tracked> first(new Tracked(&destroyed));
  ObjectRef<Tracked> second = first;
  EXPECT_EQ(first->refCount(), 2);
  EXPECT_TRUE(first == second);
  first.reset();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(second->refCount(), 1);
  second = nullptr;
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjectRef, SelfAssignmentKeepsTheOnlyReference) {
  int destroyed = 0;
  ObjectRef<Tracked> ref(new Tracked(&destroyed));
  ObjectRef<Tracked>& alias = ref;
  // The new reference is taken first, so the count goes 1, 2, 1 and never touches 0.
  ref = alias;
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(ref->refCount(), 1);
  ref = ref.get();  // from a raw pointer to the same object
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(ref->refCount(), 1);
  // The alias is the same handle, so the address check skips the move and the pointer stays.
  ref = std::move(alias);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(ref->refCount(), 1);
}

TEST(ObjectRef, AssignmentDropsTheOldPointee) {
  int destroyedA = 0;
  int destroyedB = 0;
  ObjectRef<Tracked> ref(new Tracked(&destroyedA));
  ObjectRef<Tracked> other(new Tracked(&destroyedB));
  // The first object falls from 1 to 0 and dies here; the second is now held by both handles.
  ref = other;
  EXPECT_EQ(destroyedA, 1);
  EXPECT_EQ(other->refCount(), 2);
  ObjectRef<Tracked> moved = std::move(other);
  EXPECT_TRUE(other.isNull());
  EXPECT_EQ(moved->refCount(), 2);
  // Both handles hold the same object: the move empties ref and drops the old reference of moved,
  // so the count goes from 2 to 1.
  moved = std::move(ref);
  EXPECT_EQ(moved->refCount(), 1);
  EXPECT_EQ(destroyedB, 0);
}

TEST(ObjectRef, NullReferencesTouchNothing) {
  ObjectRef<Tracked> empty;
  EXPECT_FALSE(empty);
  empty.reset();
  empty = nullptr;
  ObjectRef<Tracked> copy = empty;
  EXPECT_TRUE(copy == nullptr);
  base::destroyObject(nullptr);
}

TEST(ObjectRef, ConvertsUpTheClassTree) {
  int destroyed = 0;
  ObjectRef<Derived> derived(new Derived(&destroyed));
  ObjectRef<Tracked> base = derived;
  ObjectRef<base::Object> root = base;
  EXPECT_EQ(root->refCount(), 3);
  derived.reset();
  base.reset();
  EXPECT_EQ(destroyed, 0);
  root.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjectRef, LastReleaseCallsTheVirtualDestroy) {
  Recycled recycled;  // on the stack: never deleted through counting
  {
    ObjectRef<Recycled> a(&recycled);
    ObjectRef<Recycled> b(&recycled);
  }
  // At the end of the block b drops the count from 2 to 1 and a from 1 to 0, so destroy() runs
  // once.
  EXPECT_EQ(recycled.recycled, 1);
  EXPECT_EQ(recycled.refCount(), 0);
}

TEST(Object, CopyStartsUncounted) {
  int destroyed = 0;
  ObjectRef<Tracked> ref(new Tracked(&destroyed));
  Tracked copy(*ref);
  EXPECT_EQ(copy.refCount(), 0);
}

}  // namespace
