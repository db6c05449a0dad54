// A host that receives events, written with hestalclient.hpp: it registers
// a function for the events of one service, sends one event to that
// service and prints it when the library's event thread delivers it.
//
//   event_host [SERVICE [DATA]]     default: event-host "hello from C++"
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "hestalclient.hpp"

namespace {

// What the event function tells main, which waits for the first event.
class Arrivals {
 public:
  void Arrived() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    arrived_.notify_all();
  }

  // Whether an event has arrived, waiting for one at most patience.
  bool Await(std::chrono::milliseconds patience) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, patience, [this] { return count_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string service = argc > 1 ? argv[1] : "event-host";
  const std::string text = argc > 2 ? argv[2] : "hello from C++";

  // The function runs on the library's event thread, never on main's. The
  // Event owns the strings and frees them when it goes, at the end of the
  // call; the wrapper keeps the function until Terminate2.
  Arrivals arrivals;
  const bool registered = hestalclient::RegisterForEvents(service, [&](hestalclient::Event event) {
    const std::string type(event.Type().value_or("(no type)"));
    const std::string appid(event.AppId().value_or("(no app)"));
    const std::string data(event.Data().value_or("(no data)"));
    std::printf("event_host: received \"%s\" from %s: %s\n", type.c_str(), appid.c_str(),
                data.c_str());
    std::fflush(stdout);
    arrivals.Arrived();
  });

  // The agent queues an event only for registrations that have polled, and
  // the first poll starts on the event thread; so the event goes out again
  // until it comes back.
  bool arrived = false;
  for (int attempt = 0; registered && !arrived && attempt < 40; ++attempt) {
    const hestalclient::Status status =
        hestalclient::DispatchEvent(service, {"greeting", "event_host", std::nullopt, text});
    if (status.Failed() || status.Code() != 0) break;
    arrived = arrivals.Await(std::chrono::milliseconds(250));
  }

  // Stops the event thread and closes the control connections for good;
  // the function goes with them, before arrivals does.
  hestalclient::Terminate2();
  if (!arrived) {
    // The reason is on standard error, in the library's ERROR line.
    std::fprintf(stderr, "event_host: no event came back from \"%s\"\n", service.c_str());
    return 1;
  }
  return 0;
}
