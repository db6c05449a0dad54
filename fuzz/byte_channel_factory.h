// ByteChannelFactory: hands out channels over one fixed answer of the agent,
// and keeps the last one so that a target can look at what the client wrote.
#ifndef FUZZ_BYTE_CHANNEL_FACTORY_H_
#define FUZZ_BYTE_CHANNEL_FACTORY_H_

#include <cstdint>

#include "foundation/ncomm/channel_factory.h"
#include "fuzz/byte_channel.h"

namespace rzfoundation {
namespace fuzz {

class ByteChannelFactory final : public ncomm::INCChannelFactory {
 public:
  // One count for the caller.
  static ByteChannelFactory* Create(Bytes answer, std::int64_t maxPerRead);

  io::IRZTimeoutChannel* CreateChannel() override;

  // The channel handed out last, or null; borrowed.
  ByteChannel* LastChannel() const { return last_; }

 private:
  ByteChannelFactory(Bytes answer, std::int64_t maxPerRead);
  ~ByteChannelFactory() override;

  const Bytes answer_;
  const std::int64_t maxPerRead_;
  ByteChannel* last_ = nullptr;
};

}  // namespace fuzz
}  // namespace rzfoundation

#endif  // FUZZ_BYTE_CHANNEL_FACTORY_H_
