/*
 * Checks NCRequest as a holder of a call name, a parameter map and a timeout. The call is fixed at
 * creation, while parameters are put straight into the map GetParams returns and SetTimeout can
 * replace the timeout later. No agent or connection takes part; the fixture's autorelease scope is
 * all these tests need.
 */
#include "foundation/ncomm/request.h"

#include <gtest/gtest.h>

#include "described.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"

namespace rzfoundation {
namespace ncomm {
namespace {

class NCRequestTest : public ::testing::Test {
 private:
  base::AutoReleaseScope pool_;
};

TEST_F(NCRequestTest, StartsWithAnImmutableCopyOfTheCallEmptyParamsAndNoTimeout) {
  data::IRZMutableString* call = data::MutableCopy(data::StringWithUTF8("qor.invoke"));
  NCRequest* request = NCRequest::Create(call);
  call->Append(RZ_LITERAL(".later"));
  EXPECT_STREQ(request->GetCall()->GetUTF8(), "qor.invoke");
  // Equal text alone would not show that the stored string can no longer change, so its type is
  // checked too.
  EXPECT_EQ(dynamic_cast<data::IRZMutableString*>(request->GetCall()), nullptr);
  EXPECT_EQ(request->GetParams()->GetCount(), 0);
  EXPECT_EQ(request->GetTimeout(), 0.0);
}

TEST_F(NCRequestTest, AnImmutableCallIsSharedNotCopied) {
  data::IRZString* call = RZ_LITERAL("kwex.waitforevent");
  // Compares pointers: a string that cannot change is kept as it is.
  EXPECT_EQ(NCRequest::Create(call)->GetCall(), call);
}

TEST_F(NCRequestTest, ParamsAreFilledInPlace) {
  NCRequest* request = NCRequest::Create(RZ_LITERAL("qor.invoke"));
  request->GetParams()->Put(RZ_LITERAL("qor.request"), RZ_LITERAL("x"));
  // Two separate calls to GetParams have to reach the same map, or the entry would be lost. The
  // values are compared as pointers, so the map also has to return the very object for "x".
  EXPECT_EQ(request->GetParams()->Get(RZ_LITERAL("qor.request")), RZ_LITERAL("x"));
}

TEST_F(NCRequestTest, SetTimeoutStoresAndReturnsTheRequest) {
  NCRequest* request = NCRequest::Create(RZ_LITERAL("qor.invoke"));
  // Returning the request itself lets calls be chained.
  EXPECT_EQ(request->SetTimeout(2.5), request);
  EXPECT_EQ(request->GetTimeout(), 2.5);
  request->SetTimeout(0);
  EXPECT_EQ(request->GetTimeout(), 0.0);
}

TEST_F(NCRequestTest, NeedsACall) { EXPECT_THROW(NCRequest::Create(nullptr), base::RZNullPtr); }

TEST_F(NCRequestTest, DescribesItselfWithCallAndParams) {
  NCRequest* request = NCRequest::Create(RZ_LITERAL("qor.invoke"));
  request->GetParams()->Put(RZ_LITERAL("qor.request"), RZ_LITERAL("x"));
  // Described replaces the addresses of the request and of its map with 0X@, since they differ
  // from run to run. The line breaks inside the map's text are \r\n and belong to the expected
  // result.
  EXPECT_EQ(Described(request),
            "<rzfoundation::ncomm::NCRequest 0X@> { call = qor.invoke, params = "
            "<rzfoundation::data::MutableMap 0X@> { count = 1, pairs = (\r\n"
            "\tqor.request = x\r\n"
            ") } }");
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
