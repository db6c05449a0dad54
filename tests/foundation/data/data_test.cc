/*
 * Runs the same expectations over two byte containers, Data and DataWrapper, and then checks how
 * each one takes over memory. The parameterised tests build either kind through Create and see it
 * as IRZData, so equality, hash and description must agree between the kinds. The later tests call
 * the factories directly: Data::Adopt turns a block into the object itself, while DataWrapper
 * points at a separate block and returns it to its allocator when the last reference goes. A
 * counting allocator and the retain counts make those ownership steps visible.
 */
#include "foundation/data/data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/base/malloc_allocator.h"
#include "foundation/base/ref.h"
#include "foundation/base/rz_memory.h"
#include "foundation/data/data_wrapper.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

// Counts what passes through it, to see when a wrapper gives its block back.
class CountingAllocator final : public base::IRZAllocator {
 public:
  void* Allocate(std::size_t size) override { return base::Malloc::Shared()->Allocate(size); }
  void Free(void* block) override {
    ++freed;
    base::Malloc::Shared()->Free(block);
  }
  void* Reallocate(void* block, std::size_t size) override {
    return base::Malloc::Shared()->Reallocate(block, size);
  }

  // Number of Free calls so far. Allocate and Reallocate leave it alone, so a value of 1 means
  // that one block came back.
  int freed = 0;
};

// A Data the way the wire reader makes one: one zeroed block with the bytes
// after the header, the capacity rounded up to a multiple of 4.
Data* CreateData(const std::string& bytes) {
  // Adding 3 before the integer division rounds up: 3 bytes give 4, 17 give 20, and an empty
  // string stays at 0. The length handed to Adopt below is the unrounded size, so the padding does
  // not count as content.
  const std::size_t capacity = (bytes.size() + 3) / 4 * 4;
  void* block = base::AllocateMemory(Data::BlockSize(capacity));
  // BytesOf works on the raw block, before there is a Data in it. The bytes are filled in first
  // and Adopt leaves them where they are.
  std::memcpy(Data::BytesOf(block), bytes.data(), bytes.size());
  return Data::Adopt(block, capacity, static_cast<std::uint32_t>(bytes.size()));
}

// The wrapper takes over the block and must give it back to the allocator it came from, so the
// same allocator is passed to both Allocate and Create.
DataWrapper* CreateWrapper(const std::string& bytes) {
  base::IRZAllocator* allocator = base::Malloc::Shared();
  void* block = allocator->Allocate(bytes.size());
  std::memcpy(block, bytes.data(), bytes.size());
  return DataWrapper::Create(block, static_cast<std::int64_t>(bytes.size()), allocator);
}

enum class Kind { kData, kWrapper };

// The factories return a new object with one reference, which the RZRef takes over without adding
// another. That is why a fresh object is expected to have a retain count of 1.
RZRef<IRZData> Create(Kind kind, const std::string& bytes) {
  if (kind == Kind::kData) return RZRef<IRZData>(CreateData(bytes));
  return RZRef<IRZData>(CreateWrapper(bytes));
}

// The bytes 0, 1, 2, ... count - 1.
std::string Sequence(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// The pool opens before each test body and drains after it, because the fixture is built anew for
// each test. It collects autoreleased objects such as the strings from StringWithFormat.
class ByteDataTest : public ::testing::TestWithParam<Kind> {
 private:
  base::AutoReleaseScope pool_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, ByteDataTest, ::testing::Values(Kind::kData, Kind::kWrapper),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return info.param == Kind::kData ? "Data" : "DataWrapper";
                         });

TEST_P(ByteDataTest, HoldsItsBytesAndClonesToItself) {
  // The length is given explicitly because a plain C string would end at the embedded zero and
  // leave one byte instead of three.
  RZRef<IRZData> data = Create(GetParam(), std::string("a\0c", 3));
  // An assertion rather than an expectation, since the next check reads three bytes from GetData
  // and a shorter buffer would be overrun.
  ASSERT_EQ(data->GetLength(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->GetData()), 3), std::string("a\0c", 3));
  EXPECT_EQ(data->RetainCount(), 1);
  // Clone hands out the same object with one more reference, which this RZRef owns. The count
  // therefore goes from 1 to 2 and no bytes are copied.
  RZRef<IRZData> clone(data->Clone());
  EXPECT_EQ(clone.Get(), data.Get());
  EXPECT_EQ(data->RetainCount(), 2);
}

