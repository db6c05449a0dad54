// What a forked child finds of the waits that the parent's other threads
// were in at the fork: none, on any object, and no object's lock held.
#ifndef _WIN32

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/posix/handle.h"
#include "platform/posix/thread_object.h"
#include "platform/posix/wait.h"
#include "platform/win32.h"
#include "support/forked_child.h"
#include "support/wait.h"

namespace {

// Bounds the waits of the threads below, so that a wait never ended fails.
const DWORD kPatienceMs =
    static_cast<DWORD>(std::chrono::milliseconds(test_agent::kPatience).count());

bool SomeThreadWaitsFor(HANDLE handle) {
  std::shared_ptr<platform::Waitable> object =
      std::dynamic_pointer_cast<platform::Waitable>(platform::FindHandle(handle));
  return object != nullptr && object->HasWaiters();
}

DWORD WaitFor(const std::vector<HANDLE>& objects, BOOL all) {
  if (objects.size() == 1) return WaitForSingleObject(objects[0], kPatienceMs);
  return WaitForMultipleObjects(static_cast<DWORD>(objects.size()), objects.data(), all,
                                kPatienceMs);
}

// Closed when the test ends.
class ForkedWaitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HANDLE handle : handles_) CloseHandle(handle);
  }

  HANDLE Keep(HANDLE handle) {
    EXPECT_NE(handle, nullptr);
    handles_.push_back(handle);
    return handle;
  }

 private:
  std::vector<HANDLE> handles_;
};

// The objects of the waits below.
enum class Object { kEvent, kUnset, kForkingThread };

// A thread of the parent's is blocked in a wait for an auto-reset event,
// alone or among other objects, at the fork. The child, which does not have
// that thread, finds no wait on any of the objects, its own thread's among
// them, and a signal it gives the event stays for its own wait instead of
// going to the parent's.
TEST_F(ForkedWaitTest, AChildKeepsTheSignalsThatTheParentsWaitsWouldHaveTaken) {
  const struct {
    const char* wait;
    std::vector<Object> objects;
    BOOL all;
    // The handle of the forking thread is closed while the other waits:
    // the child reaches the object as its own thread's only.
    bool closesForkingThread;
    // What the parent's wait returns once the parent sets the event (and
    // the other one for a wait for all).
    DWORD result;
  } cases[] = {
      {"the event alone", {Object::kEvent}, FALSE, false, WAIT_OBJECT_0},
      {"any, the event second", {Object::kUnset, Object::kEvent}, FALSE, false, WAIT_OBJECT_0 + 1},
      {"any of the forking thread and the event",
       {Object::kForkingThread, Object::kEvent},
       FALSE,
       false,
       WAIT_OBJECT_0 + 1},
      {"any of the forking thread, its handle closed, and the event",
       {Object::kForkingThread, Object::kEvent},
       FALSE,
       true,
       WAIT_OBJECT_0 + 1},
      {"all of the event and another",
       {Object::kEvent, Object::kUnset},
       TRUE,
       false,
       WAIT_OBJECT_0},
  };
  HANDLE event = Keep(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  HANDLE unset = Keep(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  // Signalled when the child's one thread ends.
  const std::shared_ptr<platform::ThreadObject> forkingThread = platform::CurrentThreadObject();
  ASSERT_NE(forkingThread, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    HANDLE forking = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                &forking, 0, FALSE, DUPLICATE_SAME_ACCESS));
    std::vector<HANDLE> handles;
    for (Object object : c.objects) {
      handles.push_back(object == Object::kEvent   ? event
                        : object == Object::kUnset ? unset
                                                   : forking);
    }
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitFor(handles, c.all); });
    EXPECT_TRUE(test_agent::WaitUntil("the thread to wait", [&] {
      for (HANDLE handle : handles) {
        if (!SomeThreadWaitsFor(handle)) return false;
      }
      return true;
    }));
    if (c.closesForkingThread) {
      EXPECT_TRUE(CloseHandle(forking));
    }
    const pid_t child = test_agent::ForkChild([&] {
      for (HANDLE handle : {event, unset}) {
        if (SomeThreadWaitsFor(handle)) return 1;
      }
      if (forkingThread->HasWaiters()) return 2;
      if (!SetEvent(event)) return 3;
      return WaitForSingleObject(event, 0) == WAIT_OBJECT_0 ? 0 : 4;
    });
    if (child >= 0) {
      EXPECT_TRUE(test_agent::AwaitChildEnd(child).ExitedWith(0));
    } else {
      ADD_FAILURE() << "no fork";
    }
    // The parent's wait goes on as if there had been no fork.
    if (c.all) {
      EXPECT_TRUE(SetEvent(unset));
    }
    EXPECT_TRUE(SetEvent(event));
    waiter.join();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "a signal of the parent's left over";
    if (!c.closesForkingThread) CloseHandle(forking);
  }
}

// Signalled for good; its lock is the test's to hold.
class HeldWaitable : public platform::Waitable {
 public:
  HeldWaitable() : Waitable(platform::HandleKind::kEvent) {}

  std::mutex& held() const { return lock(); }

 private:
  bool IsSignaled() const override { return true; }
};

// A thread of the parent's held an object's lock at the fork, as a signal
// or a wait does for a moment: the child, which does not have that thread,
// waits for the object all the same.
TEST_F(ForkedWaitTest, AChildWaitsForAnObjectWhoseLockAnotherThreadHeld) {
  auto object = std::make_shared<HeldWaitable>();
  HANDLE handle = Keep(platform::InsertHandle(object));
  const pid_t child = test_agent::ForkWhileAnotherThreadHolds(
      [&](const std::function<void()>& untilForked) {
        std::lock_guard<std::mutex> hold(object->held());
        untilForked();
      },
      [handle] { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0 ? 0 : 1; });
  ASSERT_GE(child, 0);
  EXPECT_TRUE(test_agent::AwaitChildEnd(child).ExitedWith(0));
}

}  // namespace

#endif  // _WIN32
