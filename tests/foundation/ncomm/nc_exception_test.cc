/*
 * Checks how NCException owns its message and reason: it keeps immutable strings, shares them
 * among copies, and gives up its hold on the reason when destroyed. The tests construct exceptions
 * directly, and one throws and catches. Each runs inside the fixture's autorelease scope, which
 * takes care of the strings they create.
 */
#include "foundation/ncomm/nc_exception.h"

#include <gtest/gtest.h>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"

namespace rzfoundation {
namespace ncomm {
namespace {

class NCExceptionTest : public ::testing::Test {
 private:
  base::AutoReleaseScope pool_;
};

TEST_F(NCExceptionTest, KeepsImmutableCopiesOfMessageAndReason) {
  data::IRZMutableString* text = data::MutableCopy(data::StringWithUTF8("denied"));
  data::IRZMutableString* reason = data::MutableCopy(data::StringWithUTF8("kDenied"));
  NCException exception(text, reason);
  // Changing both sources after construction tells a copy from a kept pointer: with the latter,
  // the texts below would end in "!".
  text->Append(RZ_LITERAL("!"));
  reason->Append(RZ_LITERAL("!"));
  EXPECT_STREQ(exception.Message()->GetUTF8(), "denied");
  EXPECT_STREQ(exception.GetReason()->GetUTF8(), "kDenied");
}

TEST_F(NCExceptionTest, CopiesShareReasonAndTrace) {
  NCException original(RZ_LITERAL("denied"), RZ_LITERAL("kDenied"));
  NCException copy(original);
  // These comparisons are of pointers, so an equal but separate string would fail.
  EXPECT_EQ(copy.GetReason(), original.GetReason());
  EXPECT_EQ(copy.Trace(), original.Trace());
  // Starts without a reason, so the assignment also has to replace null.
  NCException assigned(RZ_LITERAL("other"), nullptr);
  assigned = original;
  EXPECT_EQ(assigned.GetReason(), original.GetReason());
  EXPECT_EQ(assigned.Message(), original.Message());
}

TEST_F(NCExceptionTest, ReleasesItsReasonWhenDestroyed) {
  data::IRZString* reason = data::StringWithUTF8("kDenied");
  // Taken before any exception exists. The string is immutable and is retained rather than
  // duplicated, so the original and its copy raise the count by 2, and leaving the block takes
  // both off again.
  const std::int32_t before = reason->RetainCount();
  {
    NCException exception(RZ_LITERAL("denied"), reason);
    NCException copy(exception);
    EXPECT_EQ(reason->RetainCount(), before + 2);
  }
  EXPECT_EQ(reason->RetainCount(), before);
}

TEST_F(NCExceptionTest, IsCaughtAsALibraryException) {
  try {
    throw NCException(RZ_LITERAL("denied"), nullptr);
  } catch (const base::RZException& exception) {
    EXPECT_STREQ(exception.Message()->GetUTF8(), "denied");
    // The cast to a reference throws std::bad_cast if the handler did not receive an NCException.
    // A null reason stays null.
    EXPECT_EQ(dynamic_cast<const NCException&>(exception).GetReason(), nullptr);
  }
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
