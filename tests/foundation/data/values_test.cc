/*
 * Checks the value objects: integers, doubles, the two truth values and nil. Five tables of named
 * cases fix which creations return a shared immortal object, how numbers convert to narrower
 * types, when two objects are equal, and what hash and text they give. Integers and doubles meet
 * in several of them, because numbers compare across the two classes and a double zero comes back
 * as an integer object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "foundation/base/ref.h"
#include "foundation/data/bool_value.h"
#include "foundation/data/double_value.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/nil.h"
#include "string_test_util.h"

namespace rzfoundation {
namespace data {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t kLongMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLongMin = std::numeric_limits<std::int64_t>::min();

// Goes through the %@ conversion and copies the bytes into a std::string, so the result does not
// depend on the formatted string staying alive.
std::string Described(const IRZType* object) { return StringWithFormat("%@", object)->GetUTF8(); }

// The reference Create returns is taken over, not added to. Callers pass std::int64_t{5} rather
// than 5, since a plain int converts equally well to either overload and the call would be
// ambiguous.
RZRef<IRZNumber> Number(std::int64_t value) { return RZRef<IRZNumber>(Int::Create(value)); }
RZRef<IRZNumber> Number(double value) { return RZRef<IRZNumber>(Double::Create(value)); }

using ValuesTest = PoolTest;

TEST_F(ValuesTest, SmallIntegersAreCachedAndImmortal) {
  // Both ends of the cached range, -1 and 9, are included; the raw pointers need no release
  // because the objects are immortal.
  for (std::int64_t value = -1; value <= 9; ++value) {
    Int* cached = Int::Create(value);
    EXPECT_EQ(cached, Int::Create(value)) << value;
    EXPECT_TRUE(cached->IsImmortal()) << value;
    EXPECT_EQ(cached->LongValue(), value);
    EXPECT_EQ(Int::CreateAutoreleased(static_cast<std::int32_t>(value)), cached) << value;
  }
}

struct CreationCase {
  const char* name;
  std::function<IRZNumber*()> create;
  // The cached instance it must return; null when it must allocate.
  std::function<IRZNumber*()> cached;
};

TEST_F(ValuesTest, WhichCreationsAllocate) {
  // The integer cases sit on both sides of the limits: 9 and 10, -1 and -2. Among the doubles here
  // only a zero of either sign is shared, as the integer 0; 5e-324, the smallest positive double,
  // shows that the check for zero has no tolerance.
  const CreationCase cases[] = {
      {"IntNine", [] { return Int::Create(9); }, [] { return Int::Create(9); }},
      {"IntMinusOne", [] { return Int::Create(-1); }, [] { return Int::Create(-1); }},
      {"IntTen", [] { return Int::Create(10); }, nullptr},
      {"IntMinusTwo", [] { return Int::Create(-2); }, nullptr},
      {"DoubleZero", [] { return Double::Create(0.0); }, [] { return Int::Create(0); }},
      {"DoubleNegativeZero", [] { return Double::Create(-0.0); }, [] { return Int::Create(0); }},
      {"DoubleOne", [] { return Double::Create(1.0); }, nullptr},
      {"DoubleTiny", [] { return Double::Create(5e-324); }, nullptr},
      {"DoubleNaN", [] { return Double::Create(kNaN); }, nullptr},
  };
  for (const CreationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both references are held at once; if the first object were freed before the second was made,
    // the allocator could reuse its address and the pointers would match by chance.
    RZRef<IRZNumber> first(c.create());
    RZRef<IRZNumber> second(c.create());
    if (c.cached) {
      EXPECT_EQ(first.Get(), c.cached());
      EXPECT_EQ(second.Get(), first.Get());
      EXPECT_TRUE(first->IsImmortal());
    } else {
      EXPECT_NE(second.Get(), first.Get());
      EXPECT_EQ(first->RetainCount(), 1);
    }
  }
}

TEST_F(ValuesTest, ZeroFromADoubleIsTheInteger) {
  for (double zero : {0.0, -0.0}) {
    RZRef<IRZNumber> number(Double::Create(zero));
    EXPECT_FALSE(number->IsReal());
    EXPECT_FALSE(number->IsLong());
    EXPECT_EQ(Described(number.Get()), "0");
  }
}

TEST_F(ValuesTest, AutoreleasedIntLivesUntilThePoolDrains) {
  // Declared outside the inner pool, so the reference outlives it. 1000 is beyond the cached
  // range, which makes the counts meaningful: one for the pool and one for kept, then kept alone.
  RZRef<Int> kept;
  {
    base::AutoReleaseScope pool;
    kept = RetainRef(Int::CreateAutoreleased(1000));
    EXPECT_EQ(kept->RetainCount(), 2);
  }
  EXPECT_EQ(kept->RetainCount(), 1);
}

struct AccessorCase {
  const char* name;
  RZRef<IRZNumber> number;
  std::int32_t intValue;
  std::int64_t longValue;
  double doubleValue;
  bool isReal;
  bool isLong;
};

TEST_F(ValuesTest, Accessors) {
  // IntValue is the low 32 bits of LongValue: 2147483648 is 0x80000000 and reads as -2147483648,
  // and 3e9 gives 3000000000 - 4294967296 = -1294967296. LongValue truncates a double toward zero
  // and clamps one that is out of range, so 1e300 gives kLongMax, whose low 32 bits are all ones,
  // or -1. NaN gives 0. IsLong holds for the integers beyond 32 bits and for the doubles here,
  // even 2.75.
  const AccessorCase cases[] = {
      {"IntSmall", Number(std::int64_t{-7}), -7, -7, -7.0, false, false},
      {"IntMax32", Number(std::int64_t{2147483647}), 2147483647, 2147483647, 2147483647.0, false,
       false},
      {"IntMin32", Number(std::int64_t{-2147483647 - 1}), -2147483647 - 1, -2147483647 - 1,
       -2147483648.0, false, false},
      {"IntAboveMax32", Number(std::int64_t{2147483648}), -2147483647 - 1, 2147483648, 2147483648.0,
       false, true},
      {"IntBelowMin32", Number(std::int64_t{-2147483649}), 2147483647, -2147483649, -2147483649.0,
       false, true},
      {"IntLowBits", Number((std::int64_t{1} << 32) + 3), 3, (std::int64_t{1} << 32) + 3,
       4294967299.0, false, true},
      {"DoublePositive", Number(2.75), 2, 2, 2.75, true, true},
      {"DoubleNegative", Number(-2.75), -2, -2, -2.75, true, true},
      {"DoubleBeyond32Bits", Number(3e9), -1294967296, 3000000000, 3e9, true, true},
      {"DoubleHuge", Number(1e300), -1, kLongMax, 1e300, true, true},
      {"DoubleHugeNegative", Number(-1e300), 0, kLongMin, -1e300, true, true},
      {"DoubleNaN", Number(kNaN), 0, 0, kNaN, true, true},
  };
  for (const AccessorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.number->IntValue(), c.intValue);
    EXPECT_EQ(c.number->LongValue(), c.longValue);
    // NaN compares unequal to itself, so EXPECT_EQ would fail.
    if (std::isnan(c.doubleValue)) {
      EXPECT_TRUE(std::isnan(c.number->DoubleValue()));
    } else {
      EXPECT_EQ(c.number->DoubleValue(), c.doubleValue);
    }
    EXPECT_EQ(c.number->IsReal(), c.isReal);
    EXPECT_EQ(c.number->IsLong(), c.isLong);
  }
}

struct EqualityCase {
  const char* name;
  RZRef<IRZType> left;
  RZRef<IRZType> right;
  bool equal;
};

// Detach gives up the reference without releasing it, so the new RZRef takes it over and the count
// stays the same.
RZRef<IRZType> AsObject(RZRef<IRZNumber> number) { return RZRef<IRZType>(number.Detach()); }

TEST_F(ValuesTest, NumberEquality) {
  // Both kLongMax and kLongMax - 1 round to 2^63 as doubles, so only an integer comparison tells
  // them apart. 2^53 + 1 has no double of its own and rounds to 9007199254740992, which makes it
  // equal to that double. NaN equals NaN here, unlike with the == operator.
  const EqualityCase cases[] = {
      {"IntAndDouble", AsObject(Number(std::int64_t{5})), AsObject(Number(5.0)), true},
      {"IntAndFraction", AsObject(Number(std::int64_t{5})), AsObject(Number(5.5)), false},
      {"NaNAndNaN", AsObject(Number(kNaN)), AsObject(Number(-kNaN)), true},
      {"NaNAndZero", AsObject(Number(kNaN)), AsObject(Number(std::int64_t{0})), false},
      {"NaNAndInfinity", AsObject(Number(kNaN)), AsObject(Number(kInfinity)), false},
      {"Infinities", AsObject(Number(kInfinity)), AsObject(Number(kInfinity)), true},
      {"OppositeInfinities", AsObject(Number(kInfinity)), AsObject(Number(-kInfinity)), false},
      {"NewIntegers", AsObject(Number(std::int64_t{1000})), AsObject(Number(std::int64_t{1000})),
       true},
      // Integers compare exactly, beyond the precision of a double.
      {"CloseLongs", AsObject(Number(kLongMax)), AsObject(Number(kLongMax - 1)), false},
      // Against a double both sides are doubles.
      {"LongAndRoundedDouble", AsObject(Number((std::int64_t{1} << 53) + 1)),
       AsObject(Number(9007199254740992.0)), true},
      {"IntAndTrue", AsObject(Number(std::int64_t{1})), RZRef<IRZType>(Bool::True()), false},
      {"IntAndText", AsObject(Number(std::int64_t{5})), RZRef<IRZType>(RZ_LITERAL("5")), false},
      {"IntAndNull", AsObject(Number(std::int64_t{0})), RZRef<IRZType>(Nil::Instance()), false},
  };
  for (const EqualityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Equality has to be symmetric, and an object has to equal itself, even one holding NaN.
    EXPECT_EQ(c.left->Equals(c.right.Get()), c.equal);
    EXPECT_EQ(c.right->Equals(c.left.Get()), c.equal);
    EXPECT_TRUE(c.left->Equals(c.left.Get()));
  }
  EXPECT_FALSE(Number(std::int64_t{1})->Equals(nullptr));
}

TEST_F(ValuesTest, ConstantsAreEqualOnlyToThemselves) {
  IRZType* const constants[] = {Bool::True(), Bool::False(), Nil::Instance()};
  for (IRZType* constant : constants) {
    EXPECT_TRUE(constant->IsImmortal());
    for (IRZType* other : constants) EXPECT_EQ(constant->Equals(other), constant == other);
    // The identity hash of every object.
    const auto address = reinterpret_cast<std::uintptr_t>(constant);
    // Folds the upper half of the address into the lower: 0x00007F0012345678 gives 0x12345678 ^
    // 0x00007F00 = 0x12342978.
    EXPECT_EQ(constant->Hash(),
              static_cast<std::uint32_t>(address) ^ static_cast<std::uint32_t>(address >> 32));
  }
  EXPECT_EQ(Bool::ValueOf(true), Bool::True());
  EXPECT_EQ(Bool::ValueOf(false), Bool::False());
  EXPECT_TRUE(Bool::True()->BoolValue());
  EXPECT_FALSE(Bool::False()->BoolValue());
  EXPECT_EQ(Nil::Instance(), Nil::Instance());
}

struct HashCase {
  const char* name;
  RZRef<IRZNumber> number;
  std::uint32_t hash;
};

TEST_F(ValuesTest, NumberHash) {
  // The sign is dropped. The integers give the low 32 bits of their magnitude, so 2^32 + 3 gives
  // 3. The finite doubles give the whole part modulo 4294967295 plus the fraction times
  // 4294967295, cut to an integer: 4294967296.0 gives 1, and 2.5 gives 2 + 2147483647 =
  // 2147483649.
  const HashCase cases[] = {
      {"IntNegative", Number(std::int64_t{-7}), 7},
      {"IntLowBits", Number((std::int64_t{1} << 32) + 3), 3},
      {"IntMin64", Number(kLongMin), 0},
      {"IntMax32", Number(std::int64_t{2147483647}), 2147483647},
      {"DoubleOne", Number(1.0), 1},
      {"DoubleNegative", Number(-5.0), 5},
      {"DoubleLargest32Bit", Number(4294967295.0), 0},
      {"DoubleTwoTo32", Number(4294967296.0), 1},
      {"DoubleHalf", Number(0.5), 2147483647},
      {"DoubleWholeAndHalf", Number(2.5), 2147483649u},
      {"DoubleInfinity", Number(kInfinity), 0},
  };
  for (const HashCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.number->Hash(), c.hash);
  }
  // Equal numbers hash alike, whatever their class.
  EXPECT_EQ(Number(std::int64_t{1})->Hash(), Number(1.0)->Hash());
  EXPECT_EQ(Number(std::int64_t{-123456})->Hash(), Number(-123456.0)->Hash());
  // The sign bit of a NaN must not reach the hash, since the two compare equal.
  EXPECT_EQ(Number(kNaN)->Hash(), Number(-kNaN)->Hash());
}

struct DescriptionCase {
  const char* name;
  RZRef<IRZType> object;
  std::string text;
};

TEST_F(ValuesTest, Descriptions) {
  // Integers print in full; -9223372036854775808 is the edge, as its magnitude exceeds kLongMax.
  // Doubles print with six decimals, so 2.0000004 loses its last digit.
  const DescriptionCase cases[] = {
      {"True", RZRef<IRZType>(Bool::True()), "true"},
      {"False", RZRef<IRZType>(Bool::False()), "false"},
      {"Null", RZRef<IRZType>(Nil::Instance()), "null"},
      {"IntNegative", AsObject(Number(std::int64_t{-42})), "-42"},
      {"IntBeyond32Bits", AsObject(Number((std::int64_t{1} << 32) + 5)), "4294967301"},
      {"IntMin64", AsObject(Number(kLongMin)), "-9223372036854775808"},
      {"DoubleFraction", AsObject(Number(1.5)), "1.500000"},
      {"DoubleNegative", AsObject(Number(-0.25)), "-0.250000"},
      {"DoubleRounded", AsObject(Number(2.0000004)), "2.000000"},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Described(c.object.Get()), c.text);
  }
}

}  // namespace
}  // namespace data
}  // namespace rzfoundation
