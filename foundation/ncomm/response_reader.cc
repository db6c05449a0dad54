#include "foundation/ncomm/response_reader.h"

#include "foundation/base/checked_cast.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/data/list.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/number.h"
#include "foundation/data/string.h"
#include "foundation/ncomm/listener.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/redacted_description.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"

namespace rzfoundation {
namespace ncomm {

namespace {

enum ResponseFormat : std::int32_t {
  kResultFormat = 0,
  kErrorFormat = 1,
  kProgressFormat = 2,
};

template <class Target>
Target* Entry(const data::IRZMap* map, data::IRZString* key) {
  return CheckedCast<Target>(map->Get(key));
}

[[noreturn]] void ThrowRemoteError(const data::IRZMap* map) {
  data::IRZString* reason = Entry<data::IRZString>(map, RZ_LITERAL("errReason"));
  data::IRZString* text = Entry<data::IRZString>(map, RZ_LITERAL("errWhy"));
  throw NCException(text != nullptr ? text : data::EmptyString(),
                    reason != nullptr ? reason : RZ_LITERAL("kUnknown"));
}

void ReportProgress(INCRequest* request, const data::IRZMap* map, INCListener& listener) {
  data::IRZString* taskName = Entry<data::IRZString>(map, RZ_LITERAL("taskname"));
  data::IRZNumber* progress = Entry<data::IRZNumber>(map, RZ_LITERAL("progress"));
  // An absent task name reaches the listener as null; only the progress value has a default.
  listener.OnProgress(request, taskName, progress != nullptr ? progress->DoubleValue() : 0.0);
}

INCResult* Interpret(INCRequest* request, IRZType* response, INCListener& listener,
                     bool afterSecret) {
  data::IRZList* message = CheckedCast<data::IRZList>(response);
  const std::int32_t format = CheckedCast<data::IRZNumber>(message->ItemAt(0))->IntValue();
  data::IRZMap* map = CheckedCast<data::IRZMap>(message->ItemAt(1));
  switch (format) {
    case kResultFormat:
      return NCResult::Create(request->GetCall(), map);
    case kErrorFormat:
      ThrowRemoteError(map);
    case kProgressFormat:
      ReportProgress(request, map, listener);
      return nullptr;
    default:
      base::RaiseException("Unknown response format: %@",
                           RedactedResponseDescription(request->GetCall(), response, afterSecret));
  }
}

}  // namespace

INCResult* InterpretResponse(INCRequest* request, IRZType* response, INCListener& listener,
                             bool afterSecret) {
  data::CheckNotNull(request);
  data::CheckNotNull(response);
  try {
    return Interpret(request, response, listener, afterSecret);
  } catch (const base::RZBadCast& badCast) {
    base::RaiseException("Bad response (%@): %@", badCast.Message(),
                         RedactedResponseDescription(request->GetCall(), response, afterSecret));
  }
}

}  // namespace ncomm
}  // namespace rzfoundation
