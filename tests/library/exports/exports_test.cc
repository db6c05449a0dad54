#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hestalclient.h"
#include "support/host_buffer.h"
#include "support/host_event.h"
#include "support/log_capture.h"
#include "support/user_pipes.h"

namespace {

using test_agent::CaptureLog;
using test_agent::HostString;

void IgnoreAsync(const char*, const char*, const char*) {}
void IgnoreEvent(void*, EventData*) {}

struct ExportCase {
  const char* name;
  // Calls the export and tells whether it returned its failure value.
  std::function<bool(const char* argument)> failed;
};

// Only its address matters, as a non-null pointer to go with the handler.
int handlerTarget;

const ExportCase kExports[] = {
    {"Invoke", [](const char* a) { return Invoke("svc", "fn", a) == nullptr; }},
    {"InvokeAsync",
     [](const char* a) { return InvokeAsync(&IgnoreAsync, "svc", "fn", a) == nullptr; }},
    {"RegisterForEvents",
     [](const char* a) {
       EventHandler handler = {&IgnoreEvent, &handlerTarget};
       StatusData status = {};
       RegisterForEvents(a, &handler, &status);
       // The record starts zeroed, so a failure must set error and leave the other two fields as
       // they were.
       return status.error == 1 && status.status == 0 && status.message == nullptr;
     }},
    {"DispatchEvent",
     [](const char* a) {
       test_agent::HostEvent host;
       StatusData status = {};
       DispatchEvent(a, &host.event, &status);
       return status.error == 1;
     }},
    {"CheckForUpdates",
     [](const char* a) {
       UpdateExtensionsData result = {};
       CheckForUpdates("svc", "https://example.invalid/updates", a, &result);
       // Here status itself carries the failure, where StatusData has a separate error field.
       return result.status == 1 && result.etag == nullptr && result.message == nullptr;
     }},
};

using ExportsTest = test_agent::UserPipesTest;

TEST_F(ExportsTest, NullStringArgumentFailsWithNullPtr) {
  for (const ExportCase& c : kExports) {
    SCOPED_TRACE(c.name);
    bool failed = false;
    const std::string log = CaptureLog([&] { failed = c.failed(nullptr); });
    EXPECT_TRUE(failed);
    test_agent::ExpectLogged(log, "rzfoundation::base::RZNullPtr: \r\n");
  }
}

// No agent runs on the test's own pipes and none can be started.
TEST_F(ExportsTest, AFailureTouchesOnlyTheErrorFieldOfTheStatusRecord) {
  test_agent::HostEvent host;
  // Starts at status 7, since a 0 could not show whether the failed call had cleared the field.
  StatusData status = {7, nullptr, 0};
  CaptureLog([&] { DispatchEvent("svc", &host.event, &status); });
  EXPECT_EQ(status.status, 7);
  EXPECT_EQ(status.message, nullptr);
  EXPECT_EQ(status.error, 1);
}

TEST(FreeExportsTest, FreeBufferAcceptsNull) { FreeBuffer(nullptr); }

TEST(FreeExportsTest, FreeStatusDataTwiceFreesOnce) {
  StatusData status = {3, HostString("message"), 1};
  FreeStatusData(&status);
  EXPECT_EQ(status.message, nullptr);
  EXPECT_EQ(status.status, 3);
  EXPECT_EQ(status.error, 1);
  // The first call left message null, so this one finds nothing to release; a stale pointer would
  // be freed twice.
  FreeStatusData(&status);
  EXPECT_EQ(status.message, nullptr);
}

TEST(FreeExportsTest, FreeEventDataFreesEachStringAndKeepsTheRest) {
  EventData event = {};
  event.type = HostString("type");
  event.scope = 4;
  event.appid = HostString("app");
  // Null strings sit beside set ones, so one call covers both.
  event.extensionid = nullptr;
  event.data = HostString("data");
  event.status = 5;
  event.message = nullptr;
  FreeEventData(&event);
  EXPECT_EQ(event.type, nullptr);
  EXPECT_EQ(event.appid, nullptr);
  EXPECT_EQ(event.data, nullptr);
  EXPECT_EQ(event.scope, 4);
  EXPECT_EQ(event.status, 5);
  FreeEventData(&event);
}

TEST(FreeExportsTest, FreeUpdateExtensionsDataCanBeRepeated) {
  UpdateExtensionsData data = {HostString("etag"), 2, HostString("message")};
  FreeUpdateExtensionsData(&data);
  EXPECT_EQ(data.etag, nullptr);
  EXPECT_EQ(data.message, nullptr);
  EXPECT_EQ(data.status, 2);
  FreeUpdateExtensionsData(&data);
}

TEST(FreeExportsTest, NullRecordsAreIgnored) {
  FreeEventData(nullptr);
  FreeStatusData(nullptr);
  FreeUpdateExtensionsData(nullptr);
}

}  // namespace
