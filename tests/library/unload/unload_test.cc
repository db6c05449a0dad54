// A host that loads the library at run time and unloads it: the library
// stays loaded to the end of the process. Loaded again, it is the same copy
// in the state it was left in, so that Terminate2 stays final; and a thread
// of the library's that runs across the unload ends normally.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "platform/win32.h"
#include "support/control_calls.h"
#include "support/process_runner.h"
#include "support/thread_ends.h"
#include "support/user_pipes.h"
#include "support/wait.h"

namespace {

// The export name of library, looked up. The program does not link the
// library, so the header's declaration gives only the type.
#define EXPORT(library, name) (library).Export<decltype(&name)>(#name)

// The library beside the test program, loaded as a host loads it.
class LoadedLibrary {
 public:
  LoadedLibrary()
      : module_(LoadLibraryExW(
            reinterpret_cast<LPCWSTR>(rzfoundation::data::StringWithUTF8(
                                          test_agent::BesideTestProgram(RZ_LIBRARY_NAME).c_str())
                                          ->GetUTF16()),
            nullptr, 0)) {
    EXPECT_NE(module_, nullptr) << "system error " << GetLastError();
  }
  ~LoadedLibrary() {
    if (module_ != nullptr) Unload();
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  void Unload() {
    EXPECT_TRUE(FreeLibrary(module_));
    module_ = nullptr;
  }

  // An export, as the type of its declaration in the header (see EXPORT).
  template <typename Function>
  Function Export(const char* name) const {
    FARPROC address = module_ != nullptr ? GetProcAddress(module_, name) : nullptr;
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(address));
  }

  test_agent::ControlExports ControlExports() const {
    return {EXPORT(*this, RegisterForEvents), EXPORT(*this, DispatchEvent),
            EXPORT(*this, CheckForUpdates),   EXPORT(*this, VUQConnect),
            EXPORT(*this, VUQDisconnect),     EXPORT(*this, VUQFetchAccessToken),
            EXPORT(*this, VUQFetchAccounts),  EXPORT(*this, VUQSetProxyCredentials)};
  }

 private:
  HMODULE module_;
};

// No agent is installed: a copy of the library that started afresh would
// try to start one, fail, and log that instead of the illegal state.
using UnloadTest = test_agent::UserPipesTest;

TEST_F(UnloadTest, LoadedAgainAfterTerminate2AndAnUnloadItIsTheSameCopyStillTerminated) {
  decltype(&Terminate2) terminate2;
  {
    LoadedLibrary first;
    terminate2 = EXPORT(first, Terminate2);
    ASSERT_NE(terminate2, nullptr);
    terminate2();
  }
  // The unloaded copy still runs.
  terminate2();

  LoadedLibrary second;
  EXPECT_EQ(EXPORT(second, Terminate2), terminate2);
  test_agent::ExpectEachControlCallRefused(second.ControlExports());
}

// The callback holds the library's thread until the test has unloaded the
// library; the thread then returns into the library's code and ends there.
std::mutex holdMutex;
std::condition_variable holdChanged;
bool callbackEntered = false;   // guarded by holdMutex
bool callbackReleased = false;  // guarded by holdMutex
test_agent::ThreadEnds callbackThreads;

void HoldingCallback(const char*, const char*, const char*) {
  callbackThreads.NoteCallingThread();
  std::unique_lock<std::mutex> lock(holdMutex);
  callbackEntered = true;
  holdChanged.notify_all();
  EXPECT_TRUE(
      test_agent::AwaitCondition(holdChanged, lock, "the unload", [] { return callbackReleased; }));
}

TEST_F(UnloadTest, AThreadOfTheLibraryThatRunsAcrossTheUnloadEndsNormally) {
  {
    LoadedLibrary library;
    // With no agent to start, the invocation fails at once and its thread
    // calls back with the error envelope.
    char* token = EXPORT(library, InvokeAsync)(&HoldingCallback, "svc", "fn", "r");
    EXPECT_NE(token, nullptr);
    EXPORT(library, FreeBuffer)(token);
    std::unique_lock<std::mutex> lock(holdMutex);
    ASSERT_TRUE(test_agent::AwaitCondition(holdChanged, lock, "the callback",
                                           [] { return callbackEntered; }));
  }
  {
    std::lock_guard<std::mutex> lock(holdMutex);
    callbackReleased = true;
    holdChanged.notify_all();
  }
  EXPECT_TRUE(callbackThreads.AwaitAll());
}

}  // namespace
