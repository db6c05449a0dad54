#include "library/hestal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string.h"
#include "foundation/io/raised_message.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "foundation/system/environment.h"
#include "foundation/thread/function_runnable.h"
#include "foundation/thread/native_thread.h"
#include "foundation/thread/synchronized.h"
#include "library/client_id.h"
#include "library/launch_timeouts.h"
#include "support/forked_child.h"
#include "support/requests_received.h"
#include "support/scoped_variable.h"
#include "support/test_agent.h"
#include "support/user_pipes.h"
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
using rzfoundation::io::RaisedMessage;
using test_agent::Responder;
using test_agent::ScopedVariable;
using test_agent::Script;
using test_agent::TestAgent;

// Compared whole with the raised message, so it has to match the library's text letter by letter.
const char kTerminating[] = "Tried to aquire CtrlService although terminate is in progress";

std::vector<IRZType*> EmptyResult(IRZType*) {
  return {test_agent::Result(data::MapWithKeysAndValues(nullptr, nullptr))};
}

// A request without parameters, autoreleased.
ncomm::NCRequest* Probe() { return ncomm::NCRequest::Create(RZ_LITERAL("probe")); }

// The calls of the requests an agent has read so far, over all its
// connections.
std::vector<std::string> CallsReceived(const TestAgent& agent) {
  // A request is a list whose item 0 is the name of the call; the names are copied out, so the
  // result does not depend on the requests staying alive.
  std::vector<std::string> calls;
  for (const test_agent::Received& request : test_agent::RequestsReceived(agent)) {
    calls.push_back(rzfoundation::CheckedCast<data::IRZString>(
                        rzfoundation::CheckedCast<data::IRZList>(request.value.Get())->ItemAt(0))
                        ->GetUTF8());
  }
  return calls;
}

// Each test gets a manager of its own, because a Shutdown is final. The members are destroyed in
// reverse order, so gaveUp_ outlives the manager, whose Shutdown joins the thread that may still
// write to it.
class HestalTest : public test_agent::UserPipesTest {
 protected:
  HestalTest() : manager_(QORHestal::Create()) {}

  using UserPipesTest::ServeControlPipe;
  // This overload would hide the inherited ones, which is why the using declaration above is
  // needed for the call with a Script to resolve.
  TestAgent& ServeControlPipe(Responder responder) {
    return ServeControlPipe(Script().Greet().Serve(std::move(responder)));
  }

  // Unset before the manager is created; the tests that want debug behaviour set the variable
  // themselves.
  ScopedVariable debug_{"qor_debug", nullptr};
  // Set by a thread of StartEventThread that waited in vain.
  std::atomic<bool> gaveUp_{false};
  // Released first: its Shutdown closes the connections to the agents.
  RZRef<QORHestal> manager_;
};

TEST_F(HestalTest, ControlServiceIsKeptUntilAReconnection) {
  TestAgent& agent = ServeControlPipe(EmptyResult);
  ncomm::NCService* first = manager_->GetCtrlService(false, kLaunchTimeout);
  EXPECT_EQ(manager_->GetCtrlService(false, 1.0), first);

  ncomm::NCService* second = manager_->GetCtrlService(true, kReconnectLaunchTimeout);
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->IsOpen());
  EXPECT_TRUE(second->IsOpen());
  EXPECT_EQ(manager_->GetCtrlService(false, kLaunchTimeout), second);

  second->Execute(Probe());
  EXPECT_EQ(CallsReceived(agent), std::vector<std::string>{"probe"});
}

TEST_F(HestalTest, WithoutAnAgentFolderTheControlServiceStaysAsItWas) {
  {
    ScopedVariable x86("CommonProgramFiles(x86)", nullptr);
    ScopedVariable plain("CommonProgramFiles", nullptr);
    EXPECT_THROW(manager_->GetCtrlService(false, kLaunchTimeout), base::RZNullPtr);
  }
  ncomm::NCService* service = manager_->GetCtrlService(false, kLaunchTimeout);
  {
    ScopedVariable x86("CommonProgramFiles(x86)", nullptr);
    ScopedVariable plain("CommonProgramFiles", nullptr);
    EXPECT_THROW(manager_->GetCtrlService(true, kReconnectLaunchTimeout), base::RZNullPtr);
  }
  EXPECT_TRUE(service->IsOpen());
  EXPECT_EQ(manager_->GetCtrlService(false, kLaunchTimeout), service);
}

