/*
 * Checks the life of Thread objects: adoption of threads the library did not start, starting,
 * joining, names, priorities, locals, and what happens when a runnable throws. Promises hold
 * threads at known points, so the checks do not depend on timing. Results written by a thread are
 * read only after joining it, which orders the accesses. Create hands its count to an RZRef, while
 * the result of Start is left to the open pool. Checks that need untouched process state, or that
 * may end the process, run as death tests.
 */
#include "foundation/thread/native_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "function_runnable.h"

namespace rzfoundation {
namespace thread {
namespace {

using testing::FunctionRunnable;

RZRef<IRZRunnable> Runnable(std::function<void()> body) {
  return RZRef<IRZRunnable>(new FunctionRunnable(std::move(body)));
}

std::string Text(const data::IRZString* text) {
  return text != nullptr ? text->GetUTF8() : "(null)";
}

// Keeps a started thread running until the test lets it go.
class ParkedThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thread blocks here until TearDown, so the tests see it alive throughout.
    RZRef<IRZRunnable> runnable = Runnable([this] { release_.get_future().wait(); });
    // Not a literal, so that the thread holds the name's only count.
    RZRef<data::IRZString> name(data::CreateStringWithFormat("parked"));
    // The local references end with SetUp; from then on the thread object keeps the runnable and
    // the name.
    thread_.Reset(Thread::Create(runnable.Get(), name.Get(), 0));
  }

  void TearDown() override {
    // The release must come before the join, or the join would wait forever.
    release_.set_value();
    thread_->Join();
  }

  // Declared first and so destroyed last, after the reference to the thread is gone.
  base::AutoReleaseScope pool_;
  std::promise<void> release_;
  RZRef<Thread> thread_;
};

TEST(ThreadTest, TheLoadingThreadIsAdoptedOnceAsMain) {
  base::AutoReleaseScope pool;
  Thread* main = Thread::Current();
  EXPECT_EQ(Thread::Current(), main);
  EXPECT_EQ(Text(main->GetName()), "Main");
  // An adopted thread was already running, so there is no runnable to report.
  EXPECT_EQ(main->GetRunnable(), nullptr);
  // One count for the thread's record, one that keeps the object forever.
  EXPECT_EQ(main->RetainCount(), 2);
  EXPECT_TRUE(main->IsAlive());
  // Joining the own thread returns at once; otherwise the test would hang here.
  main->Join();
}

// Runs in a fresh process, so that no thread has been numbered before.
void ReportAdoptedNames() {
  std::string names;
  for (int i = 0; i < 2; ++i) {
    // Each thread is joined before the next one starts, so the numbering is fixed and names is not
    // written by two threads at once.
    std::thread([&] {
      base::AutoReleaseScope pool;
      names += Text(Thread::Current()->GetName()) + " ";
    }).join();
  }
  std::fprintf(stderr, "names: %s\n", names.c_str());
  std::exit(0);
}

TEST(ThreadDeathTest, OtherThreadsAreNumberedInTheOrderOfTheirFirstCalls) {
  // The threadsafe style runs the test binary anew for the death test, so threads adopted by
  // earlier tests do not shift the numbers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReportAdoptedNames(), ::testing::ExitedWithCode(0),
              "names: RZThread-1 RZThread-2 \n");
}

TEST(ThreadTest, AdoptedThreadKeepsItsObjectAndMayChangeItsPriority) {
  std::thread([] {
    base::AutoReleaseScope pool;
    Thread* self = Thread::Current();
    EXPECT_EQ(Thread::Current(), self);
    EXPECT_EQ(self->RetainCount(), 1);
    EXPECT_TRUE(self->IsAlive());
    self->SetPriority(0.5);
    // The priority 0.5 is rounded to level 1 and read back as (1 + 15) / 30, not as 0.5.
    EXPECT_DOUBLE_EQ(self->GetPriority(), 16.0 / 30);
  }).join();
}

TEST(ThreadTest, StartedThreadRunsItsRunnableAsItsCurrentThread) {
  base::AutoReleaseScope pool;
  Thread* seen = nullptr;
  std::string seenName;
  std::promise<void> release;
  RZRef<IRZRunnable> runnable = Runnable([&] {
    // Waiting first keeps the thread alive for the checks made before the release.
    release.get_future().wait();
    base::AutoReleaseScope inner;
    seen = Thread::Current();
    seenName = Text(seen->GetName());
  });
  Thread* thread = Thread::Start(runnable.Get(), RZ_LITERAL("worker"), 0);
  EXPECT_EQ(thread->GetRunnable(), runnable.Get());
  EXPECT_TRUE(thread->IsAlive());
  // A limit of 0 has to return although the thread is still blocked.
  thread->JoinFor(0);
  EXPECT_TRUE(thread->IsAlive());
  release.set_value();
  thread->Join();
  EXPECT_FALSE(thread->IsAlive());
  EXPECT_EQ(seen, thread);
  EXPECT_EQ(seenName, "worker");
}

