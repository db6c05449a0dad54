#include "tools/qorctl/invoke_command.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tools/qorctl/library_command.h"
#include "tools/qorctl/record.h"

namespace qorctl {
namespace {

constexpr char kName[] = "invoke";
// The help text below states this number too, so both must change together.
constexpr double kDefaultTimeout = 120;
constexpr auto kWindDown = std::chrono::milliseconds(100);

// What the one callback of an asynchronous invocation delivered. The
// callback has no context argument, so this is the process's one.
class AsyncOutcome {
 public:
  static AsyncOutcome& Shared() {
    static auto* outcome = new AsyncOutcome;  // the callback may outlive main
    return *outcome;
  }

  // The strings are copied under the lock and arrived_ is set with them, so a waiter that sees
  // arrived_ true also sees the complete result. A null response is remembered apart from an empty
  // one, as std::string can't hold the difference.
  static void Callback(const char* serviceId, const char* /*asyncToken*/, const char* response) {
    AsyncOutcome& outcome = Shared();
    std::lock_guard<std::mutex> lock(outcome.mutex_);
    outcome.serviceId_ = serviceId != nullptr ? serviceId : "";
    outcome.hasResponse_ = response != nullptr;
    outcome.response_ = outcome.hasResponse_ ? response : "";
    outcome.arrived_ = true;
    outcome.arrival_.notify_all();
  }

  // Whether the callback came within seconds; then a copy of what it got.
  bool Await(double seconds, Record* record) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also covers a callback that came before the wait began, which returns at once,
    // and spurious wake-ups, which go back to waiting for the rest of the time. On a timeout
    // record stays as it was.
    if (!arrival_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [this] { return arrived_; })) {
      return false;
    }
    record->Text("service", serviceId_)
        .Text("response", hasResponse_ ? response_.c_str() : nullptr);
    return true;
  }

 private:
  // Guards the four fields below arrival_.
  std::mutex mutex_;
  std::condition_variable arrival_;
  bool arrived_ = false;
  bool hasResponse_ = false;
  std::string serviceId_;
  std::string response_;
};

int ReportNull(const LibraryCall& call, const char* exportName) {
  return call.report.Failure(std::string("the library returned NULL: ") + exportName +
                             " failed; see the ERROR line above for why.");
}

int InvokeNow(const LibraryCall& call) {
  const auto& operands = call.arguments.Operands();
  char* response =
      call.library.Invoke(operands[0].c_str(), operands[1].c_str(), operands[2].c_str());
  call.library.Terminate();
  if (response == nullptr) return ReportNull(call, "Invoke");
  if (call.line.json) {
    Record()
        .Text("service", operands[0])
        .Text("function", operands[1])
        .Text("response", response)
        .Write(call.out, true);
  } else {
    std::fprintf(call.out, "%s\n", response);
  }
  call.library.FreeBuffer(response);
  return 0;
}

int InvokeLater(const LibraryCall& call) {
  double timeout;
  std::string error;
  if (!call.arguments.Seconds("timeout", kDefaultTimeout, &timeout, &error)) {
    return call.report.Usage(error);
  }
  const auto& operands = call.arguments.Operands();
  char* token = call.library.InvokeAsync(&AsyncOutcome::Callback, operands[0].c_str(),
                                         operands[1].c_str(), operands[2].c_str());
  if (token == nullptr) {
    call.library.Terminate();
    return ReportNull(call, "InvokeAsync");
  }
  Record record;
  record.Text("token", token);
  call.library.FreeBuffer(token);
  const bool arrived = AsyncOutcome::Shared().Await(timeout, &record);
  // The callback is the invocation thread's last work, but the thread still
  // winds down after it returns, and the library gives a host no way to wait
  // for that: a moment's grace keeps the exit from cutting it short.
  if (arrived) std::this_thread::sleep_for(kWindDown);
  call.library.Terminate();
  if (!arrived) {
    char message[128];
    std::snprintf(message, sizeof(message),
                  "no callback within %g seconds; raise --timeout, or see the agent's log.",
                  timeout);
    return call.report.Failure(message);
  }
  record.Write(call.out, call.line.json);
  return 0;
}

int Run(const CommandLine& line, std::FILE* out, std::FILE* err) {
  // --timeout without --async is accepted and has no effect, as InvokeNow doesn't read it.
  return RunWithLibrary(kName, line, {{"async", false}, {"timeout", true}}, 3, out, err,
                        [](const LibraryCall& call) {
                          return call.arguments.Has("async") ? InvokeLater(call) : InvokeNow(call);
                        });
}

}  // namespace

const Command kInvokeCommand = {
    kName, "call a function of a service in the agent (Invoke, InvokeAsync)",
    "usage: qorctl invoke [--async [--timeout S]] SERVICE FUNCTION REQUEST\n"
    "\n"
    "Calls FUNCTION of SERVICE inside the agent with the text REQUEST and prints\n"
    "the response. The library starts the agent when none runs. With --async the\n"
    "call goes through InvokeAsync: qorctl prints the token it returned, waits\n"
    "for the callback (at most S seconds, default 120) and prints what it\n"
    "delivered. Terminate closes the library's connections afterwards.\n"
    "\n"
    "Exit code 1 when the library returns NULL: the reason is the library's\n"
    "ERROR line on standard error.\n"
    "\n"
    "  --async        use InvokeAsync and wait for its callback\n"
    "  --timeout S    how long to wait for the callback\n"
    "  --library=PATH the client library to load (default: beside qorctl, or\n"
    "                 in the library folder of its installation)\n"
    "  --json         one JSON object\n"
    "\n"
    "The reference agent has one service, echo, whose functions work on the\n"
    "request text:\n"
    "  echo      the request unchanged\n"
    "  upper     the request with its ASCII letters in upper case\n"
    "  reverse   the request's characters in reverse order\n"
    "  progress  for a request of N (0 to 1000), N progress reports \"Step i of\n"
    "            N\", then the response \"Completed N steps\"\n"
    "  fail      an error with the reason kRequestedFailure and the request as\n"
    "            its text, so that the call returns NULL\n"
    "  crash     no answer: the agent ends at once, as if it had been killed\n"
    "Another service or function is an error: kUnknownService, kUnknownFunction.\n"
    "\n"
    "example: qorctl invoke echo upper \"hello, agent\"\n"
    "         qorctl invoke --async echo reverse stressed\n"
    "         qorctl invoke echo progress 3\n",
    Run};

}  // namespace qorctl
