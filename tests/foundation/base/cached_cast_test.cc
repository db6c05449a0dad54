#include "foundation/base/cached_cast.h"

#include <gtest/gtest.h>

#include <new>

namespace rzfoundation {
namespace base {
namespace {

// Two unrelated interfaces and classes that implement them in every
// arrangement the memo has to tell apart.
class IShape : public IRZType {};
class INamed : public IRZType {};

template <int kId>
class Square final : public IShape {};

class Label final : public INamed {};

// Two IRZType parts: the IShape part's starts the object, the INamed part's
// does not.
class NamedShape final : public IShape, public INamed {
 public:
  using IShape::operator new;
  using IShape::operator delete;
};

// Objects of the test in storage of their own, never counted.
template <class T>
class Local {
 public:
  Local() : object_(new (storage_) T) {}
  ~Local() { object_->~T(); }
  Local(const Local&) = delete;
  Local& operator=(const Local&) = delete;

  T* Get() { return object_; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
  T* const object_;
};

// The cast, asked often enough that later answers come from the memo,
// gives dynamic_cast's answer every time.
template <class Target>
void ExpectDynamicCastAnswer(IRZType* object) {
  Target* const expected = dynamic_cast<Target*>(object);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CachedCast<Target>(object), expected);
    EXPECT_EQ(CachedCast<const Target>(static_cast<const IRZType*>(object)), expected);
  }
}

TEST(CachedCastTest, NullStaysNull) {
  EXPECT_EQ(CachedCast<IShape>(static_cast<IRZType*>(nullptr)), nullptr);
  EXPECT_EQ(CachedCast<const IShape>(static_cast<const IRZType*>(nullptr)), nullptr);
}

TEST(CachedCastTest, AnswersAsDynamicCastForOneClass) {
  Local<Square<0>> square;
  Local<Label> label;
  ExpectDynamicCastAnswer<IShape>(square.Get());
  ExpectDynamicCastAnswer<INamed>(square.Get());
  ExpectDynamicCastAnswer<INamed>(label.Get());
  ExpectDynamicCastAnswer<IShape>(label.Get());
  EXPECT_EQ(CachedCast<IShape>(static_cast<IRZType*>(square.Get())), square.Get());
  EXPECT_EQ(CachedCast<IShape>(static_cast<IRZType*>(label.Get())), nullptr);
}

// More classes than the memo holds, in turns, so that each answer may come
// from a slot another class held before.
TEST(CachedCastTest, AnswersAsDynamicCastForMoreClassesThanTheMemoHolds) {
  Local<Square<1>> s1;
  Local<Square<2>> s2;
  Local<Square<3>> s3;
  Local<Square<4>> s4;
  Local<Square<5>> s5;
  Local<Label> label;
  IRZType* const objects[] = {s1.Get(), label.Get(), s2.Get(),   s3.Get(),
                              s4.Get(), s5.Get(),    label.Get()};
  for (int round = 0; round < 3; ++round) {
    for (IRZType* object : objects) {
      ExpectDynamicCastAnswer<IShape>(object);
      ExpectDynamicCastAnswer<INamed>(object);
    }
  }
}

// From either IRZType part of a class that has two, to either interface:
// the part a cast starts from, not the class alone, decides the address.
TEST(CachedCastTest, AnswersAsDynamicCastForEachPartOfAClassWithTwo) {
  Local<NamedShape> both;
  IRZType* const first = static_cast<IShape*>(both.Get());
  IRZType* const second = static_cast<INamed*>(both.Get());
  ASSERT_NE(first, second);
  for (int round = 0; round < 3; ++round) {
    for (IRZType* part : {first, second}) {
      ExpectDynamicCastAnswer<IShape>(part);
      ExpectDynamicCastAnswer<INamed>(part);
    }
  }
  EXPECT_EQ(CachedCast<INamed>(first), static_cast<INamed*>(both.Get()));
  EXPECT_EQ(CachedCast<IShape>(second), static_cast<IShape*>(both.Get()));
}

}  // namespace
}  // namespace base
}  // namespace rzfoundation
