// The emulation's failure paths, reached by replacing entries of the table
// of operating-system calls.
#ifndef _WIN32

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "platform/posix/os_table.h"
#include "platform/win32.h"

namespace {

// Set before each call whose error is checked, so that a code left by an earlier call cannot pass
// for the expected one.
constexpr DWORD kUnusedError = 0x1234;
// Only its address is used, as a TLS value that is not null.
int stored_value;

// Restores the table when the test ends.
class OsTableTest : public ::testing::Test {
 protected:
  // Puts back the whole table, so a test may replace several entries, or leave early through a
  // failed ASSERT, without affecting the next test.
  void TearDown() override { platform::os = saved_; }

  // Copied while the fixture is constructed, before the test body can replace an entry; googletest
  // constructs a new fixture for each test.
  const platform::OsTable saved_ = platform::os;
};

TEST_F(OsTableTest, FailingMmapFailsVirtualAlloc) {
  // The replacement fails as the real mmap does, with MAP_FAILED and errno, because the emulation
  // derives the Win32 code from errno.
  platform::os.mmap = [](void*, size_t, int, int, int, off_t) {
    errno = ENOMEM;
    return MAP_FAILED;
  };
  SetLastError(kUnusedError);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(OsTableTest, FailingMunmapFailsVirtualFreeAndKeepsTheRegion) {
  void* region = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(region, nullptr);
  // Kept so that the real call can return within the test, before TearDown restores the table.
  auto real_munmap = platform::os.munmap;
  platform::os.munmap = [](void*, size_t) {
    errno = EINVAL;
    return -1;
  };
  SetLastError(kUnusedError);
  EXPECT_FALSE(VirtualFree(region, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  platform::os.munmap = real_munmap;
  // This succeeds only if the failed release left the region on record; had it been forgotten, the
  // memory could no longer be freed.
  EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST_F(OsTableTest, VirtualAllocMapsPrivateAnonymousMemory) {
  // Static because the lambda captures nothing and could not write to ordinary locals.
  static int seen_protection;
  static int seen_flags;
  platform::os.mmap = [](void*, size_t, int protection, int flags, int, off_t) {
    seen_protection = protection;
    seen_flags = flags;
    // Failing after the arguments are recorded means that nothing is mapped and the loop has
    // nothing to release.
    errno = ENOMEM;
    return MAP_FAILED;
  };
  constexpr int kPrivate = MAP_PRIVATE | MAP_ANONYMOUS;
  // MEM_COMMIT alone maps just as it does together with MEM_RESERVE. MEM_RESERVE alone gets
  // PROT_NONE although PAGE_READWRITE was asked for, and MAP_NORESERVE, since reserved pages may
  // not be touched before they are committed.
  const struct {
    DWORD type;
    DWORD protect;
    int protection;
    int flags;
  } cases[] = {
      {MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, PROT_READ | PROT_WRITE, kPrivate},
      {MEM_COMMIT, PAGE_READONLY, PROT_READ, kPrivate},
      {MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS, PROT_NONE, kPrivate},
      {MEM_RESERVE, PAGE_READWRITE, PROT_NONE, kPrivate | MAP_NORESERVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " protect " << c.protect);
    VirtualAlloc(nullptr, 4096, c.type, c.protect);
    EXPECT_EQ(seen_protection, c.protection);
    EXPECT_EQ(seen_flags, c.flags);
  }
}

TEST_F(OsTableTest, FailingHeapFailsLocalAlloc) {
  // Both allocators are replaced, so the test holds whichever of them serves fixed and zeroed
  // blocks.
  platform::os.malloc = [](size_t) -> void* { return nullptr; };
  platform::os.calloc = [](size_t, size_t) -> void* { return nullptr; };
  for (UINT flags : {UINT{LMEM_FIXED}, UINT{LPTR}}) {
    SCOPED_TRACE(flags);
    SetLastError(kUnusedError);
    EXPECT_EQ(LocalAlloc(flags, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  }
}

TEST_F(OsTableTest, FailingReallocKeepsTheBlock) {
  auto* block = static_cast<char*>(LocalAlloc(LPTR, 16));
  ASSERT_NE(block, nullptr);
  block[0] = 'k';
  // A failing realloc leaves the old block allocated, so LocalReAlloc must neither free nor change
  // it; the caller still owns it and frees it below.
  platform::os.realloc = [](void*, size_t) -> void* { return nullptr; };
  SetLastError(kUnusedError);
  EXPECT_EQ(LocalReAlloc(block, 1 << 20, LMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(block[0], 'k');
  EXPECT_EQ(LocalFree(block), nullptr);
}

// The heap is the real one here. Adding a header to the largest SIZE_T would wrap round to a small
// number, and the allocation would then succeed with a block far too short, so the sum has to be
// checked first.
TEST_F(OsTableTest, SizesThatOverflowTheHeaderFail) {
  HLOCAL block = LocalAlloc(LPTR, 16);
  ASSERT_NE(block, nullptr);
  SetLastError(kUnusedError);
  EXPECT_EQ(LocalAlloc(LPTR, ~SIZE_T{0}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  SetLastError(kUnusedError);
  EXPECT_EQ(LocalReAlloc(block, ~SIZE_T{0}, LMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  LocalFree(block);
}

TEST_F(OsTableTest, FailingSlotAllocationFailsTlsSetValue) {
  DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  platform::os.calloc = [](size_t, size_t) -> void* { return nullptr; };
  // A new thread has no slot storage yet, so its first TlsSetValue has to allocate. The test's own
  // thread may already have storage from an earlier test and would then never reach the failing
  // calloc.
  std::thread([index] {
    SetLastError(kUnusedError);
    EXPECT_FALSE(TlsSetValue(index, &stored_value));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // Storing null succeeds even now: a slot that was never set reads as null anyway, so no
    // storage is needed.
    EXPECT_TRUE(TlsSetValue(index, nullptr));
  }).join();
  TlsFree(index);
}

TEST_F(OsTableTest, FailingSetSpecificFailsTlsSetValue) {
  DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  // The pthread calls return their error number instead of setting errno, so the Win32 code must
  // come from the result.
  platform::os.pthread_setspecific = [](pthread_key_t, const void*) { return ENOMEM; };
  std::thread([index] {
    SetLastError(kUnusedError);
    EXPECT_FALSE(TlsSetValue(index, &stored_value));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // The failed call must not leave its value behind for a later read in this thread.
    EXPECT_EQ(TlsGetValue(index), nullptr);
  }).join();
  TlsFree(index);
}

// The key is created once per process, by the first TlsAlloc; the check runs
// in a freshly started copy of this program, where no TlsAlloc ran before.
TEST_F(OsTableTest, FailingKeyCreationFailsTlsAlloc) {
  // The default style would merely fork and so inherit a key that an earlier test had created.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Expectations that fail in the child would not reach the parent, so the exit code carries the
  // result. It is 0 only if TlsAlloc first fails with the right error and then succeeds with the
  // real table, which means a failed key creation must not be remembered.
  EXPECT_EXIT(
      {
        platform::os.pthread_key_create = [](pthread_key_t*, void (*)(void*)) { return EAGAIN; };
        SetLastError(kUnusedError);
        bool failed = TlsAlloc() == TLS_OUT_OF_INDEXES && GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
        platform::os = saved_;
        bool recovered = TlsAlloc() != TLS_OUT_OF_INDEXES;
        _exit(failed && recovered ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(OsTableTest, ProcessIdComesFromGetpid) {
  platform::os.getpid = [] { return pid_t{4242}; };
  EXPECT_EQ(GetCurrentProcessId(), 4242u);
}

unsigned WINAPI ReturnZero(void*) { return 0; }

TEST_F(OsTableTest, FailingThreadCreationFailsBeginThreadWithErrno) {
  platform::os.pthread_create = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
  };
  // _beginthreadex reports through errno and a result of 0, not through the last error, so errno
  // is cleared first.
  errno = 0;
  unsigned id = 7;
  EXPECT_EQ(_beginthreadex(nullptr, 0, ReturnZero, nullptr, 0, &id), 0u);
  EXPECT_EQ(errno, EAGAIN);
  // The identifier is written only for a thread that was started; 7 is the value from before the
  // call.
  EXPECT_EQ(id, 7u);
}

TEST_F(OsTableTest, UserWithoutAnEntryIsNamedByItsNumber) {
  // A result of 0 with a null entry is how getpwuid_r says that the user does not exist, as
  // opposed to a failed lookup.
  platform::os.getpwuid_r = [](uid_t, struct passwd*, char*, size_t, struct passwd** result) {
    *result = nullptr;
    return 0;
  };
  WCHAR name[257];
  DWORD size = 257;
  ASSERT_TRUE(GetUserNameW(name, &size));
  const std::string number = std::to_string(geteuid());
  // The number has only ASCII digits, so widening it character by character gives correct UTF-16.
  EXPECT_EQ(std::u16string(name), std::u16string(number.begin(), number.end()));
}

TEST_F(OsTableTest, UnreadableExecutableLinkFailsGetModuleFileName) {
  platform::os.readlink = [](const char*, char*, size_t) -> ssize_t {
    errno = EACCES;
    return -1;
  };
  WCHAR path[MAX_PATH];
  SetLastError(kUnusedError);
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(OsTableTest, ShallowStackYieldsOnlyTheFramesThere) {
  // Made-up addresses that are never dereferenced; static so that the lambda can read them without
  // a capture.
  static void* const kFrames[] = {reinterpret_cast<void*>(0x10), reinterpret_cast<void*>(0x20),
                                  reinterpret_cast<void*>(0x30)};
  platform::os.backtrace = [](void** frames, int size) {
    int count = size < 3 ? size : 3;
    for (int i = 0; i < count; ++i) frames[i] = kFrames[i];
    return count;
  };
  void* frames[8] = {};
  DWORD hash = 0;
  // Where no frame returns to the caller, the first is taken as the capture
  // call's own and left out.
  EXPECT_EQ(RtlCaptureStackBackTrace(0, 8, frames, &hash), 2);
  EXPECT_EQ(frames[0], kFrames[1]);
  EXPECT_EQ(frames[1], kFrames[2]);
  // The hash is the sum of the frames returned: 0x20 + 0x30 = 0x50, without the omitted 0x10.
  EXPECT_EQ(hash, 0x50u);
  // Skipping 2 uses up both remaining frames, which gives a count of 0 and no failure.
  EXPECT_EQ(RtlCaptureStackBackTrace(2, 8, frames, nullptr), 0);
}

}  // namespace

#endif  // _WIN32
