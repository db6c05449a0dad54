// MessageLimit: how much of one message the agent reads from a client before
// it refuses the message: a number of bytes, counted on the connection's
// channel beneath the buffered reader, and a number of items (the values
// inside the message's lists and maps, a map's key and value one each),
// which the serializer charges as each list or map announces its count.
// Either limit bounds what one message can make the agent allocate; the
// bytes alone would not, since an empty map costs 8 bytes on the pipe and
// far more as an object.
//
// The bytes are counted from Begin on, as the reader fetches them, so a
// client that sends more than one message at once may find the limit up to
// the reader's buffer early; a client that waits for each answer never does.
#ifndef AGENT_MESSAGE_LIMIT_H_
#define AGENT_MESSAGE_LIMIT_H_

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/io/channel.h"
#include "foundation/io/serializer.h"

namespace kwex {
namespace hestal {
namespace agent {

// What one message may hold; 0 is no limit.
struct MessageLimits {
  std::int64_t bytes;
  std::int64_t items;
};

class MessageLimit final : public rzfoundation::io::IRZChannel,
                           public rzfoundation::io::IRZItemBudget {
 public:
  // The reason of the error that answers a refused message.
  static constexpr char kReason[] = "kMessageTooLarge";

  // Autoreleased, reading from channel (retained); a limit of 0 is none.
  static MessageLimit* Create(rzfoundation::io::IRZChannel* channel, std::int64_t maxBytes,
                              std::int64_t maxItems);

  // The next message starts: nothing of it is counted yet.
  void Begin();
  // Whether the message being read has been refused.
  bool HasRefused() const { return refused_; }

  // Reads as channel does, but raises NCException with kReason, and reads
  // nothing, once the message would grow beyond its bytes.
  std::int64_t Read(void* buffer, std::int64_t length) override;
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  void Close() override;
  void* GetHandle() const override;

  // Raises NCException with kReason when the message would hold more than
  // its items.
  void Charge(std::int64_t items) override;

 private:
  MessageLimit(rzfoundation::io::IRZChannel* channel, std::int64_t maxBytes, std::int64_t maxItems);

  [[noreturn]] void Refuse(std::int64_t limit, const char* unit);

  const rzfoundation::RZRef<rzfoundation::io::IRZChannel> channel_;
  const std::int64_t maxBytes_;
  const std::int64_t maxItems_;
  // Of the message being read; touched by the connection's thread only.
  std::int64_t bytes_;
  std::int64_t items_;
  bool refused_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_MESSAGE_LIMIT_H_
