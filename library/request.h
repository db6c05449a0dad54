// IQORRequest: one exchange of the client layer with the agent over the
// manager's control service. QORRequest obtains the service, builds the
// NCRequest with the call name and "qor.serviceId", executes it and hands
// the result's map to the subclass, which copies it into the host's record.
#ifndef LIBRARY_REQUEST_H_
#define LIBRARY_REQUEST_H_

#include "foundation/thread/runnable.h"

namespace rzfoundation {
namespace data {
class IRZMap;
class IRZString;
}  // namespace data
namespace ncomm {
class NCRequest;
class NCService;
}  // namespace ncomm
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

class IQORRequest : public rzfoundation::thread::IRZRunnable {
 public:
  // Runs the request on the calling thread.
  virtual void Perform() = 0;
  // The request to send, autoreleased.
  virtual rzfoundation::ncomm::NCRequest* CreateRequest() = 0;
  // The service to send it on, autoreleased: the one in use, or a new one
  // when reconnect is set, whose launcher then keeps trying the agent for
  // launchTimeout seconds after starting it.
  virtual rzfoundation::ncomm::NCService* GetService(bool reconnect, double launchTimeout) = 0;
  // Reads what the agent answered.
  virtual void HandleResult(const rzfoundation::data::IRZMap* results) = 0;
};

class QORRequest : public IQORRequest {
 public:
  // Does nothing; the event request runs its loop here.
  void Run() override;
  // GetService(false, kLaunchTimeout), CreateRequest, Execute, HandleResult.
  void Perform() override;
  // callName with "qor.serviceId".
  rzfoundation::ncomm::NCRequest* CreateRequest() override;
  // The manager's control service.
  rzfoundation::ncomm::NCService* GetService(bool reconnect, double launchTimeout) override;

 protected:
  // Keeps immutable copies of both strings; null strings raise RZNullPtr.
  // Each subclass's Create autoreleases the new object, so a request an
  // export creates belongs to the export's pool unless a thread retains it.
  QORRequest(const rzfoundation::data::IRZString* callName,
             const rzfoundation::data::IRZString* serviceId);
  ~QORRequest() override;

  const rzfoundation::data::IRZString* GetServiceId() const { return serviceId_; }

  // An immutable copy of text, owned; a null text raises RZNullPtr.
  static rzfoundation::data::IRZString* CheckedClone(const rzfoundation::data::IRZString* text);

 private:
  rzfoundation::data::IRZString* const callName_;
  rzfoundation::data::IRZString* const serviceId_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_REQUEST_H_