TEST_F(HestalTest, AfterShutdownEveryAcquisitionIsRefused) {
  EXPECT_FALSE(manager_->IsTerminating());
  manager_->Shutdown();
  EXPECT_TRUE(manager_->IsTerminating());
  const std::function<void()> acquisitions[] = {
      [&] { manager_->GetCtrlService(false, kLaunchTimeout); },
      [&] { manager_->GetCtrlService(true, kReconnectLaunchTimeout); },
      [&] { manager_->GetMainService(); },
  };
  for (const auto& acquire : acquisitions) {
    EXPECT_EQ(RaisedMessage<base::RZIllegalState>(acquire), kTerminating);
  }
}

TEST_F(HestalTest, ShutdownClosesBothServicesAndMayRunAgain) {
  ScopedVariable debug("qor_debug", "1");
  ncomm::NCService* control = manager_->GetCtrlService(false, kLaunchTimeout);
  ncomm::NCService* main = manager_->GetMainService();
  manager_->Shutdown();
  EXPECT_FALSE(control->IsOpen());
  EXPECT_FALSE(main->IsOpen());
  manager_->Shutdown();
  EXPECT_TRUE(manager_->IsTerminating());
}

TEST_F(HestalTest, ShutdownWithNothingBuiltTouchesNoAgent) {
  TestAgent& agent = ServeControlPipe(EmptyResult);
  manager_->Shutdown();
  manager_->Shutdown();
  EXPECT_TRUE(manager_->IsTerminating());
  // The agent is listening, so a connection would be counted; zero shows that Shutdown does not
  // build a service just to close it.
  EXPECT_EQ(agent.ConnectionCount(), 0);
}

TEST_F(HestalTest, InDebugTheMainServiceIsBuiltWithoutTheControlPipe) {
  ScopedVariable debug("qor_debug", "1");
  // Served only so that a connection to it would show in the count at the end.
  TestAgent& control = ServeControlPipe(EmptyResult);
  TestAgent mainAgent(test_agent::MainPipeName(), Script().Greet().Serve(EmptyResult));

  ncomm::NCService* main = manager_->GetMainService();
  EXPECT_EQ(manager_->GetMainService(), main);
  main->Execute(Probe());

  EXPECT_EQ(CallsReceived(mainAgent), std::vector<std::string>{"probe"});
  EXPECT_EQ(control.ConnectionCount(), 0);
}

// No agent serves the main pipe here, so the main service is built without needing an answer from
// it. The second GetMainService returns the kept service and sends no further start request.
TEST_F(HestalTest, MainServiceFirstStartsTheJvmOnce) {
  TestAgent& agent = ServeControlPipe(EmptyResult);
  ncomm::NCService* main = manager_->GetMainService();
  EXPECT_EQ(manager_->GetMainService(), main);

  const std::vector<test_agent::Received> requests = test_agent::RequestsReceived(agent);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(CallsReceived(agent), std::vector<std::string>{"qor_start_jvm"});
  EXPECT_EQ(test_agent::ParamsOf(requests[0].value.Get())->GetCount(), 0);
}

TEST_F(HestalTest, FailedJvmStartLeavesNoMainService) {
  std::atomic<int> answered{0};
  TestAgent& agent = ServeControlPipe([&](IRZType* request) {
    // The counter is read before it is raised: the first request sees 0 and gets the error, the
    // second sees 1 and gets an empty result.
    if (answered++ == 0) return std::vector<IRZType*>{test_agent::Error("nojvm", "no JVM")};
    return EmptyResult(request);
  });
  EXPECT_EQ(RaisedMessage<ncomm::NCException>([&] { manager_->GetMainService(); }), "no JVM");
  // The failure must not be remembered: this call sends the start request again, which makes two
  // in the agent's record.
  EXPECT_NE(manager_->GetMainService(), nullptr);
  EXPECT_EQ(CallsReceived(agent), (std::vector<std::string>{"qor_start_jvm", "qor_start_jvm"}));
}

// A thread that waits on its own monitor until the manager terminates, as
// the event thread backs off; autoreleased. A wait that outlasts the patience
// sets gaveUp and ends the thread, so that a manager that does not wake it
// fails the test instead of hanging it.
thread::Thread* StartEventThread(QORHestal* manager, std::atomic<bool>& gaveUp) {
  RZRef<thread::IRZRunnable> waiter(new rzfoundation::testing::FunctionRunnable([manager, &gaveUp] {
    const auto deadline = std::chrono::steady_clock::now() + test_agent::kPatience;
    thread::RZSynchronized hold(thread::Thread::Current());
    while (!manager->IsTerminating()) {
      hold.WaitFor(std::chrono::duration<double>(test_agent::kPatience).count());
      if (std::chrono::steady_clock::now() >= deadline) {
        gaveUp = true;
        return;
      }
    }
  }));
  return thread::Thread::Start(waiter.Get(), RZ_LITERAL("event"), 0);
}

