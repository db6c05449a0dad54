// INCChannelFactory: where a service gets the channel of each new connection.
#ifndef FOUNDATION_NCOMM_CHANNEL_FACTORY_H_
#define FOUNDATION_NCOMM_CHANNEL_FACTORY_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace io {
class IRZTimeoutChannel;
}  // namespace io

namespace ncomm {

class INCChannelFactory : public IRZType {
 public:
  // A new channel, autoreleased.
  virtual io::IRZTimeoutChannel* CreateChannel() = 0;
  // From any thread, without a lock of the caller's: makes a CreateChannel
  // that waits on another thread give up soon, and every later one at once.
  // A factory that never waits has nothing to do.
  virtual void Interrupt() {}
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_CHANNEL_FACTORY_H_
