#include "agent/call_dispatcher.h"

#include "agent/call_params.h"
#include "foundation/base/cached_cast.h"
#include "foundation/base/exception.h"
#include "foundation/data/list.h"
#include "foundation/data/map_factory.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/util/log.h"
#include "foundation/util/log_safe_text.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
namespace util = rzfoundation::util;

CallDispatcher* CallDispatcher::Create() { return IRZType::AutoRelease(new CallDispatcher); }

CallDispatcher::CallDispatcher() : handlers_(data::CreateMutableMap(16)) {}

void CallDispatcher::Register(const data::IRZString* call, ICallHandler* handler) {
  handlers_->Put(const_cast<data::IRZString*>(call), handler);
}

void CallDispatcher::Dispatch(rzfoundation::IRZType* message, ReplyWriter& reply) {
  try {
    Answer(message, reply);
  } catch (const rzfoundation::ncomm::NCException& error) {
    if (reply.HasFailed()) throw;
    reply.SendError(error.GetReason(), error.Message());
  } catch (const rzfoundation::base::IRZException& error) {
    if (reply.HasFailed()) throw;
    util::LogAt(util::kLogError, "A call failed: %@", util::LogSafeText(error.Message()));
    reply.SendError(StaticText(kInternalError), error.Message());
  }
}

void CallDispatcher::Answer(rzfoundation::IRZType* message, ReplyWriter& reply) {
  auto* request = rzfoundation::base::CachedCast<data::IRZList>(message);
  data::IRZString* call = nullptr;
  data::IRZMap* params = nullptr;
  if (request != nullptr && request->GetCount() >= 2) {
    call = rzfoundation::base::CachedCast<data::IRZString>(request->ItemAt(0));
    params = rzfoundation::base::CachedCast<data::IRZMap>(request->ItemAt(1));
  }
  // The message itself is not repeated: it may carry a secret.
  if (call == nullptr || params == nullptr) {
    RaiseCallError(kBadRequest, "A request is a list of a call name and a map of parameters");
  }
  auto* handler = static_cast<ICallHandler*>(handlers_->Get(call));
  if (handler == nullptr) {
    util::LogAt(util::kLogWarn, "Unknown call \"%@\"", util::LogSafeText(call));
    RaiseCallError(kUnknownCall, "Unknown call \"%@\"", call);
  }
  if (util::IsLogged(util::kLogDebug)) {
    util::LogAt(util::kLogDebug, "Call \"%@\"", util::LogSafeText(call));
  }
  reply.SendResult(handler->Handle(params, reply));
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
