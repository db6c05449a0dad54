// PipeEndpoint: one pipe name the agent serves. An instance always listens
// for the next client: the instance a client connects to is handed over, and
// a new one takes its place at once, so that a client never finds the pipe
// busy and takes the agent for gone.
#ifndef AGENT_PIPE_ENDPOINT_H_
#define AGENT_PIPE_ENDPOINT_H_

#include "foundation/base/ref.h"
#include "foundation/base/type.h"
#include "foundation/data/string.h"
#include "foundation/io/channel.h"

namespace kwex {
namespace hestal {
namespace agent {

class PipeEndpoint final : public rzfoundation::IRZType {
 public:
  // Owned, so that the pipe closes as soon as its owner lets it go. Listens
  // at once, on the first instance of the name. Raises RZAccessDenied when
  // another server has the name already, and the system error of the
  // failing call otherwise.
  static PipeEndpoint* Create(const rzfoundation::data::IRZString* name);

  ~PipeEndpoint() override;

  // Borrowed.
  const rzfoundation::data::IRZString* GetName() const { return name_.Get(); }
  // A manual-reset event, set when a client has connected to the listening
  // instance.
  void* GetEvent() const { return event_; }
  // The connected client's channel (AdoptServerPipe), autoreleased, with a
  // new instance listening in its place first; null when the client left
  // before it was served. Called after the event was set.
  rzfoundation::io::IRZChannel* Accept();

 private:
  explicit PipeEndpoint(const rzfoundation::data::IRZString* name);

  // A new listening instance, waiting for its client.
  void Listen(bool first);
  // Ends the wait of the listening instance and closes it.
  void CloseInstance();

  const rzfoundation::RZRef<rzfoundation::data::IRZString> name_;
  void* event_;
  // The OVERLAPPED record of the pending connection, which must stay where
  // it is while the system may write to it.
  void* record_;
  void* instance_;
  // Set when a client was connected before the wait began, which leaves the
  // record untouched.
  bool connectedAtOnce_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_PIPE_ENDPOINT_H_
