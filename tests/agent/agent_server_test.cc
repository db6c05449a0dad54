// The server: many clients on both pipes, one agent per pipe name, the idle
// exit and the stop.
#include "agent/agent_server.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent_client.h"
#include "agent_fixture.h"
#include "support/forked_child.h"
#include "support/stream_words.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

using Clock = std::chrono::steady_clock;

class AgentServerTest : public AgentTest {
 protected:
  // Runs an agent of pipes of its own that no client reaches, until it ends
  // for want of one: by then at least idleSeconds have passed, as an agent
  // counts them.
  void AwaitIdleTimeOf(double idleSeconds) {
    AgentOptions options = Options();
    options.controlPipe.Reset(CreateUniquePipeName("twin-control"));
    options.mainPipe.Reset(CreateUniquePipeName("twin-main"));
    options.idleTime = idleSeconds;
    options.startWait = 0;
    InProcessAgent twin(options);
    EXPECT_EQ(twin.Join(), AgentServer::Outcome::kIdle);
  }
};

data::IRZMutableMap* Echo(const std::string& text) {
  return MapOf({{"qor.serviceId", Text("echo")},
                {"qor.function", Text("reverse")},
                {"qor.request", Text(text.c_str())}});
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A client that connects and says nothing is cut off once its opening time
// has passed; one that opened its connection in time is kept and served.
TEST_F(AgentServerTest, AClientThatDoesNotOpenInTimeIsCutOff) {
  AgentOptions options = Options();
  options.openingTime = 0.2;
  StartAgent(options);
  AgentClient opened(MainPipe());
  AgentClient silent(MainPipe(), AgentClient::kRaw);
  // The silent client's cut comes after the opened one's deadline too.
  EXPECT_TRUE(silent.AgentClosed());
  EXPECT_EQ(StringOf(opened.Call("qor.invoke", Echo("kept")), "response"), "tpek");
}

TEST_F(AgentServerTest, ServesConcurrentClientsOnBothPipes) {
  constexpr int kClientsPerPipe = 4;
  constexpr int kCalls = 25;
  StartAgent();
  // Every client is connected before any of them calls: each has a thread of
  // its own, and an instance is always free for the next.
  std::vector<std::unique_ptr<AgentClient>> clients;
  for (int i = 0; i < 2 * kClientsPerPipe; ++i) {
    clients.emplace_back(new AgentClient(i % 2 == 0 ? ControlPipe() : MainPipe()));
  }
  // A long poll holds a connection of its own meanwhile.
  AgentClient poller(ControlPipe());
  std::vector<std::string> failures(clients.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    threads.emplace_back([&, i] {
      rzfoundation::base::AutoReleaseScope pool;
      try {
        for (int call = 0; call < kCalls; ++call) {
          const std::string text = "client " + std::to_string(i) + " call " + std::to_string(call);
          const std::string response =
              StringOf(clients[i]->Call("qor.invoke", Echo(text)), "response");
          if (response != std::string(text.rbegin(), text.rend())) failures[i] = response;
        }
      } catch (const rzfoundation::base::IRZException& error) {
        failures[i] = Utf8(error.Message());
      }
    });
  }
  data::IRZMap* poll = poller.Call(
      "kwex.waitforevent", MapOf({{"qor.serviceId", Text("host")}, {"sessionid", Text("s")}}));
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(StatusOf(poll), 0);
  for (std::size_t i = 0; i < failures.size(); ++i) EXPECT_EQ(failures[i], "") << "client " << i;
}

TEST_F(AgentServerTest, LeavesPipesThatAnotherServerHasAlone) {
  StartAgent();
  AgentClient client(MainPipe());
  // The second server gives up on either pipe, and leaves the first one's
  // clients where they are.
  for (bool sameControl : {true, false}) {
    AgentOptions options = Options();
    if (!sameControl) options.controlPipe.Reset(CreateUniquePipeName("other"));
    EXPECT_EQ(AgentServer::Create(options)->Run(), AgentServer::Outcome::kAlreadyServed);
  }
  EXPECT_EQ(StringOf(client.Call("qor.invoke", Echo("ab")), "response"), "ba");
  AgentClient next(ControlPipe());
  EXPECT_EQ(StatusOf(next.Call("qor_start_jvm", MapOf({}))), 0);
}

TEST_F(AgentServerTest, ExitsWhenIdleForTheIdleTimeAfterTheLastClient) {
  constexpr double kIdle = 0.25;
  AgentOptions options = Options();
  options.idleTime = kIdle;
  // Both ways of leaving end a connection: the null value, and a client
  // that just closes.
  for (bool politely : {true, false}) {
    SCOPED_TRACE(politely ? "closed" : "abandoned");
    StartAgent(options);
    AgentClient client(MainPipe());
    // A connection keeps the agent, however long it stays quiet: here twice
    // as long as an agent without one runs.
    AwaitIdleTimeOf(2 * kIdle);
    EXPECT_EQ(StringOf(client.Call("qor.invoke", Echo("x")), "response"), "x");
    const Clock::time_point left = Clock::now();
    if (politely)
      client.Close();
    else
      client.Abandon();
    EXPECT_EQ(agent_->Join(), AgentServer::Outcome::kIdle);
    EXPECT_GE(SecondsSince(left), kIdle);
  }
}

TEST_F(AgentServerTest, ExitsWhenNoClientComes) {
  AgentOptions options = Options();
  options.idleTime = 0.3;
  options.startWait = 0;
  const Clock::time_point start = Clock::now();
  StartAgent(options);
  EXPECT_EQ(agent_->Join(), AgentServer::Outcome::kIdle);
  EXPECT_GE(SecondsSince(start), 0.3);
}

TEST_F(AgentServerTest, WaitsForItsFirstClientLongerThanTheIdleTime) {
  AgentOptions options = Options();
  options.idleTime = 0.1;
  // The start wait is the agent's own, far longer than the test.
  StartAgent(options);
  // Past the idle time, twice over, the agent that nobody has reached yet
  // still serves.
  AwaitIdleTimeOf(2 * options.idleTime);
  {
    AgentClient client(MainPipe());
    EXPECT_EQ(StringOf(client.Call("qor.invoke", Echo("ab")), "response"), "ba");
  }
  const Clock::time_point left = Clock::now();
  EXPECT_EQ(agent_->Join(), AgentServer::Outcome::kIdle);
  EXPECT_GE(SecondsSince(left), 0.1);
}

TEST_F(AgentServerTest, StopEndsEveryConnection) {
  AgentOptions options = Options();
  options.holdTime = 0;
  StartAgent(options);
  AgentClient quiet(MainPipe());
  AgentClient poller(ControlPipe());
  bool pollFailed = false;
  std::thread poll([&] {
    rzfoundation::base::AutoReleaseScope pool;
    try {
      poller.Call("kwex.waitforevent",
                  MapOf({{"qor.serviceId", Text("host")}, {"sessionid", Text("s")}}));
    } catch (const rzfoundation::base::IRZException&) {
      pollFailed = true;
    }
  });
  // The quiet client's call makes sure that the agent serves both.
  EXPECT_EQ(StatusOf(quiet.Call("qor_start_jvm", MapOf({}))), 0);
  agent_->Stop();
  EXPECT_EQ(agent_->Join(), AgentServer::Outcome::kStopped);
  poll.join();
  EXPECT_TRUE(pollFailed);
  EXPECT_TRUE(quiet.AgentClosed());
}

#ifndef _WIN32
// The agent's side of the socket behind pipe in folder: the file whose name
// ends as the pipe's.
std::string SocketOf(const std::filesystem::path& folder, const data::IRZString* pipe) {
  const std::string name = pipe->GetUTF8();
  const std::string tail = name.substr(name.rfind('\\') + 1);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string() == tail) return entry.path().string();
  }
  return "";
}

