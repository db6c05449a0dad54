#include "agent/message_limit.h"

#include <algorithm>

#include "agent/call_params.h"

namespace kwex {
namespace hestal {
namespace agent {

MessageLimit* MessageLimit::Create(rzfoundation::io::IRZChannel* channel, std::int64_t maxBytes,
                                   std::int64_t maxItems) {
  return IRZType::AutoRelease(new MessageLimit(channel, maxBytes, maxItems));
}

MessageLimit::MessageLimit(rzfoundation::io::IRZChannel* channel, std::int64_t maxBytes,
                           std::int64_t maxItems)
    : channel_(rzfoundation::RetainRef(channel)),
      maxBytes_(maxBytes),
      maxItems_(maxItems),
      bytes_(0),
      items_(0),
      refused_(false) {}

void MessageLimit::Begin() {
  bytes_ = 0;
  items_ = 0;
  refused_ = false;
}

std::int64_t MessageLimit::Read(void* buffer, std::int64_t length) {
  if (maxBytes_ == 0) return channel_->Read(buffer, length);
  // The reader asks for more only when the message needs it.
  if (bytes_ >= maxBytes_) Refuse(maxBytes_, "bytes");
  const std::int64_t read = channel_->Read(buffer, std::min(length, maxBytes_ - bytes_));
  bytes_ += read;
  return read;
}

std::int64_t MessageLimit::Write(const void* buffer, std::int64_t length) {
  return channel_->Write(buffer, length);
}

void MessageLimit::Flush() { channel_->Flush(); }

void MessageLimit::Close() { channel_->Close(); }

void* MessageLimit::GetHandle() const { return channel_->GetHandle(); }

void MessageLimit::Charge(std::int64_t items) {
  items_ += items;
  if (maxItems_ != 0 && items_ > maxItems_) Refuse(maxItems_, "items");
}

void MessageLimit::Refuse(std::int64_t limit, const char* unit) {
  refused_ = true;
  RaiseCallError(kReason, "The message is larger than the agent reads: more than %lld %s",
                 static_cast<long long>(limit), unit);
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
