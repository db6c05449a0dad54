/*
 * Checks what the VUQ requests send and how they copy an answer's "status" and "message" into the
 * caller's StatusData. A test creates a request around a record and calls Perform; the scripted
 * agent picks its answer by the "vuqref" it receives, and the test then inspects the record or the
 * parameters that arrived. Records start out with marker values, so a field that was written can
 * be told from one left alone. The last test needs no agent, because creation itself must reject
 * null strings.
 */
#include "library/identity_requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control_agent.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "library/client_id.h"
#include "library/host_memory.h"

namespace kwex {
namespace hestal {
namespace library {
namespace {

namespace base = rzfoundation::base;
namespace data = rzfoundation::data;
using rzfoundation::IRZType;
using test_agent::Script;

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

// A null pointer and a value of another type both fail the cast and give "<no string>", so a
// missing parameter shows up as a readable mismatch instead of a crash.
std::string Utf8(const IRZType* text) {
  const auto* string = dynamic_cast<const data::IRZString*>(text);
  return string != nullptr ? string->GetUTF8() : "<no string>";
}

std::string ParamText(const data::IRZMap* params, const char* key) {
  return Utf8(params->Get(Text(key)));
}

// A null status leaves the key out altogether, which is how "no-status" is made; a null message is
// still passed as the value of its key. The final nullptr ends the list.
data::IRZMap* Results(IRZType* status, IRZType* message) {
  if (status == nullptr) return data::MapWithKeysAndValues(Text("message"), message, nullptr);
  return data::MapWithKeysAndValues(Text("status"), status, Text("message"), message, nullptr);
}

IRZType* Number(std::int32_t value) { return data::Int::CreateAutoreleased(value); }

// What the agent answers, chosen by the "vuqref" the test sends; every other
// request gets "status" 0 alone.
struct AnswerCase {
  const char* reference;
  data::IRZMap* (*results)();
};

// The first three answers are complete, the next two have a value of the wrong type, and the last
// two lack "status". The number -40000 lies below the 16-bit minimum of -32768, so a narrowed copy
// would show, and the bytes c3 a9 are one UTF-8 character that must arrive unchanged.
const AnswerCase kAnswers[] = {
    {"three", [] { return Results(Number(3), nullptr); }},
    {"text", [] { return Results(Number(0), Text("vuq-9 \xc3\xa9")); }},
    {"negative", [] { return Results(Number(-40000), Text("")); }},
    {"status-text", [] { return Results(Text("0"), Text("message")); }},
    {"message-number", [] { return Results(Number(0), Number(1)); }},
    {"no-status", [] { return Results(nullptr, Text("message")); }},
    {"nothing", [] { return data::MapWithKeysAndValues(nullptr, nullptr); }},
};

data::IRZMap* Answer(IRZType* request) {
  // A request without a "vuqref" gives "<no string>" here, matches no entry and falls through to
  // status 0 without a message.
  const std::string reference = ParamText(test_agent::ParamsOf(request), "vuqref");
  for (const AnswerCase& c : kAnswers) {
    if (reference == c.reference) return c.results();
  }
  return Results(Number(0), nullptr);
}

// A record the request must leave alone unless the answer is complete.
const char kUntouched[] = "untouched";

// The markers 77 and 5 appear in none of the answers, so finding them afterwards means the fields
// were not written. The memset gives the fields not set here a defined value of zero.
StatusData UntouchedRecord() {
  StatusData record;
  std::memset(&record, 0, sizeof record);
  record.status = 77;
  // The cast only fits the field's type: the array is constant and not host memory, so nobody may
  // write to it or free it.
  record.message = const_cast<char*>(kUntouched);
  record.error = 5;
  return record;
}

// The requests go through the manager's control service to an agent on the
// control pipe that answers from kAnswers.
class IdentityRequestsTest : public ControlAgentTest {
 protected:
  IdentityRequestsTest() {
    // One script serves every request of a test, so a loop over several cases can go on using the
    // same agent.
    ServeControlPipe(Script().Greet().Serve([](IRZType* request) {
      return std::vector<IRZType*>{test_agent::Result(Answer(request))};
    }));
  }

