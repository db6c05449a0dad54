#include "support/test_agent.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/data/nil.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/pipe_listener.h"
#include "foundation/io/read_fully.h"
#include "foundation/io/serializer.h"
#include "foundation/thread/native_thread.h"
#include "foundation/thread/runnable.h"
#include "foundation/thread/to_milliseconds.h"
#include "platform/win32.h"
#include "support/server_pipe_channel.h"
#include "support/wait.h"

namespace test_agent {

namespace base = rzfoundation::base;
namespace data = rzfoundation::data;
namespace io = rzfoundation::io;
namespace thread = rzfoundation::thread;

namespace {

// Owned; takes over the count of runnable.
thread::Thread* StartThread(thread::IRZRunnable* runnable, const std::string& name) {
  base::AutoReleaseScope scope;
  RZRef<thread::IRZRunnable> owned(runnable);
  return thread::Thread::Create(owned.Get(), data::StringWithUTF8(name.c_str()), 0);
}

}  // namespace

struct TestAgent::State {
  State(const std::string& pipeName, std::vector<Script> scripts)
      : scripts(std::move(scripts)),
        stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        signal(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    base::AutoReleaseScope scope;
    name.Reset(IRZType::Retain(data::StringWithUTF8(pipeName.c_str())));
    wake.Reset(IRZType::Retain(io::ListenerWake::Create()));
  }
  ~State() {
    CloseHandle(signal);
    CloseHandle(stop);
  }

  const Script& ScriptFor(int index) const {
    static const Script kNothing;
    if (scripts.empty()) return kNothing;
    // The last script serves all further connections: with two scripts, connection 0 gets the
    // first, and connections 1, 2 and later get the second.
    return scripts[std::min<std::size_t>(static_cast<std::size_t>(index), scripts.size() - 1)];
  }

  // Edits the record of connection index under the lock and tells the
  // waiting tests.
  template <class Edit>
  void Update(int index, Edit edit) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      edit(records[static_cast<std::size_t>(index)]);
    }
    changed.notify_all();
  }

  template <class Condition>
  bool Await(Condition condition) const {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kPatience, [&] { return condition(records); });
  }

  const std::vector<Script> scripts;
  RZRef<data::IRZString> name;
  const HANDLE stop;
  const HANDLE signal;
  // Ends the accept loop's wait.
  RZRef<io::ListenerWake> wake;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<ConnectionRecord> records;
  // Clients are only sure to find the pipe once this is set.
  bool listening = false;
  std::vector<RZRef<thread::Thread>> connectionThreads;
  // Of every connection accepted, so that Stop can end their transfers.
  std::vector<RZRef<io::IRZChannel>> connections;
  RZRef<thread::Thread> acceptThread;
  bool stopped = false;
};

namespace {

using State = TestAgent::State;

// Runs one connection's script, then records what the client sends until
// it closes.
class ConnectionRun final : public thread::IRZRunnable {
 public:
  ConnectionRun(std::shared_ptr<State> state, int index, io::IRZChannel* connection)
      : state_(std::move(state)), index_(index), connection_(rzfoundation::RetainRef(connection)) {}

  void Run() override {
    RZRef<ServerPipeChannel> channel(
        new ServerPipeChannel(connection_.Get(), state_->stop, &wire_));
    std::string failure;
    try {
      RZRef<io::IRZSerializer> serializer(
          IRZType::Retain(io::Serializer::Create(channel.Get(), channel.Get())));
      if (RunScript(channel.Get(), serializer.Get())) ReadRest(channel.Get());
    } catch (const base::IRZException& exception) {
      failure = exception.Message()->GetUTF8();
    }
    channel->Close();
    state_->Update(index_, [&](ConnectionRecord& record) {
      record.failure = failure;
      record.ended = true;
    });
  }

