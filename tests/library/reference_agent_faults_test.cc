// The client layer's classes against an agent that fails as a process: a
// program in the agent's place that ends at once without serving its pipes,
// and the reference agent ending while the event thread polls it. The
// classes are built here with a launcher and a back-off of their own, short
// where the library's wait minutes; the exports cannot be given such times.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "hestalclient.h"
#include "library/call_frame.h"
#include "library/dispatch_event_request.h"
#include "library/drive_support.h"
#include "library/hestal.h"
#include "library/host_memory.h"
#include "library/invoke_service.h"
#include "library/launch_timeouts.h"
#include "library/register_for_events_request.h"
#include "library/result_values.h"
#include "support/broken_installation.h"
#include "support/log_capture.h"
#include "support/pipe_folder.h"
#include "support/process_runner.h"
#include "support/reference_agent.h"
#include "support/wait.h"

namespace kwex {
namespace hestal {
namespace library {
namespace {

namespace data = rzfoundation::data;
namespace fs = std::filesystem;
namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;
using rzfoundation::RZRef;
using rzfoundation::morvane::YAVDriveSupport;

// What Invoke does, on service: a call of the reference agent's "echo"
// service inside the exports' call frame. The response, or "(NULL)" where
// Invoke returns NULL, the frame having logged the failure.
std::string InvokeEcho(ncomm::NCService* service, const char* function, const char* text) {
  char* response = nullptr;
  RunInCallFrame([&] {
    ncomm::NCRequest* invocation = ncomm::NCRequest::Create(RZ_LITERAL("qor.invoke"));
    invocation->GetParams()
        ->Put(RZ_LITERAL("qor.serviceId"), RZ_LITERAL("echo"))
        ->Put(RZ_LITERAL("qor.function"), data::StringWithUTF8(function))
        ->Put(RZ_LITERAL("qor.request"), data::StringWithUTF8(text));
    const data::IRZMap* results = service->Execute(invocation)->GetResults();
    response = CopyToHost(ResultValue<data::IRZString>(results, RZ_LITERAL("response")));
  });
  if (response == nullptr) return "(NULL)";
  const std::string copy(response);
  FreeHostString(response);
  return copy;
}

class ExitingAgentTest : public ::testing::Test {
 protected:
  test_agent::PipeFolder folder_;
  rzfoundation::base::AutoReleaseScope pool_;
  test_agent::BrokenInstallation installation_;
};

// The launcher of the invocation service, but trying the main pipe every
// 50 ms for a second in place of every second for two minutes: it starts
// the program, keeps trying the pipe, and once it gives up the call fails
// with the file-not-found of its last attempt. Once the agent is installed
// properly, the invocation service starts it and works.
TEST_F(ExitingAgentTest, TheCallFailsOnceTheLauncherGivesUp) {
  fs::copy_file(test_agent::BesideTestProgram(RZ_EXIT_AT_ONCE_NAME), installation_.AgentPath());
  const fs::path mark = installation_.AgentFolder() / "started";
  IRZType* const argument = data::StringWithUTF8(mark.u8string().c_str());
  YAVDriveSupport* locator = YAVDriveSupport::Create();
  ncomm::NCService* service = ncomm::NCService::Create(
      locator->CreateLauncher(locator->GetPipeName(), data::ListWithItems(1, &argument), 1.0, 0.05),
      2, 0);

  std::string response;
  const std::string log =
      test_agent::CaptureLog([&] { response = InvokeEcho(service, "upper", "hello"); });
  EXPECT_EQ(response, "(NULL)");
  test_agent::ExpectLogged(log, "rzfoundation::io::RZFileNotFound: ");
  EXPECT_TRUE(fs::exists(mark)) << "the program was not started";
  service->Dispose(true);

  const test_agent::ReferenceAgentInstalled installed;
  EXPECT_EQ(InvokeEcho(GetInvokeService(), "upper", "again"), "AGAIN");
  TerminateInvokeService();
  EXPECT_TRUE(installed.AwaitAgentEnd());
}

// What an event registration saw: the types of the events it delivered, and
// the control service its first reconnection built.
class EventSink {
 public:
  // The callback, with the sink as handler.
  static void Deliver(void* handler, EventData* event) {
    auto* sink = static_cast<EventSink*>(handler);
    {
      std::lock_guard<std::mutex> lock(sink->mutex_);
      sink->types_.push_back(event->type != nullptr ? event->type : "(NULL)");
    }
    for (char** text :
         {&event->type, &event->appid, &event->extensionid, &event->data, &event->message}) {
      FreeHostString(*text);
    }
    sink->changed_.notify_all();
  }

  void SawReconnection(ncomm::NCService* service, double launchTimeout, bool agentHadEnded) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (reconnected_) return;
      reconnected_ = rzfoundation::RetainRef(service);
      launchTimeout_ = launchTimeout;
      agentHadEnded_ = agentHadEnded;
    }
    changed_.notify_all();
  }

  // The types of the first count events, once they have come; fewer after
  // the patience.
  std::vector<std::string> AwaitTypes(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(test_agent::AwaitCondition(changed_, lock, "the events",
                                           [&] { return types_.size() >= count; }));
    return types_;
  }

