#include "library/register_for_events_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "control_agent.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/raised_message.h"
#include "foundation/system/environment.h"
#include "foundation/thread/native_thread.h"
#include "foundation/thread/synchronized.h"
#include "library/client_id.h"
#include "library/host_memory.h"
#include "support/log_capture.h"
#include "support/wait.h"

namespace kwex {
namespace hestal {
namespace library {
namespace {

namespace base = rzfoundation::base;
namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;
namespace thread = rzfoundation::thread;
using rzfoundation::IRZType;
using rzfoundation::RZRef;
using test_agent::CountErrorLines;
using test_agent::Script;

// A back-off far longer than the patience, so that a thread that leaves it
// before the test is over has been woken.
EventBackoffTiming LongBackoff() {
  EventBackoffTiming timing;
  timing.libraryFailureStep = 100 * std::chrono::duration<double>(test_agent::kPatience).count();
  timing.otherFailureStep = timing.libraryFailureStep;
  return timing;
}

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

IRZType* Answer(IRZType* status, IRZType* events) {
  data::IRZMutableMap* results = data::MutableMapWithCapacity(3);
  if (status != nullptr) results->Put(RZ_LITERAL("status"), status);
  results->Put(RZ_LITERAL("message"), Text("ok"));
  if (events != nullptr) results->Put(RZ_LITERAL("event"), events);
  return test_agent::Result(results);
}

data::IRZMap* Event(const char* type) {
  return data::MapWithKeysAndValues(RZ_LITERAL("type"), Text(type), RZ_LITERAL("appid"),
                                    Text("app"), nullptr);
}

data::IRZList* ListOf(std::vector<IRZType*> items) {
  return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
}

// A poll the agent reads and holds until it stops.
Script& HoldPoll(Script& script) { return script.ReceiveValue().WaitForSignal(); }

// What the event thread did, as the test sees it.
class Observer {
 public:
  // The callback the requests get, with the observer as handler.
  static void Deliver(void* handler, EventData* event) {
    auto* observer = static_cast<Observer*>(handler);
    std::lock_guard<std::mutex> lock(observer->mutex_);
    observer->types_.push_back(event->type);
    for (char** text :
         {&event->type, &event->appid, &event->extensionid, &event->data, &event->message}) {
      FreeHostString(*text);
    }
  }

  void SawThread(thread::Thread* current) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_) thread_ = rzfoundation::RetainRef(current);
    changed_.notify_all();
  }
  void SawMissingStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++missingStatus_;
  }

  // The event thread, once it has asked for a service; null after the
  // patience.
  thread::Thread* AwaitThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(test_agent::AwaitCondition(changed_, lock, "the event thread",
                                           [this] { return bool(thread_); }));
    return thread_.Get();
  }
  std::vector<std::string> Types() {
    std::lock_guard<std::mutex> lock(mutex_);
    return types_;
  }
  int MissingStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return missingStatus_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  RZRef<thread::Thread> thread_;
  std::vector<std::string> types_;
  int missingStatus_ = 0;
};

// The request as the library makes it, with the back-off LongBackoff,
// telling observer about its thread and about answers without a status.
class ObservedRequest final : public RegisterForEventsRequest {
 public:
  static ObservedRequest* Create(Observer& observer) {
    return AutoRelease(new ObservedRequest(observer));
  }

  ncomm::NCService* GetService(bool reconnect, double launchTimeout) override {
    observer_.SawThread(thread::Thread::Current());
    return RegisterForEventsRequest::GetService(reconnect, launchTimeout);
  }
  void HandleResult(const data::IRZMap* results) override {
    try {
      RegisterForEventsRequest::HandleResult(results);
    } catch (const base::RZNullPtr&) {
      observer_.SawMissingStatus();
      throw;
    }
  }

 private:
  explicit ObservedRequest(Observer& observer)
      : RegisterForEventsRequest(RZ_LITERAL("svc"), &Observer::Deliver, &observer, LongBackoff()),
        observer_(observer) {}

  Observer& observer_;
};

class RegisterForEventsRequestTest : public ControlAgentTest {
 protected:
  // The event thread ends before the observer goes, also when a test fails.
  ~RegisterForEventsRequestTest() override { QORHestal::CheckedShared().Shutdown(); }

  // Starts the observed request's thread and waits until it has reached the
  // manager.
  thread::Thread* StartObserved() {
    ObservedRequest::Create(observer_)->Perform();
    return observer_.AwaitThread();
  }

  // Until the thread waits in its own monitor: its back-off.
  static ::testing::AssertionResult AwaitBackoff(thread::Thread* eventThread) {
    return test_agent::WaitUntil("the back-off", [eventThread] {
      thread::RZSynchronized hold(eventThread);
      return hold.GetRecord()->GetWaiters() > 0;
    });
  }

