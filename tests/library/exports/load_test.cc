// Many host threads at once, mixing every kind of call, against the
// reference agent that the library starts, while an event registration
// polls: every answer is the one its call asked for, every asynchronous
// call is answered once under a token of its own, every dispatched event
// arrives once, and resident memory stays flat over the second half of the
// rounds.
//
// RZ_LOAD_SCALE (a factor, 1 when unset) shrinks the load for the trees
// whose tool slows the program down. Those tools keep memory of their own
// (quarantine, shadow memory) and check leaks themselves, so a scaled run
// reports its resident memory without bounding it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hestalclient.h"
#include "platform/win32.h"
#include "support/log_capture.h"
#include "support/reference_agent.h"
#include "support/thread_ends.h"
#include "support/wait.h"

namespace {

constexpr int kThreads = 8;
// At full scale, per thread and round: a quarter of each kind of call.
constexpr int kFullCallsPerRound = 48;
// At full scale. The first half is the warm-up of memory: a heap (Wine's
// above all) settles over a few rounds of threads coming and going, while a
// leak grows with every call.
constexpr int kFullRounds = 11;
constexpr char kServiceId[] = "load";
constexpr char kQueued[] = "Queued for 1 sessions";
// Of resident memory, from the middle round to the end of the load. Wine's
// heap also grows in steps of about a megabyte that may come in any round
// (+12 kB, +20 kB and +984 kB in three runs of one build), so there a step
// is allowed for. 1,920 calls follow the middle round at full scale, so a
// leak of more than about 550 bytes a call fails natively, 1.1 kB under Wine.
#ifdef _WIN32
constexpr std::size_t kResidentGrowthBound = std::size_t{2} << 20;
#else
constexpr std::size_t kResidentGrowthBound = std::size_t{1} << 20;
#endif

double LoadScale() {
  const char* scale = std::getenv("RZ_LOAD_SCALE");
  return scale != nullptr && *scale != 0 ? std::atof(scale) : 1.0;
}

std::size_t ResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)));
  return counters.WorkingSetSize;
}

// What each function of the agent's "echo" service answers to ASCII text.
struct EchoFunction {
  const char* name;
  std::string (*answer)(std::string text);
};

