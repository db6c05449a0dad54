/*
 * Checks what LocalAlloc fills, what LocalFree returns, and when LocalReAlloc keeps, grows, moves
 * or refuses a block. The reallocation fixture fills its block with a counting pattern, so lost or
 * overwritten bytes show. Outcomes are read from the returned pointer: a resize in place gives the
 * old address, and a refused one gives null while the old block stays valid and owned by the
 * fixture.
 */
#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kUnusedError = 0x1234;

// Looks at the half-open range from `from` up to but not including `to`. An empty range counts as
// zero, which the size 0 case below relies on.
bool AllZero(const void* block, size_t from, size_t to) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(LocalAllocTest, ZeroInitFillsTheBlock) {
  for (SIZE_T size : {SIZE_T{0}, SIZE_T{1}, SIZE_T{100}, SIZE_T{1 << 20}}) {
    SCOPED_TRACE(size);
    HLOCAL block = LocalAlloc(LPTR, size);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AllZero(block, 0, size));
    EXPECT_EQ(LocalFree(block), nullptr);
  }
}

TEST(LocalAllocTest, FixedBlockIsUsable) {
  auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, 16));
  ASSERT_NE(block, nullptr);
  memcpy(block, "0123456789abcdef", 16);
  EXPECT_EQ(memcmp(block, "0123456789abcdef", 16), 0);
  EXPECT_EQ(LocalFree(block), nullptr);
}

TEST(LocalFreeTest, NullIsAccepted) {
  SetLastError(kUnusedError);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), kUnusedError);
}

TEST(LocalFreeTest, ForeignPointerIsAnInvalidHandle) {
  alignas(16) unsigned char storage[64] = {};
  SetLastError(kUnusedError);
  // A failed free gives its argument back, where a successful one gives null.
  EXPECT_EQ(LocalFree(storage + 32), storage + 32);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

class LocalReAllocTest : public ::testing::Test {
 protected:
  static constexpr size_t kSize = 64;

  void SetUp() override {
    block_ = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, kSize));
    ASSERT_NE(block_, nullptr);
    // The bytes run from 1 to 64; none is zero, so a kept byte cannot pass for a zero-filled one.
    for (size_t i = 0; i < kSize; ++i) block_[i] = static_cast<unsigned char>(i + 1);
  }
  void TearDown() override { LocalFree(block_); }

  bool KeepsPattern(const void* block, size_t size) const {
    for (size_t i = 0; i < size; ++i) {
      if (static_cast<const unsigned char*>(block)[i] != i + 1) return false;
    }
    return true;
  }

  unsigned char* block_ = nullptr;
};

TEST_F(LocalReAllocTest, ShrinkingStaysInPlace) {
  const struct {
    size_t size;
    UINT flags;
  } steps[] = {{kSize, 0}, {kSize / 2, LMEM_ZEROINIT}, {kSize / 4, LMEM_MOVEABLE}, {1, 0}};
  // The steps build on one another: the same block goes from 64 to 32, 16 and 1 bytes.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.size);
    EXPECT_EQ(LocalReAlloc(block_, step.size, step.flags), block_);
    EXPECT_TRUE(KeepsPattern(block_, step.size));
  }
}

TEST_F(LocalReAllocTest, ShrinkingToNothingKeepsTheBlock) {
  EXPECT_EQ(LocalReAlloc(block_, 0, LMEM_ZEROINIT), block_);
}

TEST_F(LocalReAllocTest, RegrowingInPlaceZeroFillsTheGrownPart) {
  ASSERT_EQ(LocalReAlloc(block_, 16, 0), block_);
  // Growing back to 64 stays within the room the block first had, so it works without
  // LMEM_MOVEABLE. Bytes 16 to 63 held 17 to 64 before and must now read as zero.
  ASSERT_EQ(LocalReAlloc(block_, kSize, LMEM_ZEROINIT), block_);
  EXPECT_TRUE(KeepsPattern(block_, 16));
  EXPECT_TRUE(AllZero(block_, 16, kSize));
}

TEST_F(LocalReAllocTest, FixedBlockCannotGrowBeyondItsHeapBlock) {
  for (UINT flags : {UINT{0}, UINT{LMEM_ZEROINIT}}) {
    SCOPED_TRACE(flags);
    SetLastError(kUnusedError);
    EXPECT_EQ(LocalReAlloc(block_, 1 << 20, flags), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(KeepsPattern(block_, kSize));
  }
}

TEST_F(LocalReAllocTest, MoveableGrowsAndZeroFills) {
  constexpr size_t kGrown = 1 << 20;
  auto* grown =
      static_cast<unsigned char*>(LocalReAlloc(block_, kGrown, LMEM_MOVEABLE | LMEM_ZEROINIT));
  ASSERT_NE(grown, nullptr);
  // The old address is dead once the block has moved, and TearDown frees block_, so it must follow
  // the move.
  block_ = grown;
  EXPECT_TRUE(KeepsPattern(grown, kSize));
  EXPECT_TRUE(AllZero(grown, kSize, kGrown));
}

TEST(LocalReAllocNullTest, NullBlockIsAnInvalidHandle) {
  SetLastError(kUnusedError);
  EXPECT_EQ(LocalReAlloc(nullptr, 16, LMEM_ZEROINIT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
