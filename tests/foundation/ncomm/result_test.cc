/*
 * Checks that an NCResult is a fixed record of a call and its results: it copies both when
 * created, refuses null for either, and describes itself with both. The tests create results
 * directly, without a request or a stream, inside the pool of the fixture.
 */
#include "foundation/ncomm/result.h"

#include <gtest/gtest.h>

#include "described.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"

namespace rzfoundation {
namespace ncomm {
namespace {

class NCResultTest : public ::testing::Test {
 private:
  base::AutoReleaseScope pool_;
};

TEST_F(NCResultTest, KeepsImmutableCopiesOfCallAndResults) {
  data::IRZMutableString* call = data::MutableCopy(data::StringWithUTF8("qor.invoke"));
  data::IRZMutableMap* results = data::MutableMapWithCapacity(1);
  results->Put(RZ_LITERAL("response"), RZ_LITERAL("ok"));
  NCResult* result = NCResult::Create(call, results);
  // Both sources are changed after Create, one by appending and the other by replacing a value and
  // adding an entry, so a result that shared either would show it.
  call->Append(RZ_LITERAL(".later"));
  results->Put(RZ_LITERAL("response"), RZ_LITERAL("changed"))
      ->Put(RZ_LITERAL("more"), RZ_LITERAL("x"));
  EXPECT_STREQ(result->GetCall()->GetUTF8(), "qor.invoke");
  EXPECT_EQ(result->GetResults()->GetCount(), 1);
  // Compares pointers: the map is copied, but its values are the same objects.
  EXPECT_EQ(result->GetResults()->Get(RZ_LITERAL("response")), RZ_LITERAL("ok"));
  // The stored map is of a class that cannot be cast back to the mutable interface.
  EXPECT_EQ(dynamic_cast<data::IRZMutableMap*>(result->GetResults()), nullptr);
}

TEST_F(NCResultTest, NeedsACallAndResults) {
  data::IRZMap* results = data::MapWithKeysAndValues(nullptr, nullptr);
  EXPECT_THROW(NCResult::Create(nullptr, results), base::RZNullPtr);
  EXPECT_THROW(NCResult::Create(RZ_LITERAL("qor.invoke"), nullptr), base::RZNullPtr);
}

TEST_F(NCResultTest, DescribesItselfWithCallAndResults) {
  data::IRZMap* results =
      data::MapWithKeysAndValues(RZ_LITERAL("response"), RZ_LITERAL("ok"), nullptr);
  EXPECT_EQ(Described(NCResult::Create(RZ_LITERAL("qor.invoke"), results)),
            "<rzfoundation::ncomm::NCResult 0X@> { call = qor.invoke, results = "
            "<rzfoundation::data::Map 0X@> { count = 1, pairs = (\r\n"
            "\tresponse = ok\r\n"
            ") } }");
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
