#include "foundation/base/allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/local_allocator.h"
#include "foundation/base/malloc_allocator.h"
#include "foundation/base/ref.h"
#include "foundation/base/vm_allocator.h"
#include "foundation/data/string.h"
#include "foundation/data/utf16_builder.h"

namespace rzfoundation {
namespace base {
namespace {

bool IsZeroFilled(const void* block, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// The parameter is a function and not an allocator, so the shared object is fetched when the test
// runs rather than while the suites are being registered.
class AllocatorTest : public ::testing::TestWithParam<IRZAllocator* (*)()> {};

TEST_P(AllocatorTest, AllocatesZeroFilledBlocksAndFreesThem) {
  IRZAllocator* allocator = GetParam()();
  // The sizes run from a single byte to more than 64 KiB (65536).
  for (std::size_t size : {1u, 100u, 70000u}) {
    void* block = allocator->Allocate(size);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsZeroFilled(block, size));
    // Writing the whole block shows that it is usable to its last byte. It also leaves it dirty,
    // so a later block that reused the memory without clearing it would fail the zero check.
    std::memset(block, 0xAB, size);
    allocator->Free(block);
  }
  EXPECT_TRUE(allocator->IsImmortal());
}

// The Shared functions return pointers to their own classes, so their addresses have different
// types. These wrappers give all three the one function type the suite's parameter needs.
IRZAllocator* SharedMalloc() { return Malloc::Shared(); }
IRZAllocator* SharedLocal() { return win32::LocalAllocator::Shared(); }
IRZAllocator* SharedVM() { return WinVMAlloc::Shared(); }

INSTANTIATE_TEST_SUITE_P(Shared, AllocatorTest,
                         ::testing::Values(&SharedMalloc, &SharedLocal, &SharedVM));

// The four bytes include the terminating null, so the text can be compared as a string after the
// block has grown to 4096 bytes.
TEST(MallocTest, ResizingKeepsContentAndSizeZeroFrees) {
  Malloc* allocator = Malloc::Shared();
  EXPECT_EQ(allocator, Malloc::Shared());
  auto* block = static_cast<char*>(allocator->Allocate(4));
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(allocator->Reallocate(block, 4096));
  EXPECT_STREQ(block, "abc");
  // A resize to zero has already freed the block and returns null, so no Free may follow.
  EXPECT_EQ(allocator->Reallocate(block, 0), nullptr);
}

TEST(LocalAllocatorTest, ShrinksInPlace) {
  win32::LocalAllocator* allocator = win32::LocalAllocator::Shared();
  auto* block = static_cast<char*>(allocator->Allocate(64));
  std::memcpy(block, "abc", 4);
  // The four bytes written lie within the 16 that are kept. The returned pointer replaces the old
  // one, as after any resize.
  block = static_cast<char*>(allocator->Reallocate(block, 16));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abc");
  allocator->Free(block);
}

TEST(WinVMAllocTest, ZeroSizeAndNullAndResize) {
  WinVMAlloc* allocator = WinVMAlloc::Shared();
  // Even a request for zero bytes yields a block of its own, which can be written and must be
  // freed.
  void* block = allocator->Allocate(0);
  ASSERT_NE(block, nullptr);
  *static_cast<char*>(block) = 1;
  allocator->Free(nullptr);
  AutoReleaseScope pool;
  try {
    // This allocator cannot resize and raises instead. The block stays valid and still belongs to
    // the test, which frees it after the catch.
    allocator->Reallocate(block, 10);
    ADD_FAILURE() << "Reallocate returned";
  } catch (const RZUnsupportedOperation& error) {
    EXPECT_STREQ(error.Message()->GetUTF8(), "rzfoundation::base::WinVMAlloc::Reallocate");
  }
  allocator->Free(block);
}

TEST(MallocTest, DescribeIsTheGenericForm) {
  AutoReleaseScope pool;
  data::UTF16BuilderT<255> text;
  Malloc::Shared()->Describe(text);
  RZRef<data::IRZString> described(text.TakeString(text.GetLength()));
  const std::string utf8 = described->GetUTF8();
  char expected[64];
  std::snprintf(
      expected, sizeof expected, "<rzfoundation::base::Malloc 0X%016llX>",
      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(Malloc::Shared())));
  EXPECT_EQ(utf8, expected);
}

// Counts what passes through it, to see when scratch blocks are given back.
class CountingAllocator : public IRZAllocator {
 public:
  void* Allocate(std::size_t size) override {
    ++allocated;
    return Malloc::Shared()->Allocate(size);
  }
  void Free(void* block) override {
    ++freed;
    Malloc::Shared()->Free(block);
  }
  // Resizing changes neither counter, as it is neither a new block nor a final free.
  void* Reallocate(void* block, std::size_t size) override {
    return Malloc::Shared()->Reallocate(block, size);
  }

  int allocated = 0;
  int freed = 0;
};

TEST(AllocateAutoreleasedTest, BlockLivesUntilThePoolDrains) {
  // This allocator is an ordinary counted object with one count held here, so its retain count can
  // show who else holds it.
  RZRef<CountingAllocator> allocator(new CountingAllocator);
  {
    AutoReleaseScope pool;
    void* block = AllocateAutoreleased(32, allocator.Get());
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsZeroFilled(block, 32));
    EXPECT_EQ(allocator->allocated, 1);
    EXPECT_EQ(allocator->freed, 0);
    // The block holds a count of its allocator until it is freed.
    EXPECT_EQ(allocator->RetainCount(), 2);
  }
  // The inner scope has ended and drained its pool. That freed the block, and the block's count of
  // the allocator went with it, from 2 back to 1.
  EXPECT_EQ(allocator->freed, 1);
  EXPECT_EQ(allocator->RetainCount(), 1);
}

TEST(AllocateAutoreleasedTest, NullAllocatorRaises) {
  AutoReleaseScope pool;
  EXPECT_THROW(AllocateAutoreleased(8, nullptr), RZNullPtr);
}

}  // namespace
}  // namespace base
}  // namespace rzfoundation
