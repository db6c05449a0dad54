/*
 * Clones the host's strings when a request is built and puts the clones under the subclass's keys
 * when it is sent. Position is the sole link between the two: the string at index i goes out under
 * the key at index i.
 */
#include "library/forwarding_request.h"

#include "foundation/data/mutable_map.h"
#include "foundation/ncomm/request.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;

template <std::size_t kCount>
QORForwardingRequest<kCount>::QORForwardingRequest(const data::IRZString* callName,
                                                   const data::IRZString* serviceId,
                                                   StatusData* record, const Strings& strings)
    : QORNewStatusRequest(callName, serviceId, record) {
  // A null among the strings raises here, during construction, so such a request is never sent.
  for (std::size_t i = 0; i < kCount; ++i) strings_[i].Reset(CheckedClone(strings[i]));
}

template <std::size_t kCount>
ncomm::NCRequest* QORForwardingRequest<kCount>::CreateRequestWith(const Keys& keys) {
  ncomm::NCRequest* request = QORNewStatusRequest::CreateRequest();
  for (std::size_t i = 0; i < kCount; ++i) request->GetParams()->Put(keys[i], strings_[i].Get());
  return request;
}

// The identity requests' counts.
template class QORForwardingRequest<1>;
// A subclass with a count not listed here needs its own line, and its extern twin in the header,
// or it fails to link.
template class QORForwardingRequest<2>;
template class QORForwardingRequest<6>;

}  // namespace library
}  // namespace hestal
}  // namespace kwex
