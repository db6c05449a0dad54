#include "library/request.h"

#include "foundation/data/checks.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "library/hestal.h"
#include "library/launch_timeouts.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;

QORRequest::QORRequest(const data::IRZString* callName, const data::IRZString* serviceId)
    : callName_(CheckedClone(callName)), serviceId_(CheckedClone(serviceId)) {}

QORRequest::~QORRequest() {
  Release(callName_);
  Release(serviceId_);
}

data::IRZString* QORRequest::CheckedClone(const data::IRZString* text) {
  // Checked first, because Clone is called on the object itself.
  data::CheckNotNull(text);
  return text->Clone();
}

void QORRequest::Run() {}

void QORRequest::Perform() {
  // The service comes first, so when it cannot be had no request is built; false asks for no
  // reconnect.
  ncomm::NCService* service = GetService(false, kLaunchTimeout);
  ncomm::NCRequest* request = CreateRequest();
  HandleResult(service->Execute(request)->GetResults());
}

// An override can call this and add its own parameters to the returned request, as
// RegisterForEventsRequest does with "sessionid".
ncomm::NCRequest* QORRequest::CreateRequest() {
  ncomm::NCRequest* request = ncomm::NCRequest::Create(callName_);
  request->GetParams()->Put(RZ_LITERAL("qor.serviceId"), serviceId_);
  return request;
}

ncomm::NCService* QORRequest::GetService(bool reconnect, double launchTimeout) {
  // Raises RZNullPtr when there is no manager, as after a failed load.
  return QORHestal::CheckedShared().GetCtrlService(reconnect, launchTimeout);
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
