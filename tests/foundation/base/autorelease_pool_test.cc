/*
 * Checks when and in what order autorelease pools give back the counts handed to them.
 * TrackedObject appends its id to a vector when it is destroyed, so comparing that vector with a
 * list of ids shows the order of a drain. Pools nest per thread, and an object goes to the
 * innermost open one. Tests that need a thread without pools, or the end of a thread, run their
 * body on a new one. The vector must outlive the pool, because the drain writes to it.
 */
#include "foundation/base/autorelease_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/base/ref.h"
#include "foundation/base/type.h"
#include "tracked_object.h"

namespace rzfoundation {
namespace base {
namespace {

using testing::TrackedObject;

// Both ends are included: Range(1, 3) gives 1, 2, 3.
std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// Runs body on a thread of its own, which has never opened a pool.
template <class Body>
void OnNewThread(Body body) {
  std::thread thread(body);
  // Joining before the return keeps the caller's captured locals alive for the body, and lets the
  // caller check what the end of the thread has released.
  thread.join();
}

TEST(AutoReleasePoolTest, ObjectLivesUntilThePoolIsReleased) {
  std::vector<int> destroyed;
  IRZAutoReleasePool* pool = IRZAutoReleasePool::New();
  auto* object = IRZType::AutoRelease(new TrackedObject(1, &destroyed));
  // AutoRelease takes over the creator's count and adds none, so the count is still 1 and the
  // drain brings it to 0.
  EXPECT_EQ(object->RetainCount(), 1);
  EXPECT_TRUE(destroyed.empty());
  pool->Release();
  EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST(AutoReleasePoolTest, ObjectAddedTwiceIsReleasedTwice) {
  std::vector<int> destroyed;
  auto* object = new TrackedObject(1, &destroyed);
  {
    AutoReleaseScope pool;
    // The count goes from 1 to 2 here, and the two entries in the pool take it back to 0.
    // Releasing once per object instead of once per entry would leave it alive at 1.
    IRZType::Retain(object);
    IRZType::AutoRelease(object);
    IRZType::AutoRelease(object);
  }
  EXPECT_EQ(destroyed, std::vector<int>{1});
}

// 127 objects fill the pool's own block; the 128th opens a second one. The
// drain takes the newest block first and each block oldest first.
TEST(AutoReleasePoolTest, DrainsNewestBlockFirstAndEachBlockInInsertionOrder) {
  struct Case {
    int objects;
    std::vector<int> order;
  };
  // The first list is taken by value so that it can be extended and returned without changing the
  // caller's.
  auto concat = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // 300 objects make blocks of 127, 127 and 46: ids 1 to 127, 128 to 254 and 255 to 300. Newest
  // block first gives 255 to 300, then 128 to 254, then 1 to 127.
  const Case cases[] = {
      {127, Range(1, 127)},
      {128, concat({128}, Range(1, 127))},
      {300, concat(concat(Range(255, 300), Range(128, 254)), Range(1, 127))},
  };
  for (const Case& c : cases) {
    std::vector<int> destroyed;
    {
      AutoReleaseScope pool;
      for (int id = 1; id <= c.objects; ++id) {
        IRZType::AutoRelease(new TrackedObject(id, &destroyed));
      }
      EXPECT_TRUE(destroyed.empty());
    }
    EXPECT_EQ(destroyed, c.order) << c.objects << " objects";
  }
}

TEST(AutoReleasePoolTest, OuterReleaseDrainsOpenInnerPoolsFirst) {
  std::vector<int> destroyed;
  IRZAutoReleasePool* outer = IRZAutoReleasePool::New();
  IRZType::AutoRelease(new TrackedObject(1, &destroyed));
  IRZAutoReleasePool* middle = IRZAutoReleasePool::New();
  IRZType::AutoRelease(new TrackedObject(2, &destroyed));
  IRZAutoReleasePool* inner = IRZAutoReleasePool::New();
  IRZType::AutoRelease(new TrackedObject(3, &destroyed));
  EXPECT_NE(outer, middle);
  EXPECT_NE(middle, inner);
  // The middle and inner pools are still open and are drained by this call, innermost first. They
  // must not be released again afterwards.
  outer->Release();
  EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
  {
    // A new scope must work as usual after that, which shows that the thread no longer points at
    // one of the drained inner pools.
    AutoReleaseScope next;
    IRZType::AutoRelease(new TrackedObject(4, &destroyed));
  }
  EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1, 4}));
}

// Autoreleases a new object from its own destructor, that is, while the pool is draining. It then
// copies the list of destroyed ids before the destructor ends, to show whether that object is
// already gone.
class AutoReleasingOnDestruction : public IRZType {
 public:
  AutoReleasingOnDestruction(std::vector<int>* destroyed, std::vector<int>* seenWhileDying)
      : destroyed_(destroyed), seenWhileDying_(seenWhileDying) {}
  ~AutoReleasingOnDestruction() override {
    IRZType::AutoRelease(new TrackedObject(2, destroyed_));
    *seenWhileDying_ = *destroyed_;
  }