// What a client of another user hears when it asks, over a plain socket, to
// end the agent; empty when the agent closed the connection instead.
std::string ShutdownAsAnotherUser(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return "no connection";
  }
  const std::string call = "yav.shutdown";
  const std::string opening(std::begin(ncomm::kStreamOpening), std::end(ncomm::kStreamOpening));
  // The tag, an empty handshake map, then [call, {}].
  const std::string request = opening + test_agent::Word(7) + test_agent::Word(0) +
                              test_agent::Word(6) + test_agent::Word(2) + test_agent::Word(4) +
                              test_agent::Word(static_cast<std::uint32_t>(call.size())) + call +
                              test_agent::Word(7) + test_agent::Word(0);
  // The agent may cut the connection before the request is out: then the
  // send fails (without a SIGPIPE) and nothing is heard.
  const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const bool cut = sent < 0 && (errno == EPIPE || errno == ECONNRESET);
  if (cut || sent != static_cast<ssize_t>(request.size())) {
    close(fd);
    return cut ? "" : "not sent";
  }
  std::string heard;
  char buffer[512];
  for (ssize_t read; heard.find("kAccessDenied") == std::string::npos &&
                     (read = ::read(fd, buffer, sizeof buffer)) > 0;) {
    heard.append(buffer, static_cast<std::size_t>(read));
  }
  close(fd);
  return heard.find("kAccessDenied") != std::string::npos ? "kAccessDenied" : "";
}

// A client of another user that reaches the pipe (root's can, past the
// folder's mode) is cut off before its first byte, so it cannot end the
// agent either; the agent's own user still can. The dispatcher refuses
// "yav.shutdown" to a stranger of its own accord too
// (CallDispatcherTest.RefusesACallOfTheOwnUserToAStranger).
TEST_F(AgentServerTest, ShutdownIsRefusedToAClientOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  StartAgent();
  const std::string socketPath = SocketOf(folder_.Path(), ControlPipe());
  ASSERT_NE(socketPath, "");
  std::filesystem::permissions(folder_.Path(), std::filesystem::perms::all);
  std::filesystem::permissions(socketPath, std::filesystem::perms::all);
  constexpr uid_t kNobody = 65534;
  const pid_t child = test_agent::ForkChild([&socketPath] {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return 3;
    return ShutdownAsAnotherUser(socketPath).empty() ? 0 : 1;
  });
  EXPECT_TRUE(test_agent::AwaitChildEnd(child).ExitedWith(0));
  // Closed again, as the agent's own clients insist.
  std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  AgentClient control(ControlPipe());
  // Still serving.
  EXPECT_NE(control.Call("yav.status", MapOf({}))->Get(Text("pid")), nullptr);
}
#endif

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
