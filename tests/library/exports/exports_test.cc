#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "hestalclient.h"

namespace {

// The ERROR lines a call wrote to standard error.
int CountErrorLines(const std::string& log) {
  int count = 0;
  for (std::size_t at = log.find(" : ERROR "); at != std::string::npos;
       at = log.find(" : ERROR ", at + 1)) {
    ++count;
  }
  return count;
}

std::string CaptureLog(const std::function<void()>& call) {
  ::testing::internal::CaptureStderr();
  call();
  return ::testing::internal::GetCapturedStderr();
}

char* HostString(const char* text) {
  char* copy = static_cast<char*>(std::calloc(std::strlen(text) + 1, 1));
  std::strcpy(copy, text);
  return copy;
}

void IgnoreAsync(const char*, const char*, const char*) {}
void IgnoreEvent(void*, EventData*) {}

struct ExportCase {
  const char* name;
  // Calls the export and tells whether it returned its failure value.
  std::function<bool(const char* argument)> failed;
};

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
       return status.error == 1 && status.status == 0 && status.message == nullptr;
     }},
    {"DispatchEvent",
     [](const char* a) {
       char type[] = "type";
       char appid[] = "app";
       EventData event = {};
       event.type = type;
       event.appid = appid;
       StatusData status = {};
       DispatchEvent(a, &event, &status);
       return status.error == 1;
     }},
    {"CheckForUpdates",
     [](const char* a) {
       UpdateExtensionsData result = {};
       CheckForUpdates("svc", "https://example.invalid/updates", a, &result);
       return result.status == 1 && result.etag == nullptr && result.message == nullptr;
     }},
    {"VUQConnect",
     [](const char* a) {
       StatusData s = VUQConnect(a, true);
       return s.error == 1 && s.status == 0 && s.message == nullptr;
     }},
    {"VUQDisconnect",
     [](const char* a) {
       StatusData s = VUQDisconnect("svc", a);
       return s.error == 1 && s.status == 0 && s.message == nullptr;
     }},
    {"VUQFetchAccessToken",
     [](const char* a) {
       StatusData s = VUQFetchAccessToken("svc", "ref", "client", a, "user", "service", "scope");
       return s.error == 1 && s.status == 0 && s.message == nullptr;
     }},
    {"VUQFetchAccounts",
     [](const char* a) {
       StatusData s = VUQFetchAccounts("svc", "ref", a);
       return s.error == 1 && s.status == 0 && s.message == nullptr;
     }},
    {"VUQSetProxyCredentials",
     [](const char* a) {
       StatusData s = VUQSetProxyCredentials("svc", "user", a);
       return s.error == 1 && s.status == 0 && s.message == nullptr;
     }},
};

TEST(ExportsTest, EachWorkingExportFailsWithOneLoggedLineWhileItsWorkIsMissing) {
  for (const ExportCase& c : kExports) {
    bool failed = false;
    const std::string log = CaptureLog([&] { failed = c.failed("text"); });
    EXPECT_TRUE(failed) << c.name;
    EXPECT_EQ(CountErrorLines(log), 1) << c.name << "\n" << log;
    EXPECT_NE(log.find("rzfoundation::base::RZUnsupportedOperation: " + std::string(c.name) +
                       " is not built yet"),
              std::string::npos)
        << log;
  }
}

TEST(ExportsTest, NullStringArgumentFailsWithNullPtr) {
  for (const ExportCase& c : kExports) {
    bool failed = false;
    const std::string log = CaptureLog([&] { failed = c.failed(nullptr); });
    EXPECT_TRUE(failed) << c.name;
    EXPECT_EQ(CountErrorLines(log), 1) << c.name << "\n" << log;
    EXPECT_NE(log.find("rzfoundation::base::RZNullPtr: \r\n"), std::string::npos)
        << c.name << "\n" << log;
  }
}

TEST(ExportsTest, TerminateRunsItsFrameAndReturns) {
  EXPECT_EQ(CountErrorLines(CaptureLog([] { Terminate(); })), 1);
  EXPECT_EQ(CountErrorLines(CaptureLog([] { Terminate2(); })), 1);
}

TEST(ExportsTest, SuccessfulRecordFieldsStayAsTheCallerSetThem) {
  // A failure touches only the error field of the caller's status record.
  char type[] = "type";
  char appid[] = "app";
  EventData event = {};
  event.type = type;
  event.appid = appid;
  StatusData status = {7, nullptr, 0};
  CaptureLog([&] { DispatchEvent("svc", &event, &status); });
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
  FreeStatusData(&status);
  EXPECT_EQ(status.message, nullptr);
}

TEST(FreeExportsTest, FreeEventDataFreesEachStringAndKeepsTheRest) {
  EventData event = {};
  event.type = HostString("type");
  event.scope = 4;
  event.appid = HostString("app");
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