TEST(ThreadTest, StartRefusesANullRunnableOrName) {
  base::AutoReleaseScope pool;
  RZRef<IRZRunnable> runnable = Runnable([] {});
  // Each row has a single null, so both checks are tested on their own.
  const struct {
    IRZRunnable* runnable;
    data::IRZString* name;
  } cases[] = {{nullptr, RZ_LITERAL("worker")}, {runnable.Get(), nullptr}};
  for (const auto& c : cases) {
    EXPECT_THROW(Thread::Start(c.runnable, c.name, 0), base::RZNullPtr);
  }
}

TEST(ThreadTest, JoinOnTheOwnThreadReturnsAtOnce) {
  // If either call really waited for its own thread, the runnable would not return and the outer
  // join would hang.
  bool joinedItself = false;
  RZRef<IRZRunnable> runnable = Runnable([&] {
    Thread::Current()->Join();
    Thread::Current()->JoinFor(1e7);
    joinedItself = true;
  });
  RZRef<Thread> thread(Thread::Create(runnable.Get(), RZ_LITERAL("self-joiner"), 0));
  thread->Join();
  EXPECT_TRUE(joinedItself);
}

TEST(ThreadTest, LocalsAreOneMapClearedWhenTheRunnableReturns) {
  // The start value -1 cannot be a count, so it shows if the runnable did not run.
  std::int32_t countInside = -1;
  RZRef<IRZRunnable> runnable = Runnable([&] {
    data::IRZMutableMap* locals = Thread::Current()->GetLocals();
    EXPECT_EQ(Thread::Current()->GetLocals(), locals);
    locals->Put(RZ_LITERAL("key"), RZ_LITERAL("value"));
    countInside = locals->GetCount();
  });
  RZRef<Thread> thread(Thread::Create(runnable.Get(), RZ_LITERAL("worker"), 0));
  thread->Join();
  EXPECT_EQ(countInside, 1);
  // The map can still be reached through the thread object after the end, and clearing it must be
  // finished by the time the join returns.
  EXPECT_EQ(thread->GetLocals()->GetCount(), 0);
}

// Tells when it is destroyed, which happens with the thread object that holds
// it.
class ObservedRunnable : public IRZRunnable {
 public:
  // The promise is borrowed, so it must outlive this object.
  ObservedRunnable(std::shared_future<void> release, std::promise<void>* destroyed)
      : release_(std::move(release)), destroyed_(destroyed) {}
  // A promise can be set only once, so each instance needs its own.
  ~ObservedRunnable() override { destroyed_->set_value(); }

  void Run() override { release_.wait(); }

 private:
  std::shared_future<void> release_;
  std::promise<void>* destroyed_;
};