struct EqualityCase {
  const char* name;
  std::string left;
  std::string right;
  bool equal;
};

TEST_P(ByteDataTest, EqualityAndHashWithEitherKind) {
  const EqualityCase cases[] = {
      {"SameBytes", "abc", "abc", true},
      {"Empty", "", "", true},
      {"OtherByte", "abc", "abd", false},
      {"Prefix", "abc", "ab", false},
      {"EmbeddedZero", std::string("a\0b", 3), std::string("a\0c", 3), false},
      {"DifferAfterSixteen", Sequence(17), Sequence(16) + "x", false},
  };
  // With the test parameter on the left and both kinds here, the four combinations of Data and
  // DataWrapper are compared.
  for (Kind otherKind : {Kind::kData, Kind::kWrapper}) {
    for (const EqualityCase& c : cases) {
      SCOPED_TRACE(c.name);
      RZRef<IRZData> left = Create(GetParam(), c.left);
      RZRef<IRZData> right = Create(otherKind, c.right);
      // Compared in both directions, because each side may run the Equals of a different class.
      EXPECT_EQ(left->Equals(right.Get()), c.equal);
      EXPECT_EQ(right->Equals(left.Get()), c.equal);
      // Hashes are compared for equal values alone. Unequal ones may collide: the
      // DifferAfterSixteen pair shares its first sixteen bytes, which are all that the hash reads.
      if (c.equal) {
        EXPECT_EQ(left->Hash(), right->Hash());
      }
    }
  }
}

TEST_P(ByteDataTest, NotEqualToOtherValues) {
  RZRef<IRZData> data = Create(GetParam(), "abc");
  EXPECT_TRUE(data->Equals(data.Get()));
  // The literal has the same three characters, yet a string is never equal to byte data. Null is
  // accepted as an argument and gives false.
  EXPECT_FALSE(data->Equals(RZ_LITERAL("abc")));
  EXPECT_FALSE(data->Equals(nullptr));
}

struct HashCase {
  const char* name;
  std::string bytes;
  std::uint32_t hash;
};

// Each byte is added after shifting the hash left by 4. For "abc": 97, then 97 * 16 + 98 = 1650,
// then 1650 * 16 + 99 = 26499. The seventeenth byte changes nothing, and the case of sixteen 0xFF
// bytes covers folding the high bits back in.
TEST_P(ByteDataTest, ElfHashOfTheFirstSixteenBytes) {
  const HashCase cases[] = {
      {"Empty", "", 0},
      {"Three", "abc", 26499},
      {"Sixteen", "abcdefghijklmnop", 196715280},
      {"SeventeenHashLikeSixteen", "abcdefghijklmnopq", 196715280},
      {"HighBitsFolded", std::string(16, '\xff'), 1114095},
  };
  for (const HashCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Create(GetParam(), c.bytes)->Hash(), c.hash);
  }
}

struct DumpCase {
  const char* name;
  std::string bytes;
  std::string dump;
};

// Up to 23 bytes are dumped whole. From 24 on, the first 16 and the last 8 are shown, even though
// at 24 these together are still the entire content. For 200 bytes the tail is 192 to 199, or c0
// to c7.
TEST_P(ByteDataTest, DescriptionDumpsTheBytes) {
  const DumpCase cases[] = {
      {"Empty", "", " { length = 0, bytes = 0x}"},
      {"Text", "abc", " { length = 3, bytes = 0x616263}"},
      {"TwentyThreeWhole", Sequence(23),
       " { length = 23, bytes = 0x000102030405060708090a0b0c0d0e0f10111213141516}"},
      {"TwentyFourAbbreviated", Sequence(24),
       " { length = 24, bytes = 0x000102030405060708090a0b0c0d0e0f ... 1011121314151617}"},
      {"LongerAbbreviated", Sequence(200),
       " { length = 200, bytes = 0x000102030405060708090a0b0c0d0e0f ... c0c1c2c3c4c5c6c7}"},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    RZRef<IRZData> data = Create(GetParam(), c.bytes);
    // The longest prefix, for DataWrapper with 16 address digits, takes 52 characters and a
    // terminator, so 96 is enough.
    char generic[96];
    std::snprintf(generic, sizeof generic, "<rzfoundation::data::%s 0X%016llX>",
                  GetParam() == Kind::kData ? "Data" : "DataWrapper",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(data.Get())));
    EXPECT_EQ(StringWithFormat("%@", data.Get())->GetUTF8(), generic + c.dump);
  }
}

