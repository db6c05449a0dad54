// QORForwardingRequest: a status request that forwards kCount strings of the
// host to the agent, unread. It keeps immutable copies of them, in the order
// given, and releases them with itself; a null string raises RZNullPtr. Each
// subclass names the keys they are sent under.
#ifndef LIBRARY_FORWARDING_REQUEST_H_
#define LIBRARY_FORWARDING_REQUEST_H_

#include <array>
#include <cstddef>

#include "foundation/base/ref.h"
#include "foundation/data/string.h"
#include "library/new_status_request.h"

namespace kwex {
namespace hestal {
namespace library {

template <std::size_t kCount>
class QORForwardingRequest : public QORNewStatusRequest {
 protected:
  using Strings = std::array<const rzfoundation::data::IRZString*, kCount>;
  using Keys = std::array<rzfoundation::data::IRZString*, kCount>;

  QORForwardingRequest(const rzfoundation::data::IRZString* callName,
                       const rzfoundation::data::IRZString* serviceId, StatusData* record,
                       const Strings& strings);

  // The base request, then each string under its key, in order.
  rzfoundation::ncomm::NCRequest* CreateRequestWith(const Keys& keys);

 private:
  std::array<rzfoundation::RZRef<rzfoundation::data::IRZString>, kCount> strings_;
};

extern template class QORForwardingRequest<1>;
extern template class QORForwardingRequest<2>;
extern template class QORForwardingRequest<6>;

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_FORWARDING_REQUEST_H_
