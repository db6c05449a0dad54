/*
 * Deserializes an item whole from its own offset to learn where it ends, sends a scalar straight
 * to the output, and walks a list or map again child by child. When an outer read fails, the first
 * failure is remembered; the walk then writes the items before it and goes down until the failure
 * lies in an item's own bytes, where it is put into words. The failure state is set once and not
 * reset, so one decoder serves one Decode call.
 */
#include "tools/qorctl/stream_decoder.h"

#include "foundation/base/exception.h"
#include "foundation/data/string.h"
#include "foundation/io/big_endian.h"
#include "foundation/io/serializer.h"
#include "tools/qorctl/json_writer.h"

namespace qorctl {

using rzfoundation::IRZType;
using rzfoundation::io::LoadBigEndian32;

namespace {

constexpr std::uint32_t kStringId = 4;
constexpr std::uint32_t kDataId = 5;
constexpr std::uint32_t kListId = 6;
constexpr std::uint32_t kMapId = 7;
// Two 4-byte words: tag and protocol in the stream opening, type id and length or count at the
// head of a string, data, list or map.
constexpr std::size_t kHeaderSize = 8;
constexpr char kStreamTag[] = "RZNC";

const char* TypeName(std::uint32_t id) {
  // Indexed by wire type id, so the order must agree with the constants above. The tree outputs
  // compare with "map" to tell a map from a list. kNoType lies past the table and reads as
  // "value".
  static const char* const kNames[] = {"null", "int32", "bool", "double", "string",
                                       "data", "list",  "map",  "int64",  "date"};
  return id < sizeof kNames / sizeof kNames[0] ? kNames[id] : "value";
}

bool IsContainer(std::uint32_t id) { return id == kListId || id == kMapId; }

bool HasLengthWord(std::uint32_t id) { return id == kStringId || id == kDataId; }

}  // namespace

// channel_ is declared before serializer_ in the class, so it is ready when it is passed here for
// both directions.
StreamDecoder::StreamDecoder(std::string_view bytes, TreeOutput* output)
    : bytes_(bytes),
      output_(output),
      channel_(ByteSourceChannel::Create(bytes)),
      serializer_(
          IRZType::Retain(rzfoundation::io::Serializer::Create(channel_.Get(), channel_.Get()))) {}

bool StreamDecoder::Decode() {
  std::size_t offset = 0;
  // The opening is optional and can't be taken for an item: read as a type id, the tag would be
  // 0x525A4E43, far above 9.
  if (bytes_.size() >= kHeaderSize && bytes_.substr(0, 4) == kStreamTag) {
    output_->StreamOpening(LoadBigEndian32(At(4)));
    offset = kHeaderSize;
  }
  while (offset < bytes_.size()) {
    if (!WriteItem(offset, ItemPlace{ItemPlace::kTop, 0}, &offset)) {
      output_->Finish(failureOffset_, failure_);
      return false;
    }
  }
  output_->Finish(0, std::string());
  return true;
}

StreamDecoder::Attempt StreamDecoder::Read(std::size_t offset) {
  channel_->Seek(offset);
  try {
    IRZType* value = serializer_->Deserialize();
    return Attempt{value, channel_->Position()};
  } catch (const rzfoundation::io::RZEndOfFile&) {
    // The items inside a failed container are read again and meet the same failure from other
    // starting points; only the first record counts.
    if (!failed_) {
      failed_ = failedAtEnd_ = true;
      missing_ = channel_->LastRequested();
      failureOffset_ = bytes_.size();
    }
  } catch (const rzfoundation::base::RZException& failure) {
    if (!failed_) {
      failed_ = true;
      // Every check the reader makes is on the 4-byte word it has just read.
      failureOffset_ = channel_->Position() - 4;
      failureMessage_ = failure.Message() != nullptr ? failure.Message()->GetUTF8() : "";
    }
  }
  return Attempt{nullptr, 0};
}

bool StreamDecoder::WriteItem(std::size_t offset, ItemPlace place, std::size_t* end) {
  const Attempt attempt = Read(offset);
  const std::uint32_t id = TypeIdAt(offset);
  // An item can read well alone and still cover the remembered offset: a list nested too deep for
  // the outer read succeeds when the read starts at the list itself.
  const bool holdsFailure = attempt.value == nullptr || (failed_ && attempt.end > failureOffset_);
  if (!holdsFailure && !IsContainer(id)) {
    output_->Scalar(offset, place, TypeName(id), attempt.value);
    *end = attempt.end;
    return true;
  }
  // The failure is in the item's own bytes: anywhere in a scalar, or in the first 8 bytes of a
  // container. Past this point the count word lies within the stream.
  if (!IsContainer(id) || (holdsFailure && failureOffset_ < offset + kHeaderSize)) {
    DescribeFailure(offset);
    return false;
  }
  const auto count = static_cast<std::int32_t>(LoadBigEndian32(At(offset + 4)));
  output_->BeginContainer(offset, place, TypeName(id), count);
  std::size_t next = offset + kHeaderSize;
  // A map of 2 entries is 4 items, key, value, key, value. The product is 64-bit because twice a
  // large count overflows 32 bits.
  const std::int64_t items = id == kMapId ? 2 * std::int64_t{count} : count;
  for (std::int64_t i = 0; i < items; ++i) {
    ItemPlace inner{ItemPlace::kElement, static_cast<std::int32_t>(i)};
    if (id == kMapId) inner.role = i % 2 == 0 ? ItemPlace::kKey : ItemPlace::kValue;
    if (!WriteItem(next, inner, &next)) {
      // Closed on failure too, so that each BeginContainer has its EndContainer and the output
      // stays well nested.
      output_->EndContainer();
      return false;
    }
  }
  output_->EndContainer();
  *end = next;
  return true;
}

void StreamDecoder::DescribeFailure(std::size_t offset) {
  const std::uint32_t id = TypeIdAt(offset);
  const std::string item =
      std::string("the ") + TypeName(id) + " at offset " + std::to_string(offset);
  if (failedAtEnd_) {
    std::int64_t missing = missing_;
    // With the length word present, the shortage is counted to the end of the padded payload. A
    // string at offset 8 of length 5 takes 8 payload bytes and ends at 24; in a stream of 18
    // bytes, 6 are missing.
    if (HasLengthWord(id) && bytes_.size() >= offset + kHeaderSize) {
      const std::uint32_t length = LoadBigEndian32(At(offset + 4));
      missing = static_cast<std::int64_t>(offset + kHeaderSize + (length + 3u) / 4u * 4u) -
                static_cast<std::int64_t>(bytes_.size());
    }
    failure_ = "the stream ends at offset " + std::to_string(failureOffset_) + " inside " + item +
               ": expected " + std::to_string(missing) + " more byte" + (missing == 1 ? "" : "s");
    return;
  }
  std::string what;
  std::string expected;
  const std::size_t payload = offset + kHeaderSize;
  if (id == kStringId && failureOffset_ >= payload) {
    // The whole payload was read; its text is what failed.
    const std::uint32_t length = LoadBigEndian32(At(offset + 4));
    // Moves the failure from the last word read to the first bad byte. If the string at offset 8
    // has length 5 and 2 well-formed bytes, the reader stopped at 24, which gave 20; the result is
    // 16 + 2 = 18. Decode passes this corrected offset on to Finish.
    failureOffset_ = payload + WellFormedUtf8Length(bytes_.substr(payload, length));
    what = "text";
    expected = "UTF-8";
  } else if (failureOffset_ == offset && !IsContainer(id)) {
    what = "type id";
    expected = "a type id from 0 to 9";
  } else if (failureOffset_ == offset) {
    what = "type id";
    expected = "lists and maps nested at most " +
               std::to_string(rzfoundation::io::Serializer::kMaxNesting) + " deep";
  } else if (IsContainer(id)) {
    what = "count";
    expected = "a count from 0 to 2147483647";
  } else {
    what = "length";
    expected = "a length of at most 2147483644";
  }
  failure_ = "malformed " + what + " at offset " + std::to_string(failureOffset_) + " in " + item +
             ": " + failureMessage_ + "; expected " + expected;
}

// Does no range check: callers make sure first that the word they load lies within the stream.
const std::uint8_t* StreamDecoder::At(std::size_t offset) const {
  return reinterpret_cast<const std::uint8_t*>(bytes_.data()) + offset;
}

std::uint32_t StreamDecoder::TypeIdAt(std::size_t offset) const {
  if (bytes_.size() < offset + 4) return kNoType;
  return LoadBigEndian32(At(offset));
}

}  // namespace qorctl