  // Shuts the manager down as Terminate2 does, on a thread of its own, and
  // waits until it has returned: it must wake the back-off and cut the held
  // poll, both of which outlast the patience. When it does not return, the
  // test wakes the thread and stops the agent itself, so that the failure
  // does not hang the run.
  ::testing::AssertionResult ShutdownReturns(thread::Thread* eventThread) {
    std::atomic<bool> returned{false};
    std::thread shutdown([&returned] {
      QORHestal::CheckedShared().Shutdown();
      returned = true;
    });
    ::testing::AssertionResult result =
        test_agent::WaitUntil("the shutdown to return", [&returned] { return returned.load(); });
    if (!result) {
      {
        thread::RZSynchronized hold(eventThread);
        hold.NotifyAll();
      }
      controlAgent_->Stop();
    }
    shutdown.join();
    return result;
  }

  Observer observer_;
};

TEST_F(RegisterForEventsRequestTest, PerformWithoutHandlerStartsNothing) {
  test_agent::TestAgent& agent = ServeControlPipe({Script().Greet()});
  RegisterForEventsRequest* request =
      RegisterForEventsRequest::Create(RZ_LITERAL("svc"), &Observer::Deliver, nullptr);
  EXPECT_EQ(rzfoundation::io::RaisedMessage<base::RZIllegalArgument>([&] { request->Perform(); }),
            "RegisterForEventsRequest called without callback handler");
  EXPECT_EQ(agent.ConnectionCount(), 0);
}

// An answer without events is followed at once by the next poll on the same
// connection: no failure, no reconnection, no callback. A poll under way is
// broken off by the shutdown, and the thread ends.
TEST_F(RegisterForEventsRequestTest, PollsAgainAtOnceAndEndsWhenShutDownMidPoll) {
  test_agent::TestAgent& agent = ServeControlPipe(
      {HoldPoll(Script().Greet().Answer({Answer(data::Int::CreateAutoreleased(0), nullptr)}))});
  ::testing::internal::CaptureStderr();
  thread::Thread* eventThread = StartObserved();
  ASSERT_NE(eventThread, nullptr);
  EXPECT_TRUE(eventThread->GetName()->Equals(
      data::StringWithFormat("QOR-RegisterForEventsRequest-%d",
                             rzfoundation::system::IRZEnvironment::Shared()->GetProcessId())));
  ASSERT_TRUE(agent.AwaitReceived(0, 4));

  EXPECT_TRUE(ShutdownReturns(eventThread));
  EXPECT_FALSE(eventThread->IsAlive());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(CountErrorLines(log), 0) << log;
  EXPECT_EQ(agent.ConnectionCount(), 1);
  EXPECT_TRUE(observer_.Types().empty());

  ncomm::NCRequest* poll = ncomm::NCRequest::Create(RZ_LITERAL("kwex.waitforevent"));
  poll->GetParams()
      ->Put(RZ_LITERAL("qor.serviceId"), RZ_LITERAL("svc"))
      ->Put(RZ_LITERAL("sessionid"), const_cast<data::IRZString*>(ClientId()));
  const std::vector<test_agent::Received> requests = test_agent::RequestsReceived(agent);
  ASSERT_EQ(requests.size(), 2u);
  for (const test_agent::Received& received : requests) {
    EXPECT_EQ(received.bytes, test_agent::RequestBytes(poll));
  }
}

struct FailedPassCase {
  const char* name;
  std::function<IRZType*()> answer;
  std::vector<std::string> delivered;
  int missingStatus;
  // The end of the one ERROR line: the exception's message.
  const char* reason;
};

void PrintTo(const FailedPassCase& c, std::ostream* out) { *out << c.name; }

const FailedPassCase kFailedPasses[] = {
    {"NoStatus", [] { return Answer(nullptr, ListOf({Event("first")})); }, {}, 1, ""},
    // The rest of the list is dropped.
    {"ItemThatIsNotAMap",
     [] {
       return Answer(data::Int::CreateAutoreleased(0),
                     ListOf({Event("first"), data::Int::CreateAutoreleased(5), Event("third")}));
     },
     {"first"},
     0,
     "Cannot cast <rzfoundation::data::Int> to <rzfoundation::data::IRZMap>"},
};

class FailedPassTest : public RegisterForEventsRequestTest,
                       public ::testing::WithParamInterface<FailedPassCase> {};

// A failed pass logs one line and backs off on the thread's own monitor; the
// shutdown wakes it at once, so the reconnection of the next pass never
// comes.
TEST_P(FailedPassTest, LogsAndBacksOffUntilShutdownWakesIt) {
  const FailedPassCase& c = GetParam();
  test_agent::TestAgent& agent = ServeControlPipe({Script().Greet().Answer({c.answer()})});
  ::testing::internal::CaptureStderr();
  thread::Thread* eventThread = StartObserved();
  ASSERT_NE(eventThread, nullptr);
  const bool backingOff = AwaitBackoff(eventThread);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(backingOff);

  test_agent::ExpectLogged(
      log,
      (" : ERROR RegisterForEventsRequest, RZException occured : " + std::string(c.reason) + "\r\n")
          .c_str());
  EXPECT_EQ(observer_.Types(), c.delivered);
  EXPECT_EQ(observer_.MissingStatus(), c.missingStatus);

  EXPECT_TRUE(ShutdownReturns(eventThread));
  EXPECT_FALSE(eventThread->IsAlive());
  EXPECT_EQ(agent.ConnectionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, FailedPassTest, ::testing::ValuesIn(kFailedPasses),
                         [](const ::testing::TestParamInfo<FailedPassCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
