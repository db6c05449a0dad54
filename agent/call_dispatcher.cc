#include "agent/call_dispatcher.h"

#include <string>

#include "agent/call_params.h"
#include "agent/named_entries.h"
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

void CallDispatcher::Dispatch(rzfoundation::IRZType* message, ReplyWriter& reply,
                              IClientPeer& peer) {
  try {
    Answer(message, reply, peer);
  } catch (const rzfoundation::ncomm::NCException& error) {
    if (reply.HasFailed()) throw;
    reply.SendError(error.GetReason(), error.Message());
  } catch (const rzfoundation::base::IRZException& error) {
    if (reply.HasFailed()) throw;
    util::LogAt(util::kLogError, "A call failed: %@", util::LogSafeText(error.Message()));
    reply.SendError(StaticText(kInternalError), error.Message());
  }
}

std::string CallDispatcher::Describe(const std::string& indent) const {
  std::string text;
  for (const auto& [call, handler] : NamedEntries<ICallHandler>(handlers_.Get())) {
    text += indent + call + (handler->IsOwnUserOnly() ? "  (the agent's own user only)\n" : "\n");
    text += handler->Describe(indent + "    ");
  }
  return text;
}

void CallDispatcher::Answer(rzfoundation::IRZType* message, ReplyWriter& reply, IClientPeer& peer) {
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
  if (handler->IsOwnUserOnly() && !peer.IsOwnUser()) {
    util::LogAt(util::kLogWarn, "Refused \"%@\" to a client of another user", call);
    RaiseCallError(kAccessDenied, "\"%@\" is served only to the agent's own user", call);
  }
  if (util::IsLogged(util::kLogDebug)) {
    util::LogAt(util::kLogDebug, "Call \"%@\"", util::LogSafeText(call));
  }
  reply.SendResult(handler->Handle(params, reply));
  handler->Answered();
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
