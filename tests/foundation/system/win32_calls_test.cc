/*
 * Drives the raising wrappers around Win32 calls into failure and checks that the system's error
 * code arrives in an RZSysError or a class derived from it. The failing calls are table rows run
 * by ExpectFailures, which compares class, category, code and the start of the message. The
 * remaining tests cover results that look like failures but are not, and the normal behaviour of
 * events, thread handles and standard handles. Names prefixed with :: reach the system directly,
 * past the wrappers.
 */
#include "foundation/system/win32_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/system/system_library.h"
#include "platform/win32.h"
#include "system_test_util.h"

namespace rzfoundation {
namespace win32 {
namespace {

using system::Catch;
using system::Raised;

// One failing call and what it must raise. The call name only labels a mismatch. Lambdas in fail
// may capture the test's locals by reference, so those locals must outlive the run.
struct FailureCase {
  const char* call;
  std::function<void()> fail;
  const char* className;
  std::int32_t code;
  // What the message starts with; the code and the system's text follow.
  const char* message;
};

// Runs the rows in order and goes on after a mismatch, since EXPECT does not stop the test. The
// pool stays open across the rows, so the exceptions' objects can be read by Catch.
void ExpectFailures(const FailureCase* cases, std::size_t count) {
  base::AutoReleaseScope pool;
  for (std::size_t i = 0; i < count; ++i) {
    const FailureCase& c = cases[i];
    const Raised raised = Catch(c.fail);
    EXPECT_EQ(raised.className, c.className) << c.call;
    EXPECT_EQ(raised.category, "Win32") << c.call;
    EXPECT_EQ(raised.code, c.code) << c.call;
    // For SetEvent with code 6 this gives "SetEvent() failed <6: ". The system's text after it is
    // left out because its wording may differ.
    const std::string prefix = c.message + std::string(" <") + std::to_string(c.code) + ": ";
    // The substr call clamps to the message's length, so a message that is too short fails the
    // comparison instead of throwing.
    EXPECT_EQ(raised.message.substr(0, prefix.size()), prefix) << c.call;
  }
}

const char kSysError[] = "rzfoundation::system::RZSysError";

TEST(Win32CallsTest, KernelObjectCallsRaiseOnTheirFailureValue) {
  // WaitForMultipleObjects takes the address of an array of handles, so the null handle needs a
  // variable to live in.
  void* const none = nullptr;
  UniChar buffer[4];
  const FailureCase cases[] = {
      {"CloseHandle", [] { CloseHandle(nullptr); }, kSysError, 6, "CloseHandle() failed"},
      {"DuplicateHandle", [] { DuplicateHandle(nullptr, 0, false, DUPLICATE_SAME_ACCESS); },
       kSysError, 6, "DuplicateHandle() failed"},
      {"SetEvent", [] { SetEvent(nullptr); }, kSysError, 6, "SetEvent() failed"},
      {"ResetEvent", [] { ResetEvent(nullptr); }, kSysError, 6, "ResetEvent() failed"},
      {"WaitForSingleObject", [] { WaitForSingleObject(nullptr, 0); }, kSysError, 6,
       "WaitForSingleObject() failed"},
      {"WaitForMultipleObjects", [&] { WaitForMultipleObjects(1, &none, 0); }, kSysError, 6,
       "WaitForMultipleObjects() failed"},
      {"SetThreadPriority", [] { SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL); }, kSysError,
       6, "SetThreadPriority() failed"},
      {"GetThreadPriority", [] { GetThreadPriority(nullptr); }, kSysError, 6,
       "GetThreadPriority() failed"},
      {"ReadFile", [&] { ReadFile(nullptr, buffer, 1, nullptr); }, kSysError, 6,
       "ReadFile() failed"},
      {"WriteFile", [&] { WriteFile(nullptr, buffer, 1, nullptr); }, kSysError, 6,
       "WriteFile() failed"},
  };
  ExpectFailures(cases, sizeof cases / sizeof cases[0]);
}

TEST(Win32CallsTest, ProcessCallsRaiseWithTheirOwnText) {
  UniChar shortBuffer[1];
  // The messages do not always repeat the wrapper's name: SetCurrentDirectoryW reports itself
  // without the W and with its argument, CommandLineToArgvW keeps the W. Flags are printed in
  // hexadecimal without a prefix, so 0x800 appears as 800.
  const FailureCase cases[] = {
      {"SetCurrentDirectoryW",
       [] { SetCurrentDirectoryW(PLATFORM_WIDE("no-such-folder-of-the-tests")); },
       "rzfoundation::io::RZFileNotFound", 2,
       "SetCurrentDirectory('no-such-folder-of-the-tests') failed"},
      {"GetEnvironmentVariableW",
       [&] { GetEnvironmentVariableW(PLATFORM_WIDE("RZ_NOT_DEFINED_ANYWHERE"), shortBuffer, 1); },
       kSysError, 203, "GetEnvironmentVariable('RZ_NOT_DEFINED_ANYWHERE') failed"},
      {"GetUserNameW",
       [&] {
         // The size goes in as the buffer's capacity in characters; one character has room for the
         // terminator only.
         std::uint32_t size = 1;
         GetUserNameW(shortBuffer, &size);
       },
       kSysError, 122, "GetUserName() failed"},
      {"CommandLineToArgvW", [] { CommandLineToArgvW(PLATFORM_WIDE("a b"), nullptr); }, kSysError,
       87, "CommandLineToArgvW() failed"},
      {"LoadLibraryExW",
       [] { LoadLibraryExW(PLATFORM_WIDE("no-such-library.dll"), nullptr, 0x800); }, kSysError, 126,
       "LoadLibraryEx('no-such-library.dll', 800) failed"},
      {"GetProcAddress",
       [] { GetProcAddress(system::SystemLibrary::Shlwapi()->GetModule(), "NoSuchFunction"); },
       kSysError, 127, "GetProcAddress('NoSuchFunction') failed"},
      {"TlsSetValue", [] { TlsSetValue(TLS_OUT_OF_INDEXES - 1, nullptr); }, kSysError, 87,
       "TlsSetValue() failed"},
  };
  ExpectFailures(cases, sizeof cases / sizeof cases[0]);
}

TEST(Win32CallsTest, ZeroIsAValueWhileTheLastErrorIsClear) {
  base::AutoReleaseScope pool;
  const UniChar* name = PLATFORM_WIDE("RZ_WIN32_CALLS_TEST_EMPTY");
  SetEnvironmentVariableW(name, PLATFORM_WIDE(""));
  // The filler makes it visible that the call wrote a terminator.
  UniChar buffer[4] = {'x', 'x', 'x', 'x'};
  ::SetLastError(ERROR_ENVVAR_NOT_FOUND);
  // An empty variable and a missing one both return 0 and differ only in the last error. The stale
  // error planted above is the one a missing variable would leave, and it must not be taken for a
  // failure of this call.
  EXPECT_EQ(GetEnvironmentVariableW(name, buffer, 4), 0u);
  EXPECT_EQ(buffer[0], 0);
  // A null value removes the variable, so nothing is left for other tests.
  SetEnvironmentVariableW(name, nullptr);

  const std::uint32_t index = TlsAlloc();
  ::SetLastError(ERROR_INVALID_PARAMETER);
  // A fresh slot holds null, which is also the failure value; the planted error must not turn it
  // into an exception.
  EXPECT_EQ(TlsGetValue(index), nullptr);
  TlsFree(index);
}

TEST(Win32CallsTest, EventsWaitAndSignal) {
  // The first event resets itself and starts clear; the second needs a manual reset and starts
  // set.
  void* events[] = {CreateEventW(false, false, nullptr, nullptr),
                    CreateEventW(true, true, nullptr, nullptr)};
  EXPECT_EQ(WaitForSingleObject(events[0], 0), static_cast<std::uint32_t>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForMultipleObjects(2, events, 0), 1u);
  // The wait above did not clear this event, and left set it would satisfy the last wait below.
  ResetEvent(events[1]);
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, 0), 0u);
  // The wait before consumed the signal of the first event, so neither is set now.
  EXPECT_EQ(WaitForMultipleObjects(2, events, 0), static_cast<std::uint32_t>(WAIT_TIMEOUT));
  for (void* event : events) CloseHandle(event);
}

TEST(Win32CallsTest, DuplicatedThreadHandleKeepsThePriority) {
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it; duplicating it
  // yields a real handle, which must be closed.
  void* thread = DuplicateHandle(::GetCurrentThread(), 0, false, DUPLICATE_SAME_ACCESS);
  const int before = GetThreadPriority(thread);
  SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(GetThreadPriority(::GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
  // The test runner goes on using this thread, so its priority has to be put back.
  SetThreadPriority(thread, before);
  CloseHandle(thread);
}

TEST(Win32CallsTest, StandardErrorHandleIsFoundAndABadNumberRaises) {
  base::AutoReleaseScope pool;
  EXPECT_EQ(GetStdHandle(-12), ::GetStdHandle(STD_ERROR_HANDLE));
  const Raised raised = Catch([] { GetStdHandle(5); });
  // The 24 characters end just before the code, which is not checked.
  EXPECT_EQ(raised.message.substr(0, 24), "GetStdHandle(5) failed <");
}

}  // namespace
}  // namespace win32
}  // namespace rzfoundation
