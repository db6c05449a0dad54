#include "foundation/thread/native_thread.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <exception>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "foundation/thread/runnable.h"
#include "foundation/thread/synchronized.h"
#include "foundation/thread/to_milliseconds.h"
#include "foundation/util/log.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace thread {

namespace {

// What an adopted thread's handle may do: be waited on and have its
// priority read and set.
constexpr DWORD kAdoptedAccess = SYNCHRONIZE | THREAD_QUERY_INFORMATION | THREAD_SET_INFORMATION;

// SetPriority's levels, indexed by priority * 7 rounded to the nearest.
constexpr int kPriorityLevels[] = {
    THREAD_PRIORITY_IDLE,          THREAD_PRIORITY_LOWEST,        THREAD_PRIORITY_BELOW_NORMAL,
    THREAD_PRIORITY_NORMAL,        THREAD_PRIORITY_ABOVE_NORMAL,  THREAD_PRIORITY_HIGHEST,
    THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_TIME_CRITICAL,
};

// Numbers the adopted threads other than the loading one; never reused.
std::atomic<std::int32_t> adoptedThreads{0};

}  // namespace

struct ThreadEntry {
  static unsigned WINAPI Main(void* argument) {
    auto* thread = static_cast<Thread*>(argument);
    // The count taken for the running thread now belongs to the record.
    TLS::Get()->currentThread = thread;
    {
      // Create holds the monitor until it has stored the handle and the
      // identifier, which the body may use.
      RZSynchronized published(thread);
    }
    base::IRZAutoReleasePool* pool = base::IRZAutoReleasePool::New();
    RunInBarrier(thread);
    pool->Release();
    // Without waiting for the system's thread-end notification, so that the
    // object can go before the operating-system thread has ended.
    TLS::EndThread();
    return 0;
  }

  static void RunInBarrier(Thread* thread) {
    try {
      thread->GetRunnable()->Run();
      if (data::IRZMutableMap* locals = thread->PeekLocals()) locals->Clear();
    } catch (const base::IRZException& exception) {
      util::LogError("IRZException in thread \"%@\"", thread->GetName());
      exception.Log(util::kLogError);
    } catch (const std::exception& exception) {
      util::LogError("std::exception in thread \"%@\": %s", thread->GetName(), exception.what());
    } catch (...) {
      util::LogFatal("Unknown uncaught exception in thread \"%@\"", thread->GetName());
      throw;
    }
  }
};

Thread* Thread::Create(IRZRunnable* runnable, const data::IRZString* name,
                       std::uint32_t stackSize) {
  RZRef<Thread> thread(new Thread(name, runnable));
  // The new thread waits for the end of this block before its body runs.
  RZSynchronized publishing(thread.Get());
  // The running thread's count, which its entry takes over.
  IRZType::Retain(thread.Get());
  unsigned threadId = 0;
  const std::uintptr_t handle =
      ::_beginthreadex(nullptr, stackSize, &ThreadEntry::Main, thread.Get(), 0, &threadId);
  if (handle == 0) {
    const int code = errno;
    // No thread will give the running thread's count back.
    IRZType::Release(thread.Get());
    system::RaisePosixError(code, "_beginthreadex() failed");
  }
  thread->handle_ = reinterpret_cast<void*>(handle);
  thread->threadId_ = threadId;
  return thread.Detach();
}

Thread* Thread::Start(IRZRunnable* runnable, const data::IRZString* name, std::uint32_t stackSize) {
  if (runnable == nullptr || name == nullptr) base::RaiseNullPtr();
  return IRZType::AutoRelease(Create(runnable, name, stackSize));
}

Thread* Thread::Current() {
  TLS::Slots* slots = TLS::Get();
  if (slots->currentThread != nullptr) return static_cast<Thread*>(slots->currentThread);
  if (TLS::IsLoadingThread(slots)) {
    // Its second count outlives the one given back when the library unloads,
    // so the object is never destroyed.
    alignas(Thread) static unsigned char mainStorage[sizeof(Thread)];
    return IRZType::Retain(new (mainStorage) Thread(RZ_LITERAL("Main")));
  }
  RZRef<data::IRZString> name(
      data::CreateStringWithFormat("RZThread-%d", adoptedThreads.fetch_add(1) + 1));
  return new Thread(name.Get());
}

void Thread::Sleep(double seconds) { ::Sleep(ToMilliseconds(seconds)); }

Thread::Thread(const data::IRZString* name, IRZRunnable* runnable)
    : AbstractThread(name, runnable), handle_(INVALID_HANDLE_VALUE), threadId_(0) {}

Thread::Thread(const data::IRZString* name)
    : AbstractThread(name, nullptr), handle_(INVALID_HANDLE_VALUE), threadId_(0) {
  handle_ = win32::DuplicateHandle(::GetCurrentThread(), kAdoptedAccess, false, 0);
  threadId_ = ::GetCurrentThreadId();
  TLS::Get()->currentThread = this;
}

Thread::~Thread() {
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

void Thread::OnThreadExit() { IRZType::Release(this); }

bool Thread::IsAlive() const { return win32::WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }

double Thread::GetPriority() const {
  // Idle (-15) gives 0, time-critical (15) gives 1.
  return (win32::GetThreadPriority(handle_) + 15) / 30.0;
}

void Thread::SetPriority(double priority) {
  // Also refuses NaN.
  if (!(priority >= 0 && priority <= 1)) {
    base::RaiseIllegalArgument("Bad priority: %f", priority);
  }
  const int index = static_cast<int>(std::floor(priority * 7 + 0.5));
  win32::SetThreadPriority(handle_, kPriorityLevels[index]);
}

void Thread::Join() { WaitForEnd(INFINITE); }

void Thread::JoinFor(double seconds) { WaitForEnd(ToMilliseconds(seconds)); }

void Thread::WaitForEnd(std::uint32_t milliseconds) {
  if (::GetCurrentThreadId() == threadId_) return;
  win32::WaitForSingleObject(handle_, milliseconds);
}

}  // namespace thread
}  // namespace rzfoundation
