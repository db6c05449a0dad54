/*
 * Holds what one request to the agent consists of: the call name, the parameters and a time-out.
 * The name is a private copy, while GetParams hands out the live map, so whatever a caller puts
 * into it changes the request itself.
 */
#include "foundation/ncomm/request.h"

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string.h"
#include "foundation/data/string_appender.h"
#include "foundation/ncomm/redacted_description.h"

namespace rzfoundation {
namespace ncomm {

NCRequest* NCRequest::Create(const data::IRZString* call) {
  data::CheckNotNull(call);
  RZRef<data::IRZString> copy(call->Clone());
  RZRef<data::IRZMutableMap> params(data::CreateMutableMap(0));
  // The allocation comes before the arguments, so a failed one leaves both
  // counts with their references.
  return AutoRelease(new NCRequest(copy.Detach(), params.Detach()));
}

NCRequest::NCRequest(data::IRZString* call, data::IRZMutableMap* params)
    : call_(call), params_(params), timeout_(0.0) {}

NCRequest::~NCRequest() {
  Release(params_);
  Release(call_);
}

void NCRequest::Describe(data::IRZStringAppender& appender) const {
  IRZType::Describe(appender);
  appender.AppendFormat(" { call = %@, params = ", call_);
  // Writing params_ with "%@" would put secret values into the text; call_ helps decide which
  // entries are masked.
  DescribeRedacted(appender, call_, params_);
  appender.AppendCString(" }");
}

data::IRZString* NCRequest::GetCall() const { return call_; }

data::IRZMutableMap* NCRequest::GetParams() const { return params_; }

INCRequest* NCRequest::SetTimeout(double seconds) {
  // Only stored here; the request itself applies it to no channel.
  timeout_ = seconds;
  return this;
}

double NCRequest::GetTimeout() const { return timeout_; }

}  // namespace ncomm
}  // namespace rzfoundation