using DataTest = PoolTest;

TEST_F(DataTest, AdoptKeepsTheBytesInTheBlock) {
  // Empty, partly filled and completely filled, all with a capacity of 4.
  for (std::uint32_t length : {0u, 3u, 4u}) {
    SCOPED_TRACE(length);
    void* block = base::AllocateMemory(Data::BlockSize(4));
    RZRef<Data> data(Data::Adopt(block, 4, length));
    // The object starts at the address of the block itself, so the block is released together with
    // the object and must not be freed separately.
    EXPECT_EQ(static_cast<void*>(data.Get()), block);
    EXPECT_EQ(data->GetData(), Data::BytesOf(block));
    EXPECT_EQ(data->GetLength(), length);
    EXPECT_EQ(data->RetainCount(), 1);
  }
}

TEST_F(DataTest, AdoptBeyondTheCapacityLeavesTheBlockToTheCaller) {
  void* block = base::AllocateMemory(Data::BlockSize(4));
  // The upper bound in the message is exclusive, capacity plus one: with 4 bytes of room the
  // lengths 0 to 4 are valid.
  EXPECT_EQ(MessageOf<base::RZOutOfRange>([&] { Data::Adopt(block, 4, 5); }),
            "Index out of bounds 5  [0:5]");
  // After the failure the block still belongs to the caller, so a second Adopt can use it. This
  // also gives the block an owner that will free it.
  RZRef<Data> data(Data::Adopt(block, 4, 4));
  EXPECT_EQ(data->GetLength(), 4u);
}

using DataWrapperTest = PoolTest;

TEST_F(DataWrapperTest, GivesTheBlockBackAndReleasesTheAllocator) {
  RZRef<CountingAllocator> allocator(new CountingAllocator);
  RZRef<DataWrapper> wrapper(DataWrapper::Create(allocator->Allocate(8), 8, allocator.Get()));
  // One reference is held by the test and one by the wrapper, which needs the allocator alive
  // until it has returned its block.
  EXPECT_EQ(allocator->RetainCount(), 2);
  // Dropping the last reference frees the block through the allocator and then lets go of the
  // allocator, which brings its count back to 1.
  wrapper.Reset();
  EXPECT_EQ(allocator->freed, 1);
  EXPECT_EQ(allocator->RetainCount(), 1);
}

TEST_F(DataWrapperTest, AutoreleasedWrapperLivesUntilThePoolDrains) {
  RZRef<CountingAllocator> allocator(new CountingAllocator);
  {
    // An inner pool makes the moment of release visible: its end drops the one reference to the
    // wrapper, and the raw pointer must not be used after that.
    base::AutoReleaseScope pool;
    DataWrapper* wrapper =
        DataWrapper::CreateAutoreleased(allocator->Allocate(8), 8, allocator.Get());
    EXPECT_EQ(wrapper->RetainCount(), 1);
    EXPECT_EQ(allocator->freed, 0);
  }
  EXPECT_EQ(allocator->freed, 1);
}

TEST_F(DataWrapperTest, EmptyWithoutABlock) {
  // A null block is accepted when the length is 0, while a null block with a length of 4 is
  // refused in ArgumentErrors.
  RZRef<DataWrapper> wrapper(DataWrapper::Create(nullptr, 0, base::Malloc::Shared()));
  EXPECT_EQ(wrapper->GetLength(), 0u);
  EXPECT_TRUE(wrapper->Equals(RZRef<Data>(CreateData("")).Get()));
}

TEST_F(DataWrapperTest, ArgumentErrors) {
  // A stack array will do because each call below throws before the wrapper takes ownership.
  // Freeing it on failure would be an error.
  char block[4];
  base::IRZAllocator* allocator = base::Malloc::Shared();
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] { DataWrapper::Create(block, -1, allocator); }),
            "length < 0");
  EXPECT_THROW(DataWrapper::Create(nullptr, 4, allocator), base::RZNullPtr);
  EXPECT_THROW(DataWrapper::Create(block, 4, nullptr), base::RZNullPtr);
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
