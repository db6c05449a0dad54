#include "agent/agent_calls.h"

#include "agent/dispatch_event_handler.h"
#include "agent/identity_handler.h"
#include "agent/identity_store.h"
#include "agent/invoke_handler.h"
#include "agent/start_jvm_handler.h"
#include "agent/update_check_handler.h"
#include "agent/wait_for_event_handler.h"
#include "foundation/data/literal.h"

namespace kwex {
namespace hestal {
namespace agent {

CallDispatcher* CreateAgentCalls(EventQueues* queues, double holdSeconds,
                                 ConnectionTracker* tracker, IStoppable* server) {
  using Operation = IdentityHandler::Operation;
  CallDispatcher* calls = CallDispatcher::Create();
  calls->Register(RZ_LITERAL("qor.invoke"), InvokeHandler::Create());
  calls->Register(RZ_LITERAL("kwex.waitforevent"),
                  WaitForEventHandler::Create(queues, holdSeconds));
  calls->Register(RZ_LITERAL("kwex.dispatchevent"), DispatchEventHandler::Create(queues));
  calls->Register(RZ_LITERAL("kwex.checkforupdates"), UpdateCheckHandler::Create());
  IdentityStore* store = IdentityStore::Create();
  calls->Register(RZ_LITERAL("kwex.vuqconnect"),
                  IdentityHandler::Create(store, Operation::kConnect));
  calls->Register(RZ_LITERAL("kwex.vuqdisconnect"),
                  IdentityHandler::Create(store, Operation::kDisconnect));
  calls->Register(RZ_LITERAL("kwex.vuqfetchaccesstoken"),
                  IdentityHandler::Create(store, Operation::kFetchAccessToken));
  calls->Register(RZ_LITERAL("kwex.vuqfetchaccounts"),
                  IdentityHandler::Create(store, Operation::kFetchAccounts));
  calls->Register(RZ_LITERAL("kwex.vuqsetproxycredentials"),
                  IdentityHandler::Create(store, Operation::kSetProxyCredentials));
  calls->Register(RZ_LITERAL("qor_start_jvm"), StartJvmHandler::Create());
  calls->Register(RZ_LITERAL("yav.status"), StatusHandler::Create(tracker, queues));
  calls->Register(RZ_LITERAL("yav.shutdown"), ShutdownHandler::Create(server));
  return calls;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
