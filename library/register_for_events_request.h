// RegisterForEventsRequest: the host's event registration. Perform starts a
// thread that long-polls the agent with "kwex.waitforevent" until the
// manager terminates, and hands each event it receives to the host's
// callback. A failed poll reconnects and backs off (EventBackoff); the host
// is not told.
#ifndef LIBRARY_REGISTER_FOR_EVENTS_REQUEST_H_
#define LIBRARY_REGISTER_FOR_EVENTS_REQUEST_H_

#include "hestalclient.h"
#include "library/event_backoff.h"
#include "library/request.h"

namespace rzfoundation {
namespace data {
class IRZList;
class IRZNumber;
}  // namespace data
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

class RegisterForEventsRequest : public QORRequest {
 public:
  // Autoreleased. timing: the back-off after a failed pass and the launch
  // timeout of the reconnection, in seconds; the library's own (20.1 s
  // after a first library exception, 3 s) unless given. A null serviceId
  // raises RZNullPtr.
  static RegisterForEventsRequest* Create(const rzfoundation::data::IRZString* serviceId,
                                          EventCallback callback, void* handler,
                                          const EventBackoffTiming& timing = EventBackoffTiming());

  // The event loop, on the event thread.
  void Run() override;
  // Starts the event thread and gives it to the manager; a null handler
  // raises RZIllegalArgument.
  void Perform() override;
  // The base request with "sessionid" = ClientId.
  rzfoundation::ncomm::NCRequest* CreateRequest() override;
  // Keeps "status", "message" and "event" of this poll; a missing status
  // raises RZNullPtr after they are kept.
  void HandleResult(const rzfoundation::data::IRZMap* results) override;

 protected:
  RegisterForEventsRequest(const rzfoundation::data::IRZString* serviceId, EventCallback callback,
                           void* handler, const EventBackoffTiming& timing);
  ~RegisterForEventsRequest() override;

 private:
  // One pass: reconnect if asked, poll, deliver.
  void Pass(EventBackoff& backoff);
  // Each event of the last poll to the callback, in order.
  void Deliver();
  // After a failed pass, unless terminating: waits on the thread's own
  // monitor, which Shutdown notifies.
  void AwaitNextPass(double seconds);

  rzfoundation::data::IRZList* events_;
  const EventCallback callback_;
  void* const handler_;
  const EventBackoffTiming timing_;
  rzfoundation::data::IRZNumber* status_;
  rzfoundation::data::IRZString* message_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_REGISTER_FOR_EVENTS_REQUEST_H_
