// A host that receives events: it registers a small object of its own for
// the events of one service, sends one event to that service and prints it
// when the library's event thread delivers it.
//
//   event_host [SERVICE [DATA]]     default: event-host "hello from C++"
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "hestalclient.h"

namespace {

// Receives the events on the library's event thread, never on main's.
class EventPrinter {
 public:
  EventHandler Handler() { return {&EventPrinter::Deliver, this}; }

  // Whether an event has arrived, waiting for one at most patience.
  bool AwaitEvent(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, patience, [this] { return received_ > 0; });
  }

 private:
  // The library passes the handler field of the EventHandler back as is.
  static void Deliver(void* handler, EventData* event) {
    static_cast<EventPrinter*>(handler)->Print(event);
  }

  void Print(EventData* event) {
    std::printf("event_host: received \"%s\" from %s: %s\n", event->type, event->appid,
                event->data != nullptr ? event->data : "(no data)");
    std::fflush(stdout);
    // The strings are the host's to free; the record is the library's.
    FreeEventData(event);
    std::lock_guard<std::mutex> lock(mutex_);
    ++received_;
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  int received_ = 0;
};

// Whether the agent took the event; the strings stay the host's.
bool Dispatch(const char* service, const char* text) {
  char type[] = "greeting";
  char appid[] = "event_host";
  EventData event = {};
  event.type = type;
  event.appid = appid;
  event.data = const_cast<char*>(text);
  StatusData status = {};
  DispatchEvent(service, &event, &status);
  const bool taken = status.error == 0 && status.status == 0;
  FreeStatusData(&status);
  return taken;
}

}  // namespace

int main(int argc, char** argv) {
  const char* service = argc > 1 ? argv[1] : "event-host";
  const char* text = argc > 2 ? argv[2] : "hello from C++";

  // The printer outlives the registration: Terminate2 below ends it.
  EventPrinter printer;
  EventHandler handler = printer.Handler();
  StatusData status = {};
  RegisterForEvents(service, &handler, &status);
  const bool registered = status.error == 0;
  FreeStatusData(&status);

  // The agent queues an event only for registrations that have polled, and
  // the first poll starts on the event thread; so the event goes out again
  // until it comes back.
  bool arrived = false;
  for (int attempt = 0; registered && !arrived && attempt < 40; ++attempt) {
    if (!Dispatch(service, text)) break;
    arrived = printer.AwaitEvent(std::chrono::milliseconds(250));
  }

  // Stops the event thread and closes the control connections for good.
  Terminate2();
  if (!arrived) {
    // The reason is on standard error, in the library's ERROR line.
    std::fprintf(stderr, "event_host: no event came back from \"%s\"\n", service);
    return 1;
  }
  return 0;
}