TEST(ThreadTest, RunningThreadKeepsItsObjectAfterTheCreatorLetsGo) {
  std::promise<void> release;
  std::promise<void> destroyed;
  {
    base::AutoReleaseScope pool;
    RZRef<IRZRunnable> runnable(new ObservedRunnable(release.get_future().share(), &destroyed));
    // The returned object is not kept. After the block the pool and the local reference are gone,
    // and only the running thread keeps its object.
    Thread::Start(runnable.Get(), RZ_LITERAL("worker"), 0);
  }
  std::future<void> destroyedFuture = destroyed.get_future();
  // A zero wait only polls. The runnable is still blocked, so its destruction at this point would
  // mean the object was lost too early.
  EXPECT_EQ(destroyedFuture.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  release.set_value();
  // Returns once the body has ended and given its count back.
  destroyedFuture.wait();
}

TEST(ThreadTest, EndedThreadKeepsItsObjectWhileTheCreatorHoldsIt) {
  base::AutoReleaseScope pool;
  std::promise<void> release;
  std::promise<void> destroyed;
  // Released in advance, so that the runnable returns as soon as it runs.
  release.set_value();
  RZRef<IRZRunnable> runnable(new ObservedRunnable(release.get_future().share(), &destroyed));
  RZRef<Thread> thread(Thread::Create(runnable.Get(), RZ_LITERAL("worker"), 0));
  // Without this, the test's own count would keep the runnable alive and the last check could not
  // succeed.
  runnable.Reset();
  thread->Join();
  EXPECT_EQ(Text(thread->GetName()), "worker");
  std::future<void> destroyedFuture = destroyed.get_future();
  EXPECT_EQ(destroyedFuture.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Dropping the last count destroys thread and runnable on this thread, so the poll below finds
  // the promise already set.
  thread.Reset();
  EXPECT_EQ(destroyedFuture.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST(ThreadTest, SleepWaitsAtLeastTheTime) {
  const auto start = std::chrono::steady_clock::now();
  Thread::Sleep(0.2);
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.15);
}

TEST_F(ParkedThreadTest, NameIsReplacedByACopy) {
  data::IRZString* oldName;
  {
    // GetName may leave a count in the open pool; draining it here keeps the later RetainCount
    // exact. The pointer stays usable because the thread still holds the name.
    base::AutoReleaseScope peek;
    oldName = thread_->GetName();
  }
  data::IRZMutableString* newName = data::MutableCopy(RZ_LITERAL("renamed"));
  {
    // The old name lives until this pool ends, so oldName must not be used after the block.
    base::AutoReleaseScope inner;
    thread_->SetName(newName);
    // The old name's count went into this pool, not away.
    EXPECT_EQ(oldName->RetainCount(), 1);
    EXPECT_EQ(Text(oldName), "parked");
    data::IRZString* name = thread_->GetName();
    EXPECT_NE(name, newName);
    EXPECT_TRUE(name->Equals(newName));
    // Changing the original must not show through the thread's name, which proves that SetName
    // copied it.
    newName->Append(RZ_LITERAL(" later"));
    EXPECT_EQ(Text(thread_->GetName()), "renamed");
  }
  EXPECT_THROW(thread_->SetName(nullptr), base::RZNullPtr);
}

TEST_F(ParkedThreadTest, PriorityIsRoundedToTheNearestOfEightLevels) {
  // The rows fit rounding priority × 7 to a step from 0 to 7 rather than picking the closest level
  // value: 0.1 gives 0.7, so step 1, level -2, and 0.5 gives 3.5, so step 4, level 1.
  const struct {
    double priority;
    int level;
  } cases[] = {
      {0.0, -15}, {0.1, -2}, {0.2, -2}, {0.3, -1}, {0.4, 0},
      {0.49, 0},  {0.5, 1},  {0.75, 2}, {0.9, 15}, {1.0, 15},
  };
  for (const auto& c : cases) {
    thread_->SetPriority(c.priority);
    // A level is read back on a scale where -15 is 0 and 15 is 1: level -2 gives 13 / 30, so the
    // 0.1 that was set reads as about 0.433.
    EXPECT_DOUBLE_EQ(thread_->GetPriority(), (c.level + 15) / 30.0) << c.priority;
  }
}

TEST_F(ParkedThreadTest, PriorityOutsideZeroToOneIsRefused) {
  // NaN compares false with both bounds, so it is refused only if the check asks for being inside
  // the range.
  for (double priority : {-0.1, 1.0000001, std::nan("")}) {
    EXPECT_THROW(thread_->SetPriority(priority), base::RZIllegalArgument) << priority;
  }
  // The loop has already shown that -0.1 throws, so this block only needs to read the message,
  // where the number has six decimals.
  try {
    thread_->SetPriority(-0.1);
  } catch (const base::RZIllegalArgument& exception) {
    EXPECT_EQ(Text(exception.Message()), "Bad priority: -0.100000");
  }
}

// Starts a thread whose runnable throws what throwing throws, waits for its
// end and exits the process normally.
void RunThrowingThread(void (*throwing)()) {
  base::AutoReleaseScope pool;
  RZRef<IRZRunnable> runnable = Runnable(throwing);
  Thread* thread = Thread::Start(runnable.Get(), RZ_LITERAL("worker"), 0);
  thread->Join();
  // The exit code carries the result to the parent process: 0 only if the thread counts as ended
  // after the join.
  std::exit(thread->IsAlive() ? 1 : 0);
}

TEST(ThreadDeathTest, EscapingExceptionsAreLoggedAndTheThreadEndsNormally) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An exception of the library takes two log lines, the second with its class and message. A
  // standard one takes a single line with its what() text and no concrete class name.
  const struct {
    void (*throwing)();
    const char* lines;
  } cases[] = {
      {[] { base::RaiseIllegalState("broken %d", 1); },
       "ERROR IRZException in thread \"worker\"\r\n"
       ".*ERROR rzfoundation::base::RZIllegalState: broken 1\r\n"},
      {[] { throw std::runtime_error("gone"); },
       "ERROR std::exception in thread \"worker\": gone\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(RunThrowingThread(c.throwing), ::testing::ExitedWithCode(0), c.lines);
  }
}

TEST(ThreadDeathTest, UnknownExceptionIsLoggedAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An int matches neither kind of exception. If the process survived, RunThrowingThread would
  // exit with 0 and the death check would fail.
  EXPECT_DEATH(RunThrowingThread([] { throw 42; }),
               "FATAL Unknown uncaught exception in thread \"worker\"\r\n");
}

}  // namespace
}  // namespace thread
}  // namespace rzfoundation
