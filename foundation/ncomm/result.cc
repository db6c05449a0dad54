/*
 * Keeps a call name and its result map as private copies, so later changes to the message they
 * came from do not show in the result. Create makes the copies, and the object owns one count of
 * each until its destructor gives them back.
 */
#include "foundation/ncomm/result.h"

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/data/map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_appender.h"
#include "foundation/ncomm/redacted_description.h"

namespace rzfoundation {
namespace ncomm {

NCResult* NCResult::Create(const data::IRZString* call, const data::IRZMap* results) {
  data::CheckNotNull(call);
  data::CheckNotNull(results);
  // Each copy is held by an RZRef at first, so a failure while cloning the map still releases the
  // cloned call name.
  RZRef<data::IRZString> callCopy(call->Clone());
  RZRef<data::IRZMap> resultsCopy(results->Clone());
  return AutoRelease(new NCResult(callCopy.Detach(), resultsCopy.Detach()));
}

NCResult::NCResult(data::IRZString* call, data::IRZMap* results) : call_(call), results_(results) {}

NCResult::~NCResult() {
  Release(results_);
  Release(call_);
}

void NCResult::Describe(data::IRZStringAppender& appender) const {
  IRZType::Describe(appender);
  appender.AppendFormat(" { call = %@, results = ", call_);
  DescribeRedacted(appender, call_, results_);
  appender.AppendCString(" }");
}

data::IRZString* NCResult::GetCall() const { return call_; }

data::IRZMap* NCResult::GetResults() const { return results_; }

}  // namespace ncomm
}  // namespace rzfoundation