 private:
  // False when the script closed the pipe itself.
  bool RunScript(ServerPipeChannel* channel, io::IRZSerializer* serializer) {
    for (const Script::Step& step : state_->ScriptFor(index_).Steps()) {
      base::AutoReleaseScope scope;
      switch (step.kind) {
        case Script::Step::kReceiveBytes: {
          // The channel appends to wire_ as it reads, so the bytes from this position on are the
          // ones this step received.
          const std::size_t start = wire_.size();
          std::string bytes(step.count, '\0');
          io::ReadFully(channel, &bytes[0], static_cast<std::int64_t>(bytes.size()));
          AddReceived(start, nullptr);
          break;
        }
        case Script::Step::kSendBytes:
          channel->Write(step.bytes.data(), static_cast<std::int64_t>(step.bytes.size()));
          break;
        case Script::Step::kReceiveValue: {
          const std::size_t start = wire_.size();
          AddReceived(start, serializer->Deserialize());
          break;
        }
        case Script::Step::kSendValue:
          serializer->Serialize(step.value.Get())->Flush();
          break;
        case Script::Step::kDelay:
          // Waiting on the stop event serves as a sleep that stopping the agent cuts short.
          if (WaitForSingleObject(state_->stop, Milliseconds(step.seconds)) == WAIT_OBJECT_0) {
            base::RaiseException("agent stopped");
          }
          break;
        case Script::Step::kWaitForSignal: {
          HANDLE events[] = {state_->signal, state_->stop};
          // Nothing resets the signal, so after one Signal every later step of this kind passes at
          // once, on all connections.
          if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
            base::RaiseException("agent stopped");
          }
          break;
        }
        case Script::Step::kClose:
          channel->Close();
          return false;
        case Script::Step::kServe:
          Serve(serializer, step.responder);
          return true;
      }
    }
    restStart_ = wire_.size();
    return true;
  }

  void Serve(io::IRZSerializer* serializer, const Responder& responder) {
    for (;;) {
      // One pool for each round, so that requests and answers do not pile up over a long
      // connection.
      base::AutoReleaseScope scope;
      const std::size_t start = wire_.size();
      IRZType* request;
      try {
        request = serializer->Deserialize();
      } catch (const io::RZEndOfFile&) {
        // A client may leave without the closing value, but not in the
        // middle of a request.
        if (wire_.size() != start) throw;
        restStart_ = start;
        return;
      }
      if (request == data::Nil::Instance()) {
        // The closing value's bytes count as the rest, not as a received request.
        restStart_ = start;
        return;
      }
      // Recorded before the responder runs, so a test can see a request whose answer is still held
      // back.
      AddReceived(start, request);
      for (IRZType* message : responder(request)) serializer->Serialize(message);
      serializer->Flush();
    }
  }

  void ReadRest(ServerPipeChannel* channel) {
    // Publishes what was already read past restStart_, such as the closing value, even if the
    // client sends nothing more.
    SetRest();
    char buffer[4096];
    while (channel->Read(buffer, sizeof buffer) > 0) SetRest();
  }

  void AddReceived(std::size_t start, IRZType* value) {
    Received received{wire_.substr(start), rzfoundation::RetainRef(value)};
    state_->Update(
        index_, [&](ConnectionRecord& record) { record.received.push_back(std::move(received)); });
  }

  void SetRest() {
    std::string rest = wire_.substr(restStart_);
    state_->Update(index_, [&](ConnectionRecord& record) { record.rest = std::move(rest); });
  }

  // Rounds to the nearest millisecond: 0.25 becomes 250.5 and is cut to 250, while 0.0016 becomes
  // 2.1 and is cut to 2.
  static DWORD Milliseconds(double seconds) { return static_cast<DWORD>(seconds * 1000.0 + 0.5); }

  const std::shared_ptr<State> state_;
  const int index_;
  const RZRef<io::IRZChannel> connection_;
  // Everything the client sent, in order.
  std::string wire_;
  std::size_t restStart_ = 0;
};