  // The service of the first reconnection, once it is there; null after the
  // patience.
  ncomm::NCService* AwaitReconnection() {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(test_agent::AwaitCondition(changed_, lock, "a reconnection",
                                           [&] { return bool(reconnected_); }));
    return reconnected_.Get();
  }
  double LaunchTimeout() {
    std::lock_guard<std::mutex> lock(mutex_);
    return launchTimeout_;
  }
  bool AgentHadEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return agentHadEnded_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> types_;
  RZRef<ncomm::NCService> reconnected_;
  double launchTimeout_ = 0;
  bool agentHadEnded_ = false;
};

// The library's event request with the test's timing. A reconnection first
// waits until the agent that ended has gone, so that the new service starts
// another one rather than reach the one that is ending.
class ReconnectingRequest final : public RegisterForEventsRequest {
 public:
  // installed (borrowed) is where the agent tells its process id.
  static ReconnectingRequest* Create(EventSink& sink,
                                     const test_agent::ReferenceAgentInstalled& installed,
                                     const EventBackoffTiming& timing) {
    return AutoRelease(new ReconnectingRequest(sink, installed, timing));
  }

  ncomm::NCService* GetService(bool reconnect, double launchTimeout) override {
    if (!reconnect) return RegisterForEventsRequest::GetService(false, launchTimeout);
    const bool agentHadEnded = installed_.AwaitAgentEnd();
    ncomm::NCService* service = RegisterForEventsRequest::GetService(true, launchTimeout);
    sink_.SawReconnection(service, launchTimeout, agentHadEnded);
    return service;
  }

 private:
  ReconnectingRequest(EventSink& sink, const test_agent::ReferenceAgentInstalled& installed,
                      const EventBackoffTiming& timing)
      : RegisterForEventsRequest(RZ_LITERAL("crash-events"), &EventSink::Deliver, &sink, timing),
        sink_(sink),
        installed_(installed) {}

  EventSink& sink_;
  const test_agent::ReferenceAgentInstalled& installed_;
};

// Dispatches type on the control service until the agent queues it for the
// one session that polls. Dispatches that fail, or that come before the
// poll, are tried again.
::testing::AssertionResult DispatchToThePollingSession(const char* type) {
  char appid[] = "app";
  EventData event = {};
  event.type = const_cast<char*>(type);
  event.appid = appid;
  return test_agent::WaitUntil("the agent to queue the event for the polling session", [&] {
    StatusData status = {};
    const Outcome outcome = RunInCallFrame([&] {
      DispatchEventRequest::Create(RZ_LITERAL("crash-events"), &event, &status)->Perform();
    });
    const bool queued = outcome == Outcome::kDone && status.message != nullptr &&
                        std::strcmp(status.message, "Queued for 1 sessions") == 0;
    FreeHostString(status.message);
    return queued;
  });
}

// The agents hold a poll briefly, so that they end soon after the
// registration's last one.
class EventReconnectionTest : public test_agent::ReferenceAgentTest {
 protected:
  EventReconnectionTest() : ReferenceAgentTest({/*idleExit=*/1, /*hold=*/test_agent::kShortHold}) {}
  ~EventReconnectionTest() override {
    QORHestal::CheckedShared().Shutdown();
    TerminateInvokeService();
    EXPECT_TRUE(installed_.AwaitAgentEnd());
  }

  EventSink sink_;
};

// The reference agent ends in the middle of a call, as a kill would end it,
// and the event thread's poll breaks with it. After its back-off (0.3 s here,
// 20.1 s in the library) the thread replaces the control service, whose
// launcher starts the agent again, and goes on delivering. The new launcher
// may wait as long as the test's patience: only a launch that never happens
// should fail the test.
TEST_F(EventReconnectionTest, TheEventThreadReconnectsAfterTheAgentEndedAndDeliversLaterEvents) {
  EventBackoffTiming timing;
  timing.libraryFailureStep = 0.1;
  timing.otherFailureStep = 0.05;
  timing.reconnectLaunchTimeout = std::chrono::duration<double>(test_agent::kPatience).count();
  QORHestal& manager = QORHestal::CheckedShared();
  ::testing::internal::CaptureStderr();
  ReconnectingRequest::Create(sink_, installed_, timing)->Perform();
  EXPECT_TRUE(DispatchToThePollingSession("before"));
  EXPECT_EQ(sink_.AwaitTypes(1), std::vector<std::string>{"before"});
  ncomm::NCService* first = manager.GetCtrlService(false, kLaunchTimeout);

  EXPECT_EQ(InvokeEcho(GetInvokeService(), "crash", "now"), "(NULL)");
  ncomm::NCService* second = sink_.AwaitReconnection();
  EXPECT_TRUE(DispatchToThePollingSession("after"));
  EXPECT_EQ(sink_.AwaitTypes(2), (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(manager.GetCtrlService(false, kLaunchTimeout), second);
  manager.Shutdown();
  const std::string log = ::testing::internal::GetCapturedStderr();

  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(sink_.AgentHadEnded());
  EXPECT_EQ(sink_.LaunchTimeout(), timing.reconnectLaunchTimeout);
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->IsOpen());
  EXPECT_EQ(test_agent::CountOf(log, "RegisterForEventsRequest, RZException occured : "), 1) << log;
}

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