const EchoFunction kEchoFunctions[] = {
    {"echo", [](std::string text) { return text; }},
    {"upper",
     [](std::string text) {
       std::transform(text.begin(), text.end(), text.begin(),
                      [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
       return text;
     }},
    {"reverse",
     [](std::string text) {
       std::reverse(text.begin(), text.end());
       return text;
     }},
};

// A block the library handed out, as text, given back.
std::string Take(char* block) {
  std::string text = block != nullptr ? block : "(NULL)";
  FreeBuffer(block);
  return text;
}

std::string TakeMessage(StatusData* status) {
  std::string text = status->message != nullptr ? status->message : "(NULL)";
  FreeStatusData(status);
  return text;
}

// The callbacks of the asynchronous calls: a C callback has no context of
// its own, so the record is the process's.
struct AsyncAnswer {
  std::string serviceId;
  std::string response;
  bool onHostThread;
};
using AsyncAnswers = std::multimap<std::string, AsyncAnswer>;

// Set on the host threads of the load.
thread_local bool hostThread = false;

std::mutex asyncMutex;
std::condition_variable asyncAnswered;
AsyncAnswers asyncAnswers;
// The threads the answers came on, which the test outlives.
test_agent::ThreadEnds asyncThreads;

void RecordAsyncAnswer(const char* serviceId, const char* token, const char* response) {
  asyncThreads.NoteCallingThread();
  std::lock_guard<std::mutex> lock(asyncMutex);
  asyncAnswers.emplace(token, AsyncAnswer{serviceId, response, hostThread});
  asyncAnswered.notify_all();
}

// The answers so far, once there are count of them, and none kept: an
// answer that comes later is one too many.
AsyncAnswers TakeAsyncAnswers(std::size_t count) {
  std::unique_lock<std::mutex> lock(asyncMutex);
  EXPECT_TRUE(test_agent::AwaitCondition(asyncAnswered, lock, "the asynchronous answers",
                                         [count] { return asyncAnswers.size() >= count; }));
  AsyncAnswers taken;
  taken.swap(asyncAnswers);
  return taken;
}

// How often each event, by its "data", has arrived, and what was wrong with
// any of them.
struct DeliveredEvents {
  std::map<std::string, int> counts;
  std::vector<std::string> problems;
};

class EventTally {
 public:
  EventTally() : handler_{&EventTally::Deliver, this} {}

  EventHandler* Handler() { return &handler_; }

  // Like TakeAsyncAnswers.
  DeliveredEvents Take(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(
        test_agent::AwaitCondition(arrived_, lock, "the events", [&] { return total_ >= count; }));
    DeliveredEvents taken;
    std::swap(taken, delivered_);
    total_ = 0;
    return taken;
  }

 private:
  static void Deliver(void* handler, EventData* event) {
    auto* tally = static_cast<EventTally*>(handler);
    {
      std::lock_guard<std::mutex> lock(tally->mutex_);
      const std::string id = event->data != nullptr ? event->data : "(NULL)";
      if (std::strcmp(event->type, "load") != 0 || std::strcmp(event->appid, "app") != 0 ||
          event->extensionid == nullptr || std::strcmp(event->extensionid, "ext") != 0 ||
          event->status != 0 || event->scope != 0) {
        tally->delivered_.problems.push_back(id + " delivered with other fields");
      }
      ++tally->delivered_.counts[id];
      ++tally->total_;
      tally->arrived_.notify_all();
    }
    FreeEventData(event);
  }

  EventHandler handler_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  DeliveredEvents delivered_;
  std::size_t total_ = 0;
};

// What one host thread did and found wrong.
struct Worker {
  std::vector<std::string> problems;
  // The token each asynchronous call returned, and its request.
  std::map<std::string, std::string> asyncRequests;
  // The data of each event that the agent queued for the registration.
  std::vector<std::string> queuedEvents;
  std::vector<std::string> identityReferences;
  int proxyCredentialsSet = 0;

  void Expect(bool holds, const std::string& what) {
    if (!holds) problems.push_back(what);
  }
};

std::string Dispatch(const std::string& id) {
  char type[] = "load";
  char appid[] = "app";
  char extensionid[] = "ext";
  EventData event = {type, 0,       appid,  extensionid, const_cast<char*>(id.c_str()),
                     0,    nullptr, nullptr};
  StatusData status = {};
  DispatchEvent(kServiceId, &event, &status);
  const std::string message = TakeMessage(&status);
  return status.error == 0 && status.status == 0 ? message : "failed: " + message;
}

void CallInvoke(Worker& worker, const std::string& serial, int choice) {
  const EchoFunction& function = kEchoFunctions[choice % 3];
  const std::string request = "Invoke load " + serial;
  const std::string response = Take(Invoke("echo", function.name, request.c_str()));
  worker.Expect(response == function.answer(request),
                function.name + std::string(" of ") + request + " gave " + response);
}

void CallInvokeAsync(Worker& worker, const std::string& serial) {
  const std::string request = "async " + serial;
  char* token = InvokeAsync(&RecordAsyncAnswer, "echo", "echo", request.c_str());
  worker.Expect(token != nullptr, "no token for " + request);
  if (token != nullptr) worker.asyncRequests[token] = request;
  FreeBuffer(token);
}

void CallDispatch(Worker& worker, const std::string& serial) {
  const std::string id = "event " + serial;
  const std::string message = Dispatch(id);
  worker.Expect(message == kQueued, id + " dispatched: " + message);
  if (message == kQueued) worker.queuedEvents.push_back(id);
}

// One identity connection, used and closed, and the proxy credentials set.
void CallIdentity(Worker& worker, const std::string& serial) {
  StatusData connected = VUQConnect(kServiceId, false);
  const std::string reference = TakeMessage(&connected);
  worker.Expect(connected.error == 0 && connected.status == 0 && reference.rfind("vuq-", 0) == 0,
                "connect " + serial + " gave " + reference);
  worker.identityReferences.push_back(reference);
  const std::string client = "client " + serial;
  const std::string user = "user " + serial;
  const std::string service = "service " + serial;
  StatusData token = VUQFetchAccessToken(kServiceId, reference.c_str(), client.c_str(), "secret",
                                         user.c_str(), service.c_str(), "scope");
  const std::string tokenText = TakeMessage(&token);
  worker.Expect(token.error == 0 && token.status == 0 && tokenText.rfind("at-", 0) == 0,
                "access token " + serial + " gave " + tokenText);
  StatusData accounts = VUQFetchAccounts(kServiceId, reference.c_str(), client.c_str());
  const std::string accountsText = TakeMessage(&accounts);
  worker.Expect(accounts.error == 0 && accounts.status == 0 && accountsText == user + "," + service,
                "accounts " + serial + " gave " + accountsText);
  StatusData disconnected = VUQDisconnect(kServiceId, reference.c_str());
  const std::string disconnectedText = TakeMessage(&disconnected);
  worker.Expect(
      disconnected.error == 0 && disconnected.status == 0 && disconnectedText == "Disconnected",
      "disconnect " + serial + " gave " + disconnectedText);
  const std::string proxyUser = "proxy " + serial;
  StatusData proxy = VUQSetProxyCredentials(kServiceId, proxyUser.c_str(), "password");
  const std::string proxyText = TakeMessage(&proxy);
  worker.Expect(
      proxy.error == 0 && proxy.status == 0 &&
          (proxyText == "Proxy credentials set" || proxyText == "Proxy credentials replaced"),
      "proxy credentials " + serial + " gave " + proxyText);
  if (proxyText == "Proxy credentials set") ++worker.proxyCredentialsSet;
}

void RunCalls(Worker& worker, int thread, int round, int calls) {
  hostThread = true;
  for (int call = 0; call < calls; ++call) {
    const std::string serial =
        "t" + std::to_string(thread) + " r" + std::to_string(round) + " c" + std::to_string(call);
    switch ((thread + call) % 4) {
      case 0:
        CallInvoke(worker, serial, call / 4 + thread);
        break;
      case 1:
        CallInvokeAsync(worker, serial);
        break;
      case 2:
        CallDispatch(worker, serial);
        break;
      default:
        CallIdentity(worker, serial);
        break;
    }
  }
}

// Whether numbers, in any order, are first, first + 1 and so on, each once;
// first then moves on past them.
bool AreTheNextNumbers(std::vector<long> numbers, long* first) {
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] != *first + static_cast<long>(i)) return false;
  }
  *first += static_cast<long>(numbers.size());
  return true;
}