  // The parameters of the last request the agent received.
  data::IRZMap* LastParams() {
    const std::vector<test_agent::Received> requests = test_agent::RequestsReceived(*controlAgent_);
    // Null means that no request arrived; the callers assert on it before they read any parameter.
    if (requests.empty()) return nullptr;
    // The vector holds its references only until this method returns. The extra reference, handed
    // to the autorelease pool, keeps the request and the parameters inside it valid for the
    // caller.
    return test_agent::ParamsOf(IRZType::AutoRelease(IRZType::Retain(requests.back().value.Get())));
  }
};

TEST_F(IdentityRequestsTest, StatusAndMessageAreCopiedIntoTheRecord) {
  struct Case {
    const char* reference;
    std::int32_t status;
    const char* message;
  };
  // A missing message and an empty one are told apart: "three" must replace the marker with a null
  // pointer, while "negative" must give a string of length zero.
  const Case cases[] = {
      {"three", 3, nullptr}, {"text", 0, "vuq-9 \xc3\xa9"}, {"negative", -40000, ""}};
  for (const Case& c : cases) {
    StatusData record = UntouchedRecord();
    VUQDisconnectRequest::Create(Text("svc"), &record, Text(c.reference))->Perform();
    EXPECT_EQ(record.status, c.status) << c.reference;
    // Even a complete answer leaves the error field as the caller set it.
    EXPECT_EQ(record.error, 5) << c.reference;
    if (c.message == nullptr) {
      EXPECT_EQ(record.message, nullptr) << c.reference;
    } else {
      ASSERT_NE(record.message, nullptr) << c.reference;
      EXPECT_STREQ(record.message, c.message);
      // The message is a copy in host memory that now belongs to the caller.
      FreeHostString(record.message);
    }
  }
}

TEST_F(IdentityRequestsTest, AnIncompleteAnswerWritesNothing) {
  struct Case {
    const char* reference;
    std::function<bool(const base::IRZException&)> expected;
  };
  // The two predicates tell the failures apart: a value of the wrong type raises RZBadCast, an
  // absent status raises RZNullPtr.
  auto badCast = [](const base::IRZException& e) {
    return dynamic_cast<const base::RZBadCast*>(&e) != nullptr;
  };
  auto nullPtr = [](const base::IRZException& e) {
    return dynamic_cast<const base::RZNullPtr*>(&e) != nullptr;
  };
  // In "message-number" the status is a valid 0 and only the message is wrong. The record must
  // still hold 77 afterwards, so both values have to be read and checked before either is stored.
  const Case cases[] = {{"status-text", badCast},
                        {"message-number", badCast},
                        {"no-status", nullPtr},
                        {"nothing", nullPtr}};
  for (const Case& c : cases) {
    StatusData record = UntouchedRecord();
    try {
      VUQDisconnectRequest::Create(Text("svc"), &record, Text(c.reference))->Perform();
      // Reached only if Perform did not throw; it records the failure and lets the remaining
      // checks and cases run.
      ADD_FAILURE() << c.reference << " was taken";
    } catch (const base::IRZException& e) {
      EXPECT_TRUE(c.expected(e)) << c.reference;
    }
    EXPECT_EQ(record.status, 77) << c.reference;
    // Compares the addresses, not the text, so even a copy of the same words would fail.
    EXPECT_EQ(record.message, kUntouched) << c.reference;
    EXPECT_EQ(record.error, 5) << c.reference;
  }
}

TEST_F(IdentityRequestsTest, FieldsAreCopiesTakenAtCreation) {
  // The order matters: the values are passed to Create by position, in the order of these keys.
  // Each value is built from its key, as in "clientid-value", so two swapped parameters would be
  // noticed.
  const char* const keys[] = {"vuqref",          "clientid",           "clientsecret",
                              "useraccountguid", "serviceaccountguid", "vuqscope"};
  std::vector<data::IRZMutableString*> values;
  for (const char* key : keys) {
    values.push_back(data::MutableStringWithCapacity(0));
    values.back()->Append(Text(key))->Append(Text("-value"));
  }
  data::IRZMutableString* service = data::MutableStringWithCapacity(0);
  service->Append(Text("svc"));
  StatusData record = UntouchedRecord();
  VUQFetchAccessTokenRequest* request = VUQFetchAccessTokenRequest::Create(
      service, &record, values[0], values[1], values[2], values[3], values[4], values[5]);
  // The strings change between Create and Perform. A request that kept the caller's objects
  // instead of copies would send "svc-changed" and "clientid-value-changed".
  service->Append(Text("-changed"));
  for (data::IRZMutableString* value : values) value->Append(Text("-changed"));
  // The reference sent is "vuqref-value", which has no entry in kAnswers, so the agent gives the
  // default answer and Perform succeeds.
  request->Perform();
  data::IRZMap* params = LastParams();
  ASSERT_NE(params, nullptr);
  // The six keys and "qor.serviceId" make seven; the count catches a parameter that should not be
  // there.
  EXPECT_EQ(params->GetCount(), 7);
  EXPECT_EQ(ParamText(params, "qor.serviceId"), "svc");
  for (const char* key : keys) EXPECT_EQ(ParamText(params, key), std::string(key) + "-value");
}

TEST_F(IdentityRequestsTest, ConnectSendsTheProductCycleAsAnInteger) {
  for (std::int32_t cycle : {0, 1}) {
    StatusData record = UntouchedRecord();
    VUQConnectRequest::Create(Text("svc"), &record, cycle)->Perform();
    data::IRZMap* params = LastParams();
    ASSERT_NE(params, nullptr);
    // The cast is part of the check: a cycle sent as a string or another type of value would give
    // null.
    data::Int* sent = dynamic_cast<data::Int*>(params->Get(Text("productcycleinfo")));
    ASSERT_NE(sent, nullptr) << cycle;
    EXPECT_EQ(sent->IntValue(), cycle);
    EXPECT_EQ(ParamText(params, "sessionid"), Utf8(ClientId()));
  }
}

// Runs without the fixture, so it brings its own autorelease pool. In each creation exactly one
// string is null, so a throw can be put down to that argument alone.
TEST(IdentityRequestsCreationTest, EveryStringIsRequired) {
  base::AutoReleaseScope pool;
  StatusData record = UntouchedRecord();
  data::IRZString* s = Text("s");
  const std::function<void()> creations[] = {
      [&] { VUQConnectRequest::Create(nullptr, &record, 0); },
      [&] { VUQDisconnectRequest::Create(nullptr, &record, s); },
      [&] { VUQDisconnectRequest::Create(s, &record, nullptr); },
      [&] { VUQFetchAccessTokenRequest::Create(nullptr, &record, s, s, s, s, s, s); },
      [&] { VUQFetchAccessTokenRequest::Create(s, &record, nullptr, s, s, s, s, s); },
      [&] { VUQFetchAccessTokenRequest::Create(s, &record, s, nullptr, s, s, s, s); },
      [&] { VUQFetchAccessTokenRequest::Create(s, &record, s, s, nullptr, s, s, s); },
      [&] { VUQFetchAccessTokenRequest::Create(s, &record, s, s, s, nullptr, s, s); },
      [&] { VUQFetchAccessTokenRequest::Create(s, &record, s, s, s, s, nullptr, s); },
      [&] { VUQFetchAccessTokenRequest::Create(s, &record, s, s, s, s, s, nullptr); },
      [&] { VUQFetchAccountsRequest::Create(nullptr, &record, s, s); },
      [&] { VUQFetchAccountsRequest::Create(s, &record, nullptr, s); },
      [&] { VUQFetchAccountsRequest::Create(s, &record, s, nullptr); },
      [&] { VUQSetProxyCredentialsRequest::Create(nullptr, &record, s, s); },
      [&] { VUQSetProxyCredentialsRequest::Create(s, &record, nullptr, s); },
      [&] { VUQSetProxyCredentialsRequest::Create(s, &record, s, nullptr); },
  };
  int index = 0;
  for (const std::function<void()>& create : creations) {
    // The index counts from 0 in the order of the list: case 3, for example, is the access token
    // request with a null service.
    EXPECT_THROW(create(), base::RZNullPtr) << "case " << index;
    ++index;
  }
  // The record was passed to every creation, and its status must still be the marker.
  EXPECT_EQ(record.status, 77);
}

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
