/*
 * Checks the request that asks an agent for updates and copies the answer into an
 * UpdateExtensionsData record. A test sets the agent's answer, Check builds the request with fixed
 * arguments, and Perform sends it and fills the record. The tests compare the bytes sent, the
 * fields copied and the exceptions raised. The answer must be set before Perform, and a caller's
 * array in the record shows whether a pointer was replaced.
 */
#include "library/check_for_updates_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "control_agent.h"
#include "foundation/base/exception.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string_factory.h"
#include "library/host_memory.h"

namespace kwex {
namespace hestal {
namespace library {
namespace {

namespace base = rzfoundation::base;
namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

// The arguments are fixed, and the service name, update URL and etag here must match the expected
// request in the first test.
CheckForUpdatesRequest* Check(UpdateExtensionsData* result) {
  return CheckForUpdatesRequest::Create(RZ_LITERAL("svc"), Text("https://updates.invalid/feed"),
                                        Text("etag-1"), result);
}

// field holds a new copy of expected, or NULL; it is freed.
void ExpectCopied(char*& field, const char* expected, const char* callerText) {
  // A field still pointing at the caller's text means nothing was written to it.
  EXPECT_NE(field, callerText);
  if (expected == nullptr) {
    EXPECT_EQ(field, nullptr);
  } else if (field != callerText) {
    // Reached for a pointer other than the caller's array, which lives on the stack and must not
    // go to FreeHostString.
    EXPECT_STREQ(field, expected);
    FreeHostString(field);
  }
}

using CheckForUpdatesRequestTest = AnsweringAgentTest;

TEST_F(CheckForUpdatesRequestTest, SendsTheEtagBeforeTheUpdateUrl) {
  // An answer needs at least an integer status, or Perform raises an exception and the test stops
  // there.
  SetAnswer(
      data::MapWithKeysAndValues(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0), nullptr));
  UpdateExtensionsData result = {};
  Check(&result)->Perform();

  ncomm::NCRequest* expected = ncomm::NCRequest::Create(RZ_LITERAL("kwex.checkforupdates"));
  // The parameters go in as service, etag, URL, although Create takes the URL before the etag. The
  // comparison is by bytes, so swapping two Put calls would change the expected request.
  expected->GetParams()
      ->Put(RZ_LITERAL("qor.serviceId"), RZ_LITERAL("svc"))
      ->Put(RZ_LITERAL("etag"), Text("etag-1"))
      ->Put(RZ_LITERAL("updateurl"), Text("https://updates.invalid/feed"));
  const std::vector<test_agent::Received> requests = test_agent::RequestsReceived(Agent());
  // Stops here if nothing arrived, since the next line reads the first element.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, test_agent::RequestBytes(expected));
}

// A key missing from the answer sets its field to NULL instead of leaving the old pointer. With
// "etag only", message changes from the caller's array to NULL and etag becomes a new copy of
// "yav-2".
TEST_F(CheckForUpdatesRequestTest, SetsEveryFieldAndNullForWhatTheAgentLeftOut) {
  char callerText[] = "the caller's";
  struct Case {
    const char* name;
    IRZType* message;
    IRZType* etag;
    // Null: the field becomes NULL.
    const char* expectedMessage;
    const char* expectedEtag;
  };
  const Case cases[] = {
      {"message and etag", Text("Update available"), Text("yav-1"), "Update available", "yav-1"},
      {"etag only", nullptr, Text("yav-2"), nullptr, "yav-2"},
      {"status only", nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data::IRZMutableMap* answer = data::MutableMapWithCapacity(3);
    answer->Put(RZ_LITERAL("status"), data::Int::CreateAutoreleased(4));
    // Absent values are left out of the map altogether, so the agent's answer really lacks the
    // key.
    if (c.message != nullptr) answer->Put(RZ_LITERAL("message"), c.message);
    if (c.etag != nullptr) answer->Put(RZ_LITERAL("etag"), c.etag);
    SetAnswer(answer);
    // The record starts with values that no case expects, so a field that was skipped stands out.
    UpdateExtensionsData result = {callerText, -1, callerText};
    Check(&result)->Perform();
    EXPECT_EQ(result.status, 4);
    ExpectCopied(result.message, c.expectedMessage, callerText);
    ExpectCopied(result.etag, c.expectedEtag, callerText);
  }
}

// The record is filled completely or not at all. In "etag as number" the status 0 is valid, yet
// the record must keep -1, so the answer has to be read in full before the first field is written.
TEST_F(CheckForUpdatesRequestTest, AnswerWithoutAUsableStatusLeavesTheRecordAlone) {
  char callerText[] = "the caller's";
  const std::vector<Failure> cases = {
      {"no status", data::MapWithKeysAndValues(RZ_LITERAL("etag"), Text("yav-1"), nullptr),
       Raised::kNullPtr},
      {"status as text", data::MapWithKeysAndValues(RZ_LITERAL("status"), Text("0"), nullptr),
       Raised::kBadCast},
      {"etag as number",
       data::MapWithKeysAndValues(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0),
                                  RZ_LITERAL("etag"), data::Int::CreateAutoreleased(1), nullptr),
       Raised::kBadCast},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    SetAnswer(c.answer);
    UpdateExtensionsData result = {callerText, -1, callerText};
    // RaisedBy performs the request and names the exception: a missing status counts as a null
    // pointer, a value of the wrong type as a bad cast.
    EXPECT_EQ(RaisedBy(Check(&result)), c.raised);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.etag, callerText);
    EXPECT_EQ(result.message, callerText);
  }
}

// Each call passes one null among otherwise valid arguments, so a missing check cannot hide behind
// another.
TEST_F(CheckForUpdatesRequestTest, NullArgumentsAreRefused) {
  UpdateExtensionsData result = {};
  data::IRZString* text = Text("t");
  EXPECT_THROW(CheckForUpdatesRequest::Create(nullptr, text, text, &result), base::RZNullPtr);
  EXPECT_THROW(CheckForUpdatesRequest::Create(text, nullptr, text, &result), base::RZNullPtr);
  EXPECT_THROW(CheckForUpdatesRequest::Create(text, text, nullptr, &result), base::RZNullPtr);
  EXPECT_THROW(CheckForUpdatesRequest::Create(text, text, text, nullptr), base::RZNullPtr);
  // The refusal happens in Create, before the agent sees a connection.
  EXPECT_EQ(Agent().ConnectionCount(), 0);
}

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
