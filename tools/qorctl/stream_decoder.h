// StreamDecoder: the values of a captured byte stream, one after another,
// as a tree in which every item names its byte offset and wire type. The
// real serializer does all reading; the decoder runs it item by item over a
// channel that knows its position, so that a malformed stream is reported at
// its first malformed byte, after everything before it.
#ifndef TOOLS_QORCTL_STREAM_DECODER_H_
#define TOOLS_QORCTL_STREAM_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/base/ref.h"
#include "foundation/io/serializer.h"
#include "tools/qorctl/byte_source_channel.h"
#include "tools/qorctl/tree_output.h"

namespace qorctl {

class StreamDecoder {
 public:
  // bytes and output must outlive the decoder.
  StreamDecoder(std::string_view bytes, TreeOutput* output);

  // Writes the whole tree and finishes the output; false when the stream
  // is malformed, with Failure() saying where and why.
  bool Decode();

  const std::string& Failure() const { return failure_; }
  std::size_t FailureOffset() const { return failureOffset_; }

 private:
  struct Attempt {
    // Null when the item could not be read.
    rzfoundation::IRZType* value;
    std::size_t end;
  };

  // Reads the whole item at offset, autoreleased; the first failure met is
  // remembered.
  Attempt Read(std::size_t offset);
  // Writes the item at offset and everything before the failure inside it;
  // false when the failure lies inside it.
  bool WriteItem(std::size_t offset, ItemPlace place, std::size_t* end);
  // Explains the remembered failure, found in the item's own bytes.
  void DescribeFailure(std::size_t offset);
  const std::uint8_t* At(std::size_t offset) const;
  // The wire type id at offset, or kNoType when the stream ends first.
  std::uint32_t TypeIdAt(std::size_t offset) const;

  static constexpr std::uint32_t kNoType = 0xFFFFFFFFu;

  const std::string_view bytes_;
  TreeOutput* const output_;
  rzfoundation::RZRef<ByteSourceChannel> channel_;
  rzfoundation::RZRef<rzfoundation::io::Serializer> serializer_;

  bool failed_ = false;
  bool failedAtEnd_ = false;
  std::string failureMessage_;
  std::int64_t missing_ = 0;
  std::size_t failureOffset_ = 0;
  std::string failure_;
};

}  // namespace qorctl

#endif  // TOOLS_QORCTL_STREAM_DECODER_H_
