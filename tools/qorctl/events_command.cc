#include "tools/qorctl/events_command.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "tools/qorctl/library_command.h"
#include "tools/qorctl/record.h"

namespace qorctl {
namespace {

constexpr char kName[] = "events";

// Prints the events the library delivers on its event thread until the
// command has seen enough of them.
class EventPrinter {
 public:
  EventPrinter(const LibraryCall& call, long wanted)
      : call_(call), wanted_(wanted), printed_(0), closed_(false) {}

  // Pairs the callback with this object's address, which the library hands back to Deliver. The
  // printer must therefore stay where it is while events can arrive.
  EventHandler Handler() { return {&EventPrinter::Deliver, this}; }

  // Until wanted events (0: any number) have been printed, or seconds (0:
  // no limit) have passed; the number printed.
  long Await(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With wanted_ at 0 this is never true, so only the time limit ends the wait, or without one
    // an interruption of the program.
    auto enough = [this] { return wanted_ != 0 && printed_ >= wanted_; };
    if (seconds > 0) {
      // The predicate is tested before waiting and after each wake-up, so events that came before
      // Await are counted and a spurious wake-up does no harm.
      enough_.wait_for(lock, std::chrono::duration<double>(seconds), enough);
    } else {
      enough_.wait(lock, enough);
    }
    // Events that arrive later are freed unprinted.
    closed_ = true;
    return printed_;
  }

 private:
  static void Deliver(void* handler, EventData* event) {
    static_cast<EventPrinter*>(handler)->Print(event);
  }

  void Print(EventData* event) {
    Record record;
    record.Text("type", event->type)
        .Text("appid", event->appid)
        .Text("extensionid", event->extensionid)
        .Text("data", event->data)
        .Number("status", event->status)
        .Text("message", event->message);
    // Freed before the early return below, so that an event which arrives too late to be printed
    // is given back as well.
    call_.library.FreeEventData(event);
    std::lock_guard<std::mutex> lock(mutex_);
    // Further events can arrive before Await wakes up: with 2 wanted, a third is dropped here and
    // printed_ stays at 2.
    if (closed_ || (wanted_ != 0 && printed_ >= wanted_)) return;
    ++printed_;
    // JSON output has no heading, which keeps it at one object a line.
    if (!call_.line.json) std::fprintf(call_.out, "event %ld:\n", printed_);
    record.Write(call_.out, call_.line.json, "  ");
    enough_.notify_all();
  }

  const LibraryCall& call_;
  // Guards printed_ and closed_, which both threads use, and keeps the printing of an event and
  // its count together.
  std::mutex mutex_;
  std::condition_variable enough_;
  const long wanted_;
  long printed_;
  bool closed_;
};

int Run(const CommandLine& line, std::FILE* out, std::FILE* err) {
  return RunWithLibrary(
      kName, line, {{"count", true}, {"timeout", true}}, 1, out, err, [](const LibraryCall& call) {
        long count;
        double timeout;
        std::string error;
        if (!call.arguments.Integer("count", 1, 0, &count, &error) ||
            !call.arguments.Seconds("timeout", 0, &timeout, &error)) {
          return call.report.Usage(error);
        }
        EventPrinter printer(call, count);
        EventHandler handler = printer.Handler();
        StatusData status = {};
        call.library.RegisterForEvents(call.arguments.Operands()[0].c_str(), &handler, &status);
        call.library.FreeStatusData(&status);
        if (status.error != 0) {
          call.library.Terminate2();
          return call.report.Failure("RegisterForEvents failed; see the ERROR line above for why.");
        }
        const long printed = printer.Await(timeout);
        // Stops the event thread; no event reaches the printer after it.
        call.library.Terminate2();
        if (count != 0 && printed < count) {
          return call.report.Failure(std::to_string(printed) + " of " + std::to_string(count) +
                                     " events arrived within the time-out; raise --timeout, or "
                                     "dispatch one (qorctl dispatch SERVICE TYPE APPID).");
        }
        return 0;
      });
}

}  // namespace

const Command kEventsCommand = {
    kName, "receive the events of a service (RegisterForEvents)",
    "usage: qorctl events SERVICE [--count N] [--timeout S]\n"
    "\n"
    "Registers for the events of SERVICE and prints each event as it arrives,\n"
    "until N events have arrived or S seconds have passed (without either,\n"
    "until interrupted); then Terminate2 stops the event thread. Each event is\n"
    "given back with FreeEventData.\n"
    "\n"
    "Exit code 1 when the registration fails, or fewer than N events arrived\n"
    "within S seconds.\n"
    "\n"
    "  --count N      stop after N events\n"
    "  --timeout S    stop after S seconds\n"
    "  --library=PATH the client library to load (default: beside qorctl, or\n"
    "                 in the library folder of its installation)\n"
    "  --json         one JSON object per event, one a line\n"
    "\n"
    "In another shell, \"qorctl dispatch my-service greeting my-app\" sends one;\n"
    "the agent queues events for a registration once it has polled.\n"
    "\n"
    "example: qorctl events my-service --timeout 5\n",
    Run};

}  // namespace qorctl
