/*
 * Handles both ends of one update query: CreateRequest adds the two strings to the base request's
 * parameters, and HandleResult moves the answer into the host's record. The strings are cloned,
 * but the record is kept as a bare pointer, so it must stay valid until HandleResult has run.
 */
#include "library/check_for_updates_request.h"

#include "foundation/data/checks.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/ncomm/request.h"
#include "library/host_memory.h"
#include "library/result_values.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;

CheckForUpdatesRequest* CheckForUpdatesRequest::Create(const data::IRZString* serviceId,
                                                       const data::IRZString* updateUrl,
                                                       const data::IRZString* etag,
                                                       UpdateExtensionsData* result) {
  // Checked here rather than at the first write, so a null record fails before the request can be
  // sent.
  data::CheckNotNull(result);
  return AutoRelease(new CheckForUpdatesRequest(serviceId, updateUrl, etag, result));
}

CheckForUpdatesRequest::CheckForUpdatesRequest(const data::IRZString* serviceId,
                                               const data::IRZString* updateUrl,
                                               const data::IRZString* etag,
                                               UpdateExtensionsData* result)
    : QORRequest(RZ_LITERAL("kwex.checkforupdates"), serviceId),
      updateUrl_(CheckedClone(updateUrl)),
      etag_(CheckedClone(etag)),
      result_(result) {}

ncomm::NCRequest* CheckForUpdatesRequest::CreateRequest() {
  ncomm::NCRequest* request = QORRequest::CreateRequest();
  request->GetParams()
      ->Put(RZ_LITERAL("etag"), etag_.Get())
      ->Put(RZ_LITERAL("updateurl"), updateUrl_.Get());
  return request;
}

void CheckForUpdatesRequest::HandleResult(const data::IRZMap* results) {
  // Status, message and etag are all looked up before the first write, so a failure while reading
  // leaves the host's record as it was.
  const std::int32_t status = RequiredStatus(StatusResult(results));
  data::IRZString* message = ResultValue<data::IRZString>(results, RZ_LITERAL("message"));
  data::IRZString* etag = ResultValue<data::IRZString>(results, RZ_LITERAL("etag"));
  result_->status = status;
  // Each copy is assigned as soon as it is made: if copying message raises, status and etag are
  // already set.
  result_->etag = CopyToHost(etag);
  result_->message = CopyToHost(message);
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
