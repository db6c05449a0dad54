/*
 * Checks the counting rules that every library object inherits from IRZType, the forms of new that
 * create one, the default Equals and Hash, and the owning reference RZRef. An object starts with
 * one count, which belongs to its creator, and is destroyed when the last is released.
 * TrackedObject makes that moment visible by adding its id to a vector.
 */
#include "foundation/base/type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/malloc_allocator.h"
#include "foundation/base/ref.h"
#include "foundation/base/rz_memory.h"
#include "tracked_object.h"

namespace rzfoundation {
namespace {

using testing::TrackedObject;

TEST(TypeTest, CountingNullDoesNothing) {
  // The class is given explicitly because it cannot be deduced from nullptr.
  EXPECT_EQ(IRZType::Retain<IRZType>(nullptr), nullptr);
  IRZType::Release(nullptr);
  EXPECT_EQ(IRZType::AutoRelease<IRZType>(nullptr), nullptr);
}

TEST(TypeTest, CreatorOwnsTheFirstCount) {
  std::vector<int> destroyed;
  auto* object = new TrackedObject(1, &destroyed);
  EXPECT_EQ(object->RetainCount(), 1);
  // Retain returns its argument, so it can be used inside an expression.
  EXPECT_EQ(IRZType::Retain(object), object);
  EXPECT_EQ(object->RetainCount(), 2);
  IRZType::Release(object);
  EXPECT_TRUE(destroyed.empty());
  IRZType::Release(object);
  EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST(TypeTest, ImmortalObjectIsNeverCountedOrDestroyed) {
  std::vector<int> destroyed;
  // The object is never destroyed, so its storage must last as long as the program. It must also
  // be aligned for the class, which a plain byte array need not be.
  alignas(TrackedObject) static unsigned char storage[sizeof(TrackedObject)];
  auto* object = new (base::kStaticStorage, storage) TrackedObject(7, &destroyed);
  base::AutoReleaseScope pool;
  // Each round gives back more than it takes: one Retain against two Releases and an AutoRelease.
  // An ordinary object would reach 1 + 1 - 2 = 0 in the first round.
  for (int i = 0; i < 3; ++i) {
    IRZType::Retain(object);
    IRZType::Release(object);
    IRZType::Release(object);
    IRZType::AutoRelease(object);
  }
  EXPECT_EQ(object->RetainCount(), base::kImmortalCount);
  EXPECT_TRUE(object->IsImmortal());
  EXPECT_TRUE(destroyed.empty());
}

TEST(TypeTest, PlacementFormStartsWithOneCount) {
  std::vector<int> destroyed;
  alignas(TrackedObject) unsigned char storage[sizeof(TrackedObject)];
  auto* object = new (storage) TrackedObject(1, &destroyed);
  EXPECT_EQ(object->RetainCount(), 1);
  // The storage is a local array and not a heap block, so the object is ended by calling its
  // destructor and not by Release.
  object->~TrackedObject();
}

TEST(TypeTest, ExtraFormZeroFillsTheTrailingStorage) {
  std::vector<int> destroyed;
  constexpr std::size_t kExtra = 64;
  auto* object = new (kExtra) TrackedObject(1, &destroyed);
  // The extra bytes start right behind the object, at object + 1. The number given to new counts
  // bytes beyond the size of the class.
  const auto* trailing = reinterpret_cast<const unsigned char*>(object + 1);
  for (std::size_t i = 0; i < kExtra; ++i) ASSERT_EQ(trailing[i], 0) << i;
  EXPECT_EQ(object->RetainCount(), 1);
  IRZType::Release(object);
  EXPECT_EQ(destroyed.size(), 1u);
}

// Both objects have the id 1, so equal content does not make them equal; being the same object
// does.
TEST(TypeTest, DefaultEqualsIsIdentity) {
  std::vector<int> destroyed;
  RZRef<TrackedObject> a(new TrackedObject(1, &destroyed));
  RZRef<TrackedObject> b(new TrackedObject(1, &destroyed));
  EXPECT_TRUE(a->Equals(a.Get()));
  EXPECT_FALSE(a->Equals(b.Get()));
  EXPECT_FALSE(a->Equals(nullptr));
}

TEST(TypeTest, DefaultHashFoldsTheAddressHalves) {
  std::vector<int> destroyed;
  RZRef<TrackedObject> object(new TrackedObject(1, &destroyed));
  const auto address = reinterpret_cast<std::uintptr_t>(object.Get());
  // The lower and upper 32 bits are combined with exclusive or: the address 0x0000000100000010
  // gives 0x10 ^ 0x01 = 0x11.
  EXPECT_EQ(object->Hash(),
            static_cast<std::uint32_t>(address) ^ static_cast<std::uint32_t>(address >> 32));
}

TEST(RefTest, GivesItsCountBackUnlessDetached) {
  std::vector<int> destroyed;
  TrackedObject* kept;
  {
    RZRef<TrackedObject> owner(new TrackedObject(1, &destroyed));
    RZRef<TrackedObject> copy = owner;
    // Copying a reference adds a count. Both references end with the block, which takes object 1
    // from 2 to 0.
    EXPECT_EQ(owner->RetainCount(), 2);
    RZRef<TrackedObject> detached(new TrackedObject(2, &destroyed));
    // Detach hands the count to the caller, so the end of the block leaves object 2 alive until
    // kept is released by hand.
    kept = detached.Detach();
  }
  EXPECT_EQ(destroyed, std::vector<int>{1});
  IRZType::Release(kept);
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace rzfoundation
