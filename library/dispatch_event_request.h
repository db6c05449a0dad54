// DispatchEventRequest: sends one event of the host to the agent with
// "kwex.dispatchevent" and writes the answer into the host's StatusData.
#ifndef LIBRARY_DISPATCH_EVENT_REQUEST_H_
#define LIBRARY_DISPATCH_EVENT_REQUEST_H_

#include "hestalclient.h"
#include "library/request.h"

namespace kwex {
namespace hestal {
namespace library {

class DispatchEventRequest final : public QORRequest {
 public:
  // Autoreleased; reads event and writes status, both the host's, during
  // Perform. A null serviceId, event, status, or a null type or appid in
  // event raises RZNullPtr.
  static DispatchEventRequest* Create(const rzfoundation::data::IRZString* serviceId,
                                      const EventData* event, StatusData* status);

  // The base request with the "event" map: "type", "scope" = 0, "appid",
  // "extensionid" and "data" when given, "sessionid" = ClientId.
  rzfoundation::ncomm::NCRequest* CreateRequest() override;
  // Sets the record's status, and its message when the agent sent one.
  void HandleResult(const rzfoundation::data::IRZMap* results) override;

 private:
  DispatchEventRequest(const rzfoundation::data::IRZString* serviceId, const EventData* event,
                       StatusData* status);

  const EventData* const event_;
  StatusData* const status_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_DISPATCH_EVENT_REQUEST_H_
