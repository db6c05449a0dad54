/*
 * Checks the request that sends a host's event to an agent and copies the answer into a StatusData
 * record. The fixture supplies a filled event, which a test may strip of its optional strings
 * before Create and Perform. Sent requests are compared byte for byte with ones built by hand, and
 * answers are checked by what they leave in the record. The agent's answer has to be set before a
 * request is performed.
 */
#include "library/dispatch_event_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_agent.h"
#include "foundation/base/exception.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string_factory.h"
#include "library/client_id.h"
#include "library/host_memory.h"
#include "support/host_event.h"

namespace kwex {
namespace hestal {
namespace library {
namespace {

namespace base = rzfoundation::base;
namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

class DispatchEventRequestTest : public AnsweringAgentTest {
 protected:
  test_agent::HostEvent host_;
  // A shortcut into host_, which must be declared first so that it exists when this reference is
  // bound.
  EventData& event_ = host_.event;
};

// The scope sent is 0 whatever the record says: the second case sets it to 7 and still expects 0.
// Null extensionid and data are left out of the map.
TEST_F(DispatchEventRequestTest, SendsTheEventMapInItsOrderWithScopeZero) {
  struct Case {
    const char* name;
    bool extensionid;
    bool data;
    std::int32_t recordScope;
  };
  const Case cases[] = {
      {"all strings", true, true, 0},
      {"without the optional strings", false, false, 7},
      {"extension only", true, false, 0},
      {"data only", false, true, 0},
  };
  // One answer serves all the cases, since the loop changes the event and not the result.
  SetAnswer(
      data::MapWithKeysAndValues(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0), nullptr));
  for (const Case& c : cases) {
    // A null pointer is how the record says that an optional string is missing.
    event_.extensionid = c.extensionid ? host_.extensionid : nullptr;
    event_.data = c.data ? host_.data : nullptr;
    event_.scope = c.recordScope;
    StatusData status = {};
    DispatchEventRequest::Create(RZ_LITERAL("svc"), &event_, &status)->Perform();
  }

  const std::vector<test_agent::Received> requests = test_agent::RequestsReceived(Agent());
  // Requests are matched to cases by position, so the counts must agree before anything is
  // indexed.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The expected order is type, scope, appid, extensionid, data, sessionid. A missing optional
    // string closes the gap: "data only" puts data straight after appid.
    data::IRZMutableMap* event = data::MutableMapWithCapacity(10);
    event->Put(RZ_LITERAL("type"), Text("click"))
        ->Put(RZ_LITERAL("scope"), data::Int::CreateAutoreleased(0))
        ->Put(RZ_LITERAL("appid"), Text("app"));
    if (c.extensionid) event->Put(RZ_LITERAL("extensionid"), Text("ext"));
    if (c.data) event->Put(RZ_LITERAL("data"), Text("payload"));
    // The session id comes from ClientId and not from the event. The cast removes const because
    // Put takes a mutable object.
    event->Put(RZ_LITERAL("sessionid"), const_cast<data::IRZString*>(ClientId()));
    ncomm::NCRequest* expected = ncomm::NCRequest::Create(RZ_LITERAL("kwex.dispatchevent"));
    expected->GetParams()
        ->Put(RZ_LITERAL("qor.serviceId"), RZ_LITERAL("svc"))
        ->Put(RZ_LITERAL("event"), event);
    EXPECT_EQ(requests[i].bytes, test_agent::RequestBytes(expected));
  }
}

// A missing message leaves the caller's pointer in place; it is not set to NULL. With "status
// only" the status changes from -1 to 2 and the message is still the caller's array.
TEST_F(DispatchEventRequestTest, CopiesStatusAndAMessageOnlyWhenTheAgentSentOne) {
  char callerMessage[] = "the caller's";
  struct Case {
    const char* name;
    IRZType* status;
    IRZType* message;
    std::int32_t expectedStatus;
    // Null: the caller's message stays.
    const char* expectedMessage;
  };
  const Case cases[] = {
      {"status and message", data::Int::CreateAutoreleased(3), Text("queued"), 3, "queued"},
      {"status only", data::Int::CreateAutoreleased(2), nullptr, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAnswer(data::MapWithKeysAndValues(RZ_LITERAL("status"), c.status, RZ_LITERAL("message"),
                                         c.message, nullptr));
    StatusData status = {-1, callerMessage, 0};
    DispatchEventRequest::Create(RZ_LITERAL("svc"), &event_, &status)->Perform();
    EXPECT_EQ(status.status, c.expectedStatus);
    // The error field is not taken from the answer and keeps its initial 0.
    EXPECT_EQ(status.error, 0);
    if (c.expectedMessage == nullptr) {
      EXPECT_EQ(status.message, callerMessage);
    } else {
      // ASSERT ends the test here if the pointer was not replaced, because the lines below would
      // otherwise free an array on the stack.
      ASSERT_NE(status.message, callerMessage);
      EXPECT_STREQ(status.message, c.expectedMessage);
      FreeHostString(status.message);
    }
  }
}

// A refused answer changes nothing. In "message as number" the status 0 could be read, but the
// record keeps -1, so both values must be checked before either is stored.
TEST_F(DispatchEventRequestTest, AnswerWithoutAUsableStatusLeavesTheRecordAlone) {
  char callerMessage[] = "the caller's";
  const std::vector<Failure> cases = {
      {"no status", data::MapWithKeysAndValues(RZ_LITERAL("message"), Text("m"), nullptr),
       Raised::kNullPtr},
      {"status as text",
       data::MapWithKeysAndValues(RZ_LITERAL("status"), Text("0"), RZ_LITERAL("message"), Text("m"),
                                  nullptr),
       Raised::kBadCast},
      {"message as number",
       data::MapWithKeysAndValues(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0),
                                  RZ_LITERAL("message"), data::Int::CreateAutoreleased(1), nullptr),
       Raised::kBadCast},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    SetAnswer(c.answer);
    StatusData status = {-1, callerMessage, 0};
    // Create must succeed in these cases; the exception comes from Perform, inside RaisedBy.
    EXPECT_EQ(RaisedBy(DispatchEventRequest::Create(RZ_LITERAL("svc"), &event_, &status)),
              c.raised);
    EXPECT_EQ(status.status, -1);
    EXPECT_EQ(status.message, callerMessage);
    EXPECT_EQ(status.error, 0);
  }
}

// Type and appid are required in the event, unlike extensionid and data, which earlier cases leave
// null.
TEST_F(DispatchEventRequestTest, MissingRequiredPartsAreRefusedBeforeAnyConnection) {
  StatusData status = {};
  EXPECT_THROW(DispatchEventRequest::Create(nullptr, &event_, &status), base::RZNullPtr);
  EXPECT_THROW(DispatchEventRequest::Create(RZ_LITERAL("svc"), nullptr, &status), base::RZNullPtr);
  EXPECT_THROW(DispatchEventRequest::Create(RZ_LITERAL("svc"), &event_, nullptr), base::RZNullPtr);
  // Walks over the addresses of the two fields, clearing one at a time. Putting the kept pointer
  // back matters: otherwise the second round would fail on type again and prove nothing about
  // appid.
  for (char** required : {&event_.type, &event_.appid}) {
    char* kept = *required;
    *required = nullptr;
    EXPECT_THROW(DispatchEventRequest::Create(RZ_LITERAL("svc"), &event_, &status),
                 base::RZNullPtr);
    *required = kept;
  }
  // The agent is running, so a count of zero shows that Create refused before connecting.
  EXPECT_EQ(Agent().ConnectionCount(), 0);
}

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