// The decimal number after prefix in text, or -1.
long NumberAfter(const std::string& prefix, const std::string& text) {
  if (text.rfind(prefix, 0) != 0 || text.size() == prefix.size()) return -1;
  char* end = nullptr;
  const long number = std::strtol(text.c_str() + prefix.size(), &end, 10);
  return *end == 0 ? number : -1;
}

// The agent's short hold ends the poll that Terminate2 leaves behind.
class LoadTest : public test_agent::ReferenceAgentTest {
 protected:
  LoadTest() : ReferenceAgentTest({1, test_agent::kShortHold}) {}
  ~LoadTest() override {
    Terminate2();
    Terminate();
  }

  // Dispatches until the registration has polled; the event that found it
  // is delivered like any other.
  bool AwaitRegistrationPolled() {
    return test_agent::WaitUntil("the registration's first poll", [&] {
      const std::string id = "probe " + std::to_string(probes_++);
      if (Dispatch(id) != kQueued) return false;
      queuedProbes_.push_back(id);
      return true;
    });
  }

  // kThreads host threads at once; then every callback and event of the
  // round, checked and let go, so that what the test keeps does not grow
  // from round to round.
  void RunRound(int round, int calls) {
    std::vector<Worker> workers(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back(
          [&workers, thread, round, calls] { RunCalls(workers[thread], thread, round, calls); });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < workers.size(); ++i) {
      for (const std::string& problem : workers[i].problems) {
        Problem("round " + std::to_string(round) + " thread " + std::to_string(i) + ": " + problem);
      }
    }
    CheckAsyncAnswers(workers);
    CheckEvents(workers);
    CheckIdentity(workers);
  }

  // Tokens are unique; since this process makes no other asynchronous
  // call, they are 1, 2, ... to the number of calls. Each is answered once,
  // off the host's threads, with its own request echoed.
  void CheckAsyncAnswers(const std::vector<Worker>& workers) {
    std::map<std::string, std::string> requests;
    std::vector<long> tokens;
    for (const Worker& worker : workers) {
      for (const auto& call : worker.asyncRequests) {
        requests.insert(call);
        tokens.push_back(NumberAfter("", call.first));
      }
    }
    if (!AreTheNextNumbers(tokens, &nextToken_)) Problem("tokens not the next numbers");
    const AsyncAnswers answers = TakeAsyncAnswers(requests.size());
    if (answers.size() != requests.size()) Problem("answers for unknown tokens, or too few");
    for (const auto& request : requests) {
      const auto answered = answers.equal_range(request.first);
      const auto count = std::distance(answered.first, answered.second);
      if (count != 1) Problem("token " + request.first + " answered " + std::to_string(count));
      for (auto answer = answered.first; answer != answered.second; ++answer) {
        if (answer->second.serviceId != "echo" || answer->second.response != request.second ||
            answer->second.onHostThread) {
          Problem("token " + request.first + " answered " + answer->second.response);
        }
      }
    }
  }