class AcceptLoop final : public thread::IRZRunnable {
 public:
  explicit AcceptLoop(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void Run() override {
    RZRef<io::PipeListener> listener;
    try {
      listener.Reset(io::PipeListener::Create(state_->name.Get()));
    } catch (const base::IRZException&) {
      // Clients then find no server, as the test means them to.
    }
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->listening = true;
    }
    state_->changed.notify_all();
    if (!listener) return;
    io::PipeListener* const listeners[] = {listener.Get()};
    while (io::PipeListener::Await(listeners, 1, state_->wake.Get(), thread::kInfiniteWait) != 1) {
      base::AutoReleaseScope scope;
      try {
        if (io::IRZChannel* connection = listener->Accept()) Accept(connection);
      } catch (const base::IRZException&) {
        // The next client is accepted as usual.
      }
    }
  }

 private:
  void Accept(io::IRZChannel* connection) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const int index = static_cast<int>(state_->records.size());
    state_->records.emplace_back();
    state_->connections.emplace_back(rzfoundation::RetainRef(connection));
    state_->connectionThreads.emplace_back(StartThread(new ConnectionRun(state_, index, connection),
                                                       "TestAgent-" + std::to_string(index)));
  }

  const std::shared_ptr<State> state_;
};

}  // namespace

TestAgent::TestAgent(const std::string& pipeName, std::vector<Script> scripts)
    : state_(std::make_shared<State>(pipeName, std::move(scripts))) {
  state_->acceptThread.Reset(StartThread(new AcceptLoop(state_), "TestAgent"));
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Returns only once the accept loop has set up its listeners, so a test may connect right after
  // construction.
  state_->changed.wait(lock, [this] { return state_->listening; });
}

TestAgent::TestAgent(const std::string& pipeName, const Script& script)
    : TestAgent(pipeName, std::vector<Script>{script}) {}

TestAgent::~TestAgent() { Stop(); }

void TestAgent::Stop() {
  if (state_->stopped) return;
  state_->stopped = true;
  SetEvent(state_->stop);
  state_->wake->Set();
  state_->acceptThread->Join();
  // The threads' runnables hold the state: dropping the threads breaks the
  // cycle.
  state_->acceptThread.Reset();
  std::vector<RZRef<thread::Thread>> threads;
  std::vector<RZRef<io::IRZChannel>> connections;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    threads.swap(state_->connectionThreads);
    connections.swap(state_->connections);
  }
  // A transfer that waits for its client ends at once.
  for (const RZRef<io::IRZChannel>& connection : connections) connection->Close();
  for (const RZRef<thread::Thread>& connection : threads) connection->Join();
}

void TestAgent::Signal() { SetEvent(state_->signal); }

int TestAgent::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return static_cast<int>(state_->records.size());
}

ConnectionRecord TestAgent::Record(int index) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // An index without a connection yet gives an empty record instead of failing.
  if (index < 0 || static_cast<std::size_t>(index) >= state_->records.size()) return {};
  return state_->records[static_cast<std::size_t>(index)];
}

bool TestAgent::AwaitEnd(int index) const {
  return state_->Await([index](const std::vector<ConnectionRecord>& records) {
    return static_cast<std::size_t>(index) < records.size() &&
           records[static_cast<std::size_t>(index)].ended;
  });
}

bool TestAgent::AwaitReceived(int index, std::size_t count) const {
  return state_->Await([index, count](const std::vector<ConnectionRecord>& records) {
    return static_cast<std::size_t>(index) < records.size() &&
           records[static_cast<std::size_t>(index)].received.size() >= count;
  });
}

std::string UniquePipeName(const std::string& tag) {
  // The process id keeps test programs running side by side apart, and the serial keeps the pipes
  // within one apart: process 1234 with tag "main" first gets a name ending in "1234-main-1".
  static std::atomic<int> serial{0};
  return "\\\\.\\pipe\\rz-test-agent-" + std::to_string(GetCurrentProcessId()) + "-" + tag + "-" +
         std::to_string(++serial);
}

}  // namespace test_agent
