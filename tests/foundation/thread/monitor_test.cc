#include "foundation/thread/monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/base/ref.h"
#include "foundation/thread/monitor_table.h"
#include "foundation/thread/synchronized.h"
#include "support/forked_child.h"
#include "support/wait.h"

namespace rzfoundation {
namespace thread {
namespace {

// Long enough to mean "until notified".
constexpr double kNoLimit = 1e7;

// A plain object to synchronize on.
class Lockable : public IRZType {};

RZRef<Lockable> NewLockable() { return RZRef<Lockable>(new Lockable); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const IRZType* OwnerOf(const MonitorRecord* record) {
  return MonitorTable::Shared().GetOwner(record);
}

TEST(MonitorTest, NullObjectLocksNothing) {
  EXPECT_EQ(IRZMonitor::Enter(nullptr), nullptr);
  RZSynchronized hold(nullptr);
  EXPECT_EQ(hold.GetRecord(), nullptr);
  // Each returns at once; a wait would last for days.
  hold.WaitFor(kNoLimit);
  hold.Notify();
  hold.NotifyAll();
}

TEST(MonitorTest, ReentryUsesOneRecordThatIsFreeAfterTheLastLeave) {
  RZRef<Lockable> object = NewLockable();
  MonitorRecord* record;
  {
    RZSynchronized outer(object.Get());
    record = outer.GetRecord();
    EXPECT_EQ(OwnerOf(record), object.Get());
    EXPECT_EQ(record->GetRecursion(), 1);
    {
      RZSynchronized inner(object.Get());
      EXPECT_EQ(inner.GetRecord(), record);
      EXPECT_EQ(record->GetRecursion(), 2);
    }
    EXPECT_EQ(record->GetRecursion(), 1);
    EXPECT_EQ(OwnerOf(record), object.Get());
  }
  EXPECT_EQ(OwnerOf(record), nullptr);
}

TEST(MonitorTest, FreeRecordsServeOtherObjectsWithoutAllocating) {
  RZRef<Lockable> first = NewLockable();
  RZRef<Lockable> second = NewLockable();
  RZRef<Lockable> third = NewLockable();
  MonitorRecord* firstRecord;
  MonitorRecord* secondRecord;
  {
    RZSynchronized holdFirst(first.Get());
    RZSynchronized holdSecond(second.Get());
    firstRecord = holdFirst.GetRecord();
    secondRecord = holdSecond.GetRecord();
  }
  EXPECT_NE(firstRecord, secondRecord);
  const std::int32_t records = MonitorTable::Shared().GetRecordCount();
  RZSynchronized holdThird(third.Get());
  EXPECT_EQ(holdThird.GetRecord(), firstRecord);
  EXPECT_EQ(MonitorTable::Shared().GetRecordCount(), records);
}

// A record stands for one object after another, so two records can be
// taken in both orders although no two objects ever are: the thread
// sanitizer tree must not report that as a potential deadlock.
TEST(MonitorTest, ReusedRecordsTakenInTheOtherOrderAreNoLockOrderInversion) {
  RZRef<Lockable> outer = NewLockable();
  RZRef<Lockable> inner = NewLockable();
  MonitorRecord* outerRecord;
  MonitorRecord* innerRecord;
  {
    RZSynchronized holdOuter(outer.Get());
    RZSynchronized holdInner(inner.Get());
    outerRecord = holdOuter.GetRecord();
    innerRecord = holdInner.GetRecord();
  }
  // A placeholder takes the first free record, so that the next object gets
  // the second; once the placeholder has let go, the first is free again.
  RZRef<Lockable> placeholder = NewLockable();
  RZRef<Lockable> later = NewLockable();
  RZRef<Lockable> latest = NewLockable();
  auto holdPlaceholder = std::make_unique<RZSynchronized>(placeholder.Get());
  RZSynchronized holdLater(later.Get());
  holdPlaceholder.reset();
  RZSynchronized holdLatest(latest.Get());
  EXPECT_EQ(holdLater.GetRecord(), innerRecord);
  EXPECT_EQ(holdLatest.GetRecord(), outerRecord);
}

// Runs in a fresh process, so that the table is seen from its first use.
void ReportTableGrowth() {
  MonitorTable& table = MonitorTable::Shared();
  const std::int32_t unused = table.GetRecordCount();
  std::vector<RZRef<Lockable>> objects;
  for (int i = 0; i < 6; ++i) objects.push_back(NewLockable());
  std::int32_t firstUse;
  std::int32_t sixLocked;
  {
    RZSynchronized hold0(objects[0].Get());
    firstUse = table.GetRecordCount();
    RZSynchronized hold1(objects[1].Get());
    RZSynchronized hold2(objects[2].Get());
    RZSynchronized hold3(objects[3].Get());
    RZSynchronized hold4(objects[4].Get());
    RZSynchronized hold5(objects[5].Get());
    sixLocked = table.GetRecordCount();
  }
  std::fprintf(stderr, "records: %d, %d, %d, %d\n", unused, firstUse, sixLocked,
               table.GetRecordCount());
  std::exit(0);
}

TEST(MonitorDeathTest, TableStartsWithFiveRecordsAndNeverShrinks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReportTableGrowth(), ::testing::ExitedWithCode(0), "records: 0, 5, 6, 6\n");
}

TEST(MonitorTest, AdmitsOneThreadAtATime) {
  RZRef<Lockable> object = NewLockable();
  // Deliberately not atomic: only the monitor keeps the increments whole.
  long counter = 0;
  constexpr int kThreads = 4;
  constexpr int kIncrements = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        RZSynchronized hold(object.Get());
        ++counter;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, kThreads * kIncrements);
}

TEST(MonitorTest, WaitForReleasesEveryLevelUntilNotified) {
  RZRef<Lockable> object = NewLockable();
  bool otherGotIn = false;
  RZSynchronized outer(object.Get());
  RZSynchronized inner(object.Get());
  // The other thread can only get in while this one waits.
  std::thread other([&] {
    RZSynchronized hold(object.Get());
    otherGotIn = true;
    hold.Notify();
  });
  while (!otherGotIn) inner.WaitFor(kNoLimit);
  EXPECT_EQ(inner.GetRecord()->GetRecursion(), 2);
  EXPECT_EQ(inner.GetRecord()->GetWaiters(), 0);
  other.join();
}

TEST(MonitorTest, WaitForTimesOutWithTheDepthRestored) {
  RZRef<Lockable> object = NewLockable();
  RZSynchronized outer(object.Get());
  RZSynchronized inner(object.Get());
  const auto start = std::chrono::steady_clock::now();
  inner.WaitFor(0.5);
  EXPECT_GE(SecondsSince(start), 0.4);
  EXPECT_EQ(inner.GetRecord()->GetRecursion(), 2);
  EXPECT_EQ(inner.GetRecord()->GetWaiters(), 0);
}

TEST(MonitorTest, NotifyWithoutWaiterIsNotKept) {
  RZRef<Lockable> object = NewLockable();
  RZSynchronized hold(object.Get());
  hold.Notify();
  hold.NotifyAll();
  const auto start = std::chrono::steady_clock::now();
  hold.WaitFor(0.3);
  EXPECT_GE(SecondsSince(start), 0.2);
}

TEST(MonitorTest, NotifyAllWakesEveryWaiterAndTheLastOneResetsIt) {
  constexpr int kWaiters = 3;
  RZRef<Lockable> object = NewLockable();
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&] {
      RZSynchronized hold(object.Get());
      // One wait each, not a loop: only NotifyAll ends it.
      hold.WaitFor(kNoLimit);
      ++woken;
    });
  }
  // Each waiter counts itself in before it lets the monitor go, so the
  // count says when all of them wait.
  MonitorRecord* record = nullptr;
  ASSERT_TRUE(test_agent::WaitUntil("every waiter to wait", [&] {
    RZSynchronized hold(object.Get());
    if (hold.GetRecord()->GetWaiters() != kWaiters) return false;
    hold.NotifyAll();
    record = hold.GetRecord();
    return true;
  }));
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(woken, kWaiters);

  // The record is the first free one again; its event must be reset.
  RZSynchronized hold(object.Get());
  ASSERT_EQ(hold.GetRecord(), record);
  const auto start = std::chrono::steady_clock::now();
  hold.WaitFor(0.3);
  EXPECT_GE(SecondsSince(start), 0.2);
}

#ifndef _WIN32
// A forked child has none of the threads that were inside monitors at the
// fork: it locks an object whose monitor another thread held there.
TEST(MonitorTest, AForkedChildLocksWhatAnotherThreadHeldAtTheFork) {
  RZRef<Lockable> held = NewLockable();
  const pid_t child = test_agent::ForkWhileAnotherThreadHolds(
      [&](const std::function<void()>& untilForked) {
        RZSynchronized hold(held.Get());
        untilForked();
      },
      [&] {
        RZSynchronized hold(held.Get());
        return hold.GetRecord() != nullptr && hold.GetRecord()->GetRecursion() == 1 ? 0 : 1;
      });
  ASSERT_GE(child, 0);
  EXPECT_TRUE(test_agent::AwaitChildEnd(child).ExitedWith(0));
}
#endif

}  // namespace
}  // namespace thread
}  // namespace rzfoundation
