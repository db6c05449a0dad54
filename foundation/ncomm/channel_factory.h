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
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_CHANNEL_FACTORY_H_
