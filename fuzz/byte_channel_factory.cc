/*
 * Builds each channel from a fresh copy of one answer, so that every channel reads it from the
 * start.
 */
#include "fuzz/byte_channel_factory.h"

#include <utility>

namespace rzfoundation {
namespace fuzz {

ByteChannelFactory* ByteChannelFactory::Create(Bytes answer, std::int64_t maxPerRead) {
  return new ByteChannelFactory(std::move(answer), maxPerRead);
}

ByteChannelFactory::ByteChannelFactory(Bytes answer, std::int64_t maxPerRead)
    : answer_(std::move(answer)), maxPerRead_(maxPerRead) {}

ByteChannelFactory::~ByteChannelFactory() { Release(last_); }

io::IRZTimeoutChannel* ByteChannelFactory::CreateChannel() {
  ByteChannel* channel = ByteChannel::Create(answer_, maxPerRead_);
  Release(last_);
  last_ = channel;
  // The count from Create stays with last_; the caller's own count ends with the autorelease pool.
  return AutoRelease(Retain(channel));
}

}  // namespace fuzz
}  // namespace rzfoundation
