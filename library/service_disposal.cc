/*
 * Closes a service kept in a shared field; it takes no lock, so the caller must guard the field.
 */
#include "library/service_disposal.h"

#include "foundation/base/ref.h"
#include "foundation/ncomm/service.h"

namespace kwex {
namespace hestal {
namespace library {

void DisposeByForce(rzfoundation::ncomm::NCService*& field) {
  // Keeps the service reachable once the field is null.
  rzfoundation::RZRef<rzfoundation::ncomm::NCService> service(field);
  field = nullptr;
  if (service) service->Dispose(true);
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
