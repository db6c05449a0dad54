/*
 * Checks what VirtualAlloc returns, which addresses VirtualFree accepts for a release, and the
 * error that each bad argument leaves. The bad calls are listed in tables and run with the last
 * error preset to kUnusedError, so a call that sets no error is noticed.
 */
#include <stdint.h>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;
constexpr uintptr_t kPageSize = 4096;

TEST(VirtualAllocTest, CommittedRegionIsPageAlignedZeroedAndWritable) {
  // One byte, one page and 256 pages. With size 1 the first and last byte are the same, so both
  // are read as zero before either is written.
  for (SIZE_T size : {SIZE_T{1}, SIZE_T{kPageSize}, SIZE_T{1 << 20}}) {
    SCOPED_TRACE(size);
    auto* region = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(region) % kPageSize, 0u);
    EXPECT_EQ(region[0], 0);
    EXPECT_EQ(region[size - 1], 0);
    region[0] = 1;
    region[size - 1] = 2;
    EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
  }
}

struct AllocCase {
  const char* name;
  SIZE_T size;
  DWORD type;
  DWORD protect;
  // The last error expected after the call; the result itself must be null in each case.
  DWORD error;
};

TEST(VirtualAllocTest, BadArgumentsFail) {
  // Each row spoils a single argument of a call that would otherwise be valid.
  const AllocCase cases[] = {
      {"size 0", 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
      {"no type", kPageSize, 0, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
      {"release as type", kPageSize, MEM_RELEASE, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
      {"no protection", kPageSize, MEM_RESERVE | MEM_COMMIT, 0, ERROR_INVALID_PARAMETER},
      {"beyond the address space", SIZE_T{1} << 62, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE,
       ERROR_INVALID_PARAMETER},
  };
  for (const AllocCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kUnusedError);
    EXPECT_EQ(VirtualAlloc(nullptr, c.size, c.type, c.protect), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(VirtualFreeTest, BadArgumentsFail) {
  auto* region = static_cast<char*>(
      VirtualAlloc(nullptr, 2 * kPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(region, nullptr);
  struct FreeCase {
    const char* name;
    void* address;
    SIZE_T size;
    DWORD type;
    DWORD error;
  } const cases[] = {
      {"release with a size", region, kPageSize, MEM_RELEASE, ERROR_INVALID_PARAMETER},
      {"no type", region, 0, 0, ERROR_INVALID_PARAMETER},
      {"release and decommit", region, 0, MEM_RELEASE | MEM_DECOMMIT, ERROR_INVALID_PARAMETER},
      {"null address", nullptr, 0, MEM_RELEASE, ERROR_INVALID_PARAMETER},
      {"second page of the region", region + kPageSize, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
  };
  // None of these calls may release the region: later rows and the final VirtualFree still need
  // it.
  for (const FreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kUnusedError);
    EXPECT_FALSE(VirtualFree(c.address, c.size, c.type));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(VirtualFree(region, 0, MEM_RELEASE));
}

TEST(VirtualFreeTest, AnyAddressInTheFirstPageReleasesTheRegion) {
  auto* region = static_cast<char*>(
      VirtualAlloc(nullptr, 2 * kPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(region, nullptr);
  // Offset 4095 is the last byte of the first page. Offset 4096, in the second page, is refused in
  // BadArgumentsFail.
  EXPECT_TRUE(VirtualFree(region + kPageSize - 1, 0, MEM_RELEASE));
  SetLastError(kUnusedError);
  EXPECT_FALSE(VirtualFree(region, 0, MEM_RELEASE));
  // Differs from the ERROR_INVALID_ADDRESS given for the second page of a region that still
  // exists.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
