// MemoryChannel: a channel over bytes in memory, for tests. Reads take from
// a fixed input, at most a chosen number of bytes each, so that callers meet
// short reads; writes are appended to an output and remembered one by one.
#ifndef TESTS_FOUNDATION_IO_MEMORY_CHANNEL_H_
#define TESTS_FOUNDATION_IO_MEMORY_CHANNEL_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/io/channel.h"

namespace rzfoundation {
namespace io {

using Bytes = std::vector<std::uint8_t>;

// "00 0A ff" as bytes.
inline Bytes Hex(const char* text) {
  Bytes bytes;
  unsigned value = 0;
  int consumed = 0;
  while (std::sscanf(text, " %2x%n", &value, &consumed) == 1) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    text += consumed;
  }
  return bytes;
}

class MemoryChannel final : public IRZChannel {
 public:
  static constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

  // One count for the caller.
  static MemoryChannel* Create(Bytes input = {}, std::int64_t maxPerRead = kUnlimited) {
    return new MemoryChannel(std::move(input), maxPerRead);
  }

  std::int64_t Read(void* buffer, std::int64_t length) override {
    largestRead_ = std::max(largestRead_, length);
    reads_.push_back(length);
    const std::int64_t count = std::min({length, maxPerRead_, Unread()});
    std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(position_), count,
                static_cast<std::uint8_t*>(buffer));
    position_ += static_cast<std::size_t>(count);
    return count;
  }
  std::int64_t Write(const void* buffer, std::int64_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    output_.insert(output_.end(), bytes, bytes + length);
    writes_.push_back(length);
    return length;
  }
  void Flush() override { ++flushes_; }
  // What is left of the input is dropped, so later reads see its end.
  void Close() override {
    position_ = input_.size();
    ++closes_;
  }
  void* GetHandle() const override { return reinterpret_cast<void*>(~std::uintptr_t{0}); }

  std::int64_t Unread() const { return static_cast<std::int64_t>(input_.size() - position_); }
  // The largest length a single read asked for.
  std::int64_t LargestRead() const { return largestRead_; }
  // The length each read asked for, in order.
  const std::vector<std::int64_t>& Reads() const { return reads_; }
  const Bytes& Output() const { return output_; }
  // The length of each write, in order.
  const std::vector<std::int64_t>& Writes() const { return writes_; }
  int Flushes() const { return flushes_; }
  int Closes() const { return closes_; }

 private:
  MemoryChannel(Bytes input, std::int64_t maxPerRead)
      : input_(std::move(input)), maxPerRead_(maxPerRead) {}

  const Bytes input_;
  const std::int64_t maxPerRead_;
  std::size_t position_ = 0;
  std::int64_t largestRead_ = 0;
  std::vector<std::int64_t> reads_;
  Bytes output_;
  std::vector<std::int64_t> writes_;
  int flushes_ = 0;
  int closes_ = 0;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_IO_MEMORY_CHANNEL_H_
