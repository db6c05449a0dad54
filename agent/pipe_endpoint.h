// PipeEndpoint: one pipe name the agent serves. Instances always listen for
// the next clients: the instance a client connects to is handed over, and a
// new one takes its place as soon as the agent accepts, so that a client
// never finds the pipe busy and takes the agent for gone.
#ifndef AGENT_PIPE_ENDPOINT_H_
#define AGENT_PIPE_ENDPOINT_H_

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/base/type.h"
#include "foundation/data/string.h"
#include "foundation/io/channel.h"

namespace kwex {
namespace hestal {
namespace agent {

class PipeEndpoint final : public rzfoundation::IRZType {
 public:
  // The instances that listen at once. A client takes one as it connects,
  // and its replacement listens only once the agent's thread has woken up
  // to accept; meanwhile the others serve the clients that come next.
  static constexpr std::int32_t kInstances = 2;

  // Owned, so that the pipe closes as soon as its owner lets it go. Listens
  // at once, on the first instances of the name. Raises RZAccessDenied when
  // another server has the name already, and the system error of the
  // failing call otherwise.
  static PipeEndpoint* Create(const rzfoundation::data::IRZString* name);

  ~PipeEndpoint() override;

  // Borrowed.
  const rzfoundation::data::IRZString* GetName() const { return name_.Get(); }
  // Borrowed: the manual-reset events of the instances, kInstances of
  // them, each set while its instance has a client that is not accepted yet.
  void* const* GetEvents() const { return events_; }
  // The channel of a client that has connected (AdoptServerPipe),
  // autoreleased, with a new instance listening in its place first; null
  // when no client has connected, or when it left before it was served.
  rzfoundation::io::IRZChannel* Accept();

 private:
  struct Instance;

  explicit PipeEndpoint(const rzfoundation::data::IRZString* name);

  // A new listening instance in the place of index, waiting for its client.
  void Listen(std::int32_t index, bool first);
  // Whether the client of index has connected; the connection's result code
  // in *code.
  bool HasConnected(std::int32_t index, std::uint32_t* code);
  // Ends the wait of the instance of index and closes it.
  void CloseInstance(std::int32_t index);

  const rzfoundation::RZRef<rzfoundation::data::IRZString> name_;
  // Owned; the event of each instance's pending connection.
  void* events_[kInstances];
  // Owned: kInstances of them in one block, whose records must stay where
  // they are while the system may write to them.
  Instance* instances_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_PIPE_ENDPOINT_H_
