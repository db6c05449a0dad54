// IRZTimeoutChannel: a channel whose every wait for a transfer is bounded.
#ifndef FOUNDATION_IO_TIMEOUT_CHANNEL_H_
#define FOUNDATION_IO_TIMEOUT_CHANNEL_H_

#include "foundation/io/channel.h"

namespace rzfoundation {
namespace io {

class IRZTimeoutChannel : public IRZChannel {
 public:
  // Seconds, as last given to SetTimeout or SetDeadline; 0 means no limit.
  virtual double GetTimeout() const = 0;
  // Applies to each wait on its own, not to a whole exchange. Returns the
  // channel.
  virtual IRZTimeoutChannel* SetTimeout(double seconds) = 0;
  // Applies to all waits from now on together, until the next SetTimeout or
  // SetDeadline: once seconds have passed, a wait fails at once as one that
  // outlasts its time-out does. 0 means no limit. Returns the channel.
  virtual IRZTimeoutChannel* SetDeadline(double seconds) = 0;
  // One look at the channel that does not wait: the number of bytes a read
  // would find at once, 0 for none. A peer that has closed its end (with
  // nothing left to read) raises the system error with the broken pipe
  // code, as does a channel that cannot be looked at with its own.
  virtual std::int64_t Peek() = 0;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_TIMEOUT_CHANNEL_H_