 private:
  std::vector<int>* destroyed_;
  std::vector<int>* seenWhileDying_;
};

TEST(AutoReleasePoolTest, AutoReleaseDuringADrainReleasesAtOnce) {
  std::vector<int> destroyed;
  std::vector<int> seenWhileDying;
  {
    AutoReleaseScope pool;
    IRZType::AutoRelease(new AutoReleasingOnDestruction(&destroyed, &seenWhileDying));
    IRZType::AutoRelease(new TrackedObject(3, &destroyed));
  }
  // Object 2 is in the copy, so it was destroyed inside the AutoRelease call. Had it been queued
  // for later, the copy would be empty.
  EXPECT_EQ(seenWhileDying, std::vector<int>{2});
  EXPECT_EQ(destroyed, (std::vector<int>{2, 3}));
}

TEST(AutoReleasePoolTest, BottomPoolIsReusedAndKeepsLateObjects) {
  // On a new thread the first pool opened is sure to be the bottom one; on the test's own thread
  // another could lie below it.
  OnNewThread([] {
    std::vector<int> destroyed;
    IRZAutoReleasePool* first = IRZAutoReleasePool::New();
    first->Release();
    // While idle the bottom pool still collects, silently, until its next
    // scope ends.
    IRZType::AutoRelease(new TrackedObject(1, &destroyed));
    IRZAutoReleasePool* second = IRZAutoReleasePool::New();
    // The same pool object comes back, and opening it again does not drain it: object 1, added in
    // between, goes with the second release.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(destroyed.empty());
    second->Release();
    EXPECT_EQ(destroyed, std::vector<int>{1});
  });
}

TEST(AutoReleasePoolTest, AutoReleaseWithNoPoolWarnsAndLeaks) {
  OnNewThread([] {
    std::vector<int> destroyed;
    auto* object = new TrackedObject(1, &destroyed);
    ::testing::internal::CaptureStderr();
    // With no pool to take the count, the call still returns the object, so callers can go on
    // using it.
    EXPECT_EQ(IRZType::AutoRelease(object), object);
    IRZType::AutoRelease(IRZType::Retain(object));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Neither count was given back: one from the creator and one from Retain.
    EXPECT_EQ(object->RetainCount(), 2);
    const std::string warning = "ERROR *** IRZAutoReleasePool: Object ";
    const std::size_t first = log.find(warning);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching from just past the first hit proves that the second call warned too.
    EXPECT_NE(log.find(warning, first + 1), std::string::npos) << log;
    EXPECT_NE(log.find(" of class rzfoundation::testing::TrackedObject autoreleased with no pool "
                       "in place - just leaking\r\n"),
              std::string::npos)
        << log;
    // The test gives back both leaked counts itself, which also shows that the object was left
    // intact.
    IRZType::Release(object);
    IRZType::Release(object);
    EXPECT_EQ(destroyed, std::vector<int>{1});
  });
}

// The body opens two pools and releases neither. The end of the thread drains them, inner before
// outer, hence 2 before 1.
TEST(AutoReleasePoolTest, ThreadEndReleasesWhatItsPoolsHold) {
  std::vector<int> destroyed;
  OnNewThread([&destroyed] {
    IRZAutoReleasePool::New();
    IRZType::AutoRelease(new TrackedObject(1, &destroyed));
    IRZAutoReleasePool::New();
    IRZType::AutoRelease(new TrackedObject(2, &destroyed));
  });
  EXPECT_EQ(destroyed, (std::vector<int>{2, 1}));
}

}  // namespace
}  // namespace base
}  // namespace rzfoundation
