/*
 * Checks that class names are read from run-time type information, fully qualified and cut to the
 * caller's buffer. ClassNameOf takes an untyped pointer to an object and finds its dynamic class,
 * while TypeNameOf takes a type_info and needs no object. Both write into a character array.
 */
#include "foundation/base/class_name.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <typeinfo>

#include "foundation/base/exception.h"
#include "foundation/base/malloc_allocator.h"
#include "foundation/base/tls.h"
#include "foundation/base/type.h"

namespace rzfoundation {
namespace base {
namespace {

// Also checks on every call that the returned length leaves out the terminating null. The result
// is copied into a string, as the buffer ends with the function.
std::string NameOf(const void* object) {
  char name[kClassNameCapacity];
  const std::size_t length = ClassNameOf(object, name, sizeof name);
  EXPECT_EQ(length, std::string(name).size());
  return name;
}

struct Outer {
  class Inner : public IRZType {};
};

// With two polymorphic bases, a pointer to the second one does not point to the start of the
// object.
class TwoBases : public IRZType, public thread::TLS::Base {
 public:
  void OnThreadExit() override {}
};

TEST(ClassNameTest, NamesTheDynamicClassFullyQualified) {
  const RZIllegalState exception(nullptr);
  const std::bad_alloc standard;
  TwoBases twoBases;
  const thread::TLS::Base* secondBase = &twoBases;
  struct Case {
    // Being untyped, the pointer carries no static class, so the name must come from the object it
    // points to.
    const void* object;
    const char* name;
  };
  const Case cases[] = {
      {Malloc::Shared(), "rzfoundation::base::Malloc"},
      {static_cast<const IRZException*>(&exception), "rzfoundation::base::RZIllegalState"},
      {&standard, "std::bad_alloc"},
      // A pointer to a second base still names the complete object.
      {secondBase, "rzfoundation::base::(anonymous namespace)::TwoBases"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(c.object), c.name);
}

TEST(ClassNameTest, NamesStaticTypes) {
  char name[kClassNameCapacity];
  TypeNameOf(typeid(Outer::Inner), name, sizeof name);
  EXPECT_STREQ(name, "rzfoundation::base::(anonymous namespace)::Outer::Inner");
  // IRZType belongs to rzfoundation itself and not to base, and its name shows that.
  TypeNameOf(typeid(IRZType), name, sizeof name);
  EXPECT_STREQ(name, "rzfoundation::IRZType");
}

TEST(ClassNameTest, TruncatesToTheBuffer) {
  char name[8];
  // Eight bytes hold seven characters and the null. The result is the length written, 7, and not
  // the 26 characters of the full name.
  EXPECT_EQ(ClassNameOf(Malloc::Shared(), name, sizeof name), 7u);
  EXPECT_STREQ(name, "rzfound");
}

}  // namespace
}  // namespace base
}  // namespace rzfoundation
