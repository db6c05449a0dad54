// ByteChannel: the agent's end of a pipe, played from bytes in memory. Reads
// take from a fixed input and see its end once it is used up; writes are
// collected, so that a target can look at what the client sent.
#ifndef FUZZ_BYTE_CHANNEL_H_
#define FUZZ_BYTE_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/io/timeout_channel.h"

namespace rzfoundation {
namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

class ByteChannel final : public io::IRZTimeoutChannel {
 public:
  // One count for the caller. Each read returns at most maxPerRead bytes, so
  // that the readers meet values split over several transfers.
  static ByteChannel* Create(Bytes input, std::int64_t maxPerRead);

  std::int64_t Read(void* buffer, std::int64_t length) override;
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  // Later reads see the end of the input.
  void Close() override;
  void* GetHandle() const override;
  // The input not read yet.
  std::int64_t Peek() override;
  double GetTimeout() const override;
  IRZTimeoutChannel* SetTimeout(double seconds) override;
  IRZTimeoutChannel* SetDeadline(double seconds) override;

  const Bytes& Written() const { return written_; }

 private:
  ByteChannel(Bytes input, std::int64_t maxPerRead);

  const Bytes input_;
  const std::int64_t maxPerRead_;
  std::size_t position_ = 0;
  double timeout_ = 0;
  Bytes written_;
};

}  // namespace fuzz
}  // namespace rzfoundation

#endif  // FUZZ_BYTE_CHANNEL_H_
