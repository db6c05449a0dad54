// CallDispatcher: finds the handler of each request's call and writes its
// answer. Handlers are registered before the first request and never change
// afterwards, so that connection threads share the dispatcher without a lock.
#ifndef AGENT_CALL_DISPATCHER_H_
#define AGENT_CALL_DISPATCHER_H_

#include <string>

#include "agent/call_handler.h"
#include "agent/reply_writer.h"
#include "foundation/base/ref.h"
#include "foundation/data/mutable_map.h"

namespace kwex {
namespace hestal {
namespace agent {

class CallDispatcher final : public rzfoundation::IRZType {
 public:
  // Autoreleased, without handlers.
  static CallDispatcher* Create();

  // Keeps a count of handler; a later handler of the same call replaces it.
  void Register(const rzfoundation::data::IRZString* call, ICallHandler* handler);

  // Answers one message of the client peer. A message that is no request
  // [call, parameters] or names an unknown call is answered with an error,
  // and so is a call the peer may not make and every failure of the
  // handler; the client can go on with its next request. Raises only when
  // the answer cannot be written.
  void Dispatch(rzfoundation::IRZType* message, ReplyWriter& reply, IClientPeer& peer);

  // For the agent's help: every call by name, one a line indented by
  // indent, each with what its handler describes below it.
  std::string Describe(const std::string& indent) const;

 private:
  CallDispatcher();

  // Runs the request's handler and writes its results; raises NCException
  // for a message that is no request or names an unknown call.
  void Answer(rzfoundation::IRZType* message, ReplyWriter& reply, IClientPeer& peer);

  const rzfoundation::RZRef<rzfoundation::data::IRZMutableMap> handlers_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_CALL_DISPATCHER_H_