// One thread per registration: the first ones too are woken and joined, so
// that none outlives Shutdown.
TEST_F(HestalTest, ShutdownWakesAndJoinsEveryEventThread) {
  std::vector<thread::Thread*> eventThreads;
  for (int i = 0; i < 3; ++i) {
    eventThreads.push_back(StartEventThread(manager_.Get(), gaveUp_));
    manager_->SetEventThread(eventThreads.back());
  }
  manager_->SetEventThread(eventThreads.back());
  manager_->Shutdown();
  for (thread::Thread* eventThread : eventThreads) EXPECT_FALSE(eventThread->IsAlive());
  EXPECT_FALSE(gaveUp_);
}

TEST_F(HestalTest, ReleasingTheManagerShutsItDown) {
  ncomm::NCService* control = manager_->GetCtrlService(false, kLaunchTimeout);
  thread::Thread* eventThread = StartEventThread(manager_.Get(), gaveUp_);
  manager_->SetEventThread(eventThread);
  manager_.Reset();
  EXPECT_FALSE(control->IsOpen());
  EXPECT_FALSE(eventThread->IsAlive());
  EXPECT_FALSE(gaveUp_);
}

TEST_F(HestalTest, ShutdownCutsARequestInFlight) {
  TestAgent& agent = ServeControlPipe(Script().Greet().ReceiveValue().WaitForSignal());
  ncomm::NCService* service = manager_->GetCtrlService(false, kLaunchTimeout);
  bool failed = false;
  std::thread request([&] {
    base::AutoReleaseScope pool;
    try {
      service->Execute(Probe());
    } catch (const base::IRZException&) {
      failed = true;
    }
  });
  // The stream tag, the handshake and the request.
  ASSERT_TRUE(agent.AwaitReceived(0, 3));
  manager_->Shutdown();
  request.join();
  EXPECT_TRUE(failed);
  agent.Signal();
}

TEST(ClientIdTest, IsTheProcessAndTheLoadTime) {
  base::AutoReleaseScope pool;
  RZRef<QORHestal> manager(QORHestal::Create());
  const data::IRZString* id = ClientId();
  ASSERT_NE(id, nullptr);
  const std::string text = id->GetUTF8();
  const std::string process =
      std::to_string(rzfoundation::system::IRZEnvironment::Shared()->GetProcessId()) + ".";
  ASSERT_EQ(text.compare(0, process.size(), process), 0) << text;
  const std::string seconds = text.substr(process.size());
  ASSERT_FALSE(seconds.empty());
  EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << text;
  EXPECT_LE(std::stoll(seconds), static_cast<long long>(std::time(nullptr)));

  RZRef<QORHestal> another(QORHestal::Create());
  EXPECT_EQ(ClientId(), id);
}

#ifndef _WIN32
// A forked child's session is its own: the parent's names the parent's queue
// of events at the agent.
TEST(ClientIdTest, AForkedChildMakesOneOfItsOwn) {
  base::AutoReleaseScope pool;
  const std::string parent = ClientId()->GetUTF8();
  const pid_t child = test_agent::ForkChild([&] {
    base::AutoReleaseScope childPool;
    const data::IRZString* id = ClientId();
    const std::string text = id->GetUTF8();
    const std::string process = std::to_string(getpid()) + ".";
    return text != parent && text.compare(0, process.size(), process) == 0 && ClientId() == id ? 0
                                                                                               : 1;
  });
  ASSERT_GE(child, 0);
  EXPECT_TRUE(test_agent::AwaitChildEnd(child).ExitedWith(0));
  EXPECT_EQ(ClientId()->GetUTF8(), parent);
}
#endif

// The tests above shut down only managers of their own; a Shutdown of the shared one would make
// the last check here fail.
TEST(SharedHestalTest, ExistsFromLoad) {
  ASSERT_NE(QORHestal::Shared(), nullptr);
  EXPECT_EQ(&QORHestal::CheckedShared(), QORHestal::Shared());
  EXPECT_FALSE(QORHestal::Shared()->IsTerminating());
}

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
