// PipeTimeout: the time-out of a pipe channel's waits, for each wait on its
// own (Set) or for all waits from a point on together (SetDeadline). It
// belongs to the waits of one thread.
#ifndef FOUNDATION_IO_PIPE_TIMEOUT_H_
#define FOUNDATION_IO_PIPE_TIMEOUT_H_

#include <cstdint>
#include <optional>

#include "foundation/thread/deadline.h"

namespace rzfoundation {
namespace io {

class PipeTimeout {
 public:
  // Seconds, as last set; 0 means no limit.
  double Get() const { return seconds_; }
  // A negative time-out raises RZIllegalArgument "timeout < 0", one that is
  // not a number RZIllegalArgument "timeout is not a number"; either leaves
  // the time-out as it was.
  void Set(double seconds);
  // From now on, until the next Set or SetDeadline; raises as Set does.
  void SetDeadline(double seconds);
  // What the next wait may last, thread::kInfiniteWait for no limit.
  std::uint32_t WaitMilliseconds() const;

 private:
  double seconds_ = 0;
  std::optional<thread::Deadline> deadline_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_PIPE_TIMEOUT_H_
