// ClientPipe: what the client ends of a named pipe on every system share:
// the name, the time-out of the waits, and the buffers that the server
// chooses. The time-out belongs to the waits of one thread.
#ifndef FOUNDATION_IO_CLIENT_PIPE_H_
#define FOUNDATION_IO_CLIENT_PIPE_H_

#include <cstdint>
#include <optional>

#include "foundation/base/ref.h"
#include "foundation/data/string.h"
#include "foundation/io/named_pipe.h"
#include "foundation/thread/deadline.h"

namespace rzfoundation {
namespace io {

class ClientPipe : public IRZNamedPipe {
 public:
  double GetTimeout() const override;
  // A wait that outlasts the time-out closes the pipe and raises RZTimeOut
  // "Pipe operation timed out". A negative time-out raises
  // RZIllegalArgument "timeout < 0", one that is not a number
  // RZIllegalArgument "timeout is not a number"; either leaves the time-out
  // as it was.
  IRZTimeoutChannel* SetTimeout(double seconds) override;
  // Raises as SetTimeout does for a value it refuses.
  IRZTimeoutChannel* SetDeadline(double seconds) override;

  IRZNamedPipe* WithOutputBuffer() override;
  IRZNamedPipe* WithInputBuffer() override;
  const data::IRZString* GetName() const override;

 protected:
  // Keeps its own copy of name.
  explicit ClientPipe(const data::IRZString* name);

  // What the next wait may last, thread::kInfiniteWait for no limit.
  std::uint32_t WaitMilliseconds() const;

 private:
  const RZRef<data::IRZString> name_;
  double timeout_;
  // Set while the time-out bounds all waits together.
  std::optional<thread::Deadline> deadline_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_CLIENT_PIPE_H_