  // Each event the agent queued is delivered once, nothing else.
  void CheckEvents(const std::vector<Worker>& workers) {
    std::map<std::string, int> expected;
    std::size_t count = 0;
    for (const std::string& probe : queuedProbes_) ++expected[probe], ++count;
    queuedProbes_.clear();
    for (const Worker& worker : workers) {
      for (const std::string& id : worker.queuedEvents) ++expected[id], ++count;
    }
    const DeliveredEvents delivered = events_.Take(count);
    for (const std::string& problem : delivered.problems) Problem(problem);
    if (delivered.counts != expected) Problem("events not delivered once each");
  }

  // One agent serves the whole load: its references are numbered from 1,
  // and only the first proxy credentials it gets are new.
  void CheckIdentity(const std::vector<Worker>& workers) {
    std::vector<long> references;
    for (const Worker& worker : workers) {
      for (const std::string& reference : worker.identityReferences) {
        references.push_back(NumberAfter("vuq-", reference));
      }
      proxyCredentialsSet_ += worker.proxyCredentialsSet;
    }
    if (!AreTheNextNumbers(references, &nextReference_)) Problem("references not the next numbers");
    if (proxyCredentialsSet_ != 1) Problem("proxy credentials new more than once, or never");
  }

  void Problem(const std::string& problem) {
    if (problems_.size() < kProblemsKept) problems_.push_back(problem);
  }

  static constexpr std::size_t kProblemsKept = 20;
  EventTally events_;
  int probes_ = 0;
  std::vector<std::string> queuedProbes_;
  long nextToken_ = 1;
  long nextReference_ = 1;
  int proxyCredentialsSet_ = 0;
  std::vector<std::string> problems_;
};

TEST_F(LoadTest, MixedCallsFromManyThreadsAreEachAnsweredOnceAndMemoryStaysFlat) {
  ASSERT_TRUE(installed_.NoAgentRuns()) << "an agent runs already";
  const double scale = LoadScale();
  const int calls = std::max(4, static_cast<int>(std::lround(kFullCallsPerRound * scale)));
  const int rounds = std::max(2, static_cast<int>(std::lround(kFullRounds * scale)));

  ::testing::internal::CaptureStderr();
  StatusData registration = {};
  RegisterForEvents(kServiceId, events_.Handler(), &registration);
  const bool polled = registration.error == 0 && AwaitRegistrationPolled();
  std::size_t residentAfterWarmUp = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; polled && round < rounds; ++round) {
    RunRound(round, calls);
    if (round == rounds / 2) residentAfterWarmUp = ResidentBytes();
  }
  const std::size_t residentAfterLoad = ResidentBytes();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const std::string log = ::testing::internal::GetCapturedStderr();

  Terminate2();
  Terminate();
  EXPECT_TRUE(installed_.AwaitAgentEnd());
  EXPECT_TRUE(asyncThreads.AwaitAll());

  ASSERT_TRUE(polled);
  EXPECT_EQ(test_agent::CountErrorLines(log), 0) << log;
  EXPECT_TRUE(problems_.empty()) << "the first problems:\n" << ::testing::PrintToString(problems_);
  std::printf(
      "%d threads x %d calls x %d rounds in %.2f s; resident memory %zu kB after the "
      "middle round, %zu kB after the last\n",
      kThreads, calls, rounds, took.count(), residentAfterWarmUp >> 10, residentAfterLoad >> 10);
  RecordProperty("resident_kb_after_middle_round", std::to_string(residentAfterWarmUp >> 10));
  RecordProperty("resident_kb_after_last_round", std::to_string(residentAfterLoad >> 10));
  if (scale >= 1.0) {
    EXPECT_LE(residentAfterLoad, residentAfterWarmUp + kResidentGrowthBound);
  }
}

}  // namespace
