/*
 * Turns the agent's answer into a StatusData, with every step that can raise placed ahead of the
 * two plain assignments that fill the record; its error field is not touched here.
 */
#include "library/new_status_request.h"

#include "foundation/data/literal.h"
#include "foundation/data/string.h"
#include "hestalclient.h"
#include "library/host_memory.h"
#include "library/result_values.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;

QORNewStatusRequest::QORNewStatusRequest(const data::IRZString* callName,
                                         const data::IRZString* serviceId, StatusData* record)
    : QORRequest(callName, serviceId), record_(record) {}

void QORNewStatusRequest::HandleResult(const data::IRZMap* results) {
  data::IRZNumber* status = StatusResult(results);
  data::IRZString* message = ResultValue<data::IRZString>(results, RZ_LITERAL("message"));
  const std::int32_t value = RequiredStatus(status);
  // Copied last among the steps that can raise, so a missing status leaves no host string to free.
  char* copy = CopyToHost(message);
  record_->status = value;
  record_->message = copy;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
