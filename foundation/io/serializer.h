// Serializer: trees of values to a big-endian byte stream and back, the only
// encoding on the pipe to the agent. Every item starts with a 4-byte type id
// and every variable-length payload is padded to a multiple of 4 bytes, so
// all fields stay 4-byte aligned from the start of a value.
#ifndef FOUNDATION_IO_SERIALIZER_H_
#define FOUNDATION_IO_SERIALIZER_H_

#include <cstddef>
#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/io/big_endian.h"
#include "foundation/io/read_fully.h"

namespace rzfoundation {
namespace data {
class IRZData;
class IRZList;
class IRZMap;
class IRZNumber;
class IRZString;
class MutableList;
class MutableMap;
class UTF16String;
class UTF8;
}  // namespace data

namespace impl {
class HashMap;
}  // namespace impl

namespace io {

class IRZBufferedReader;
class IRZChannel;
struct PayloadLayout;

// What a reader may still take of one message, in items: the values inside
// its lists and maps, a map's key and its value one each. Deserialize
// charges a list or map with everything its count announces before it
// reads any of it; Charge raises to refuse the message.
class IRZItemBudget {
 public:
  virtual void Charge(std::int64_t items) = 0;

 protected:
  ~IRZItemBudget() = default;
};

class IRZSerializer : public IRZType {
 public:
  // Writes one value with everything nested in it; nothing is flushed.
  virtual IRZSerializer* Serialize(const IRZType* value) = 0;
  // Reads one value with everything nested in it, autoreleased.
  virtual IRZType* Deserialize() = 0;
  virtual void Flush() = 0;
};

class Serializer final : public IRZSerializer {
 public:
  // The deepest nesting of lists and maps the reader accepts: far beyond any
  // real message, and a bound on the reader's recursion that a peer cannot
  // push further.
  static constexpr int kMaxNesting = 128;
  // The longest string or byte data payload, in bytes: the largest length
  // whose padded size still fits a signed 32-bit count, the most the reader
  // accepts.
  static constexpr std::int64_t kMaxLength = 0x7FFFFFFC;
  // Small items are gathered in a stage and reach the channel in large
  // writes.
  static constexpr std::size_t kStageSize = 4096;
  // A value that outgrows the stage before all of it is written is held in
  // further stages of this size, up to kHeldStages of them, so that its
  // lengths are checked by writing it rather than by a walk of their own
  // over the whole value. Only a longer value is walked.
  static constexpr std::size_t kHeldStageSize = 65536;
  static constexpr int kHeldStages = 16;

  // Raises RZIllegalArgument, naming item and length, for a payload longer
  // than kMaxLength.
  static void CheckLength(const char* item, std::uint64_t length);

  // Autoreleased; holds a reference to each channel, neither may be null.
  // An input that is a buffered reader (IRZBufferedReader) has its items
  // read in place from its buffer whenever the whole item is there.
  static Serializer* Create(IRZChannel* input, IRZChannel* output);

  // Raises RZNullPtr for null and RZIllegalArgument for an object of no
  // serializable kind; the bytes written before such a failure reach the
  // output channel. A string or byte data longer than kMaxLength anywhere in
  // the value raises RZIllegalArgument before any byte of the value reaches
  // the channel. The bytes of a value written reach the channel before it
  // returns.
  IRZSerializer* Serialize(const IRZType* value) override;
  // Raises RZEndOfFile when the input ends inside the item, RZIllegalArgument
  // for a negative count, an oversized length or too deep a nesting, and
  // RZException for an unknown type id; the input is left where the failing
  // read stopped.
  IRZType* Deserialize() override;
  void Flush() override;

  // Borrowed; null, the default, reads without a budget and at no cost.
  // What the budget raises leaves Deserialize as any failure of a read.
  void SetItemBudget(IRZItemBudget* budget) { itemBudget_ = budget; }

 private:
  Serializer(IRZChannel* input, IRZChannel* output);
  ~Serializer() override;

  // The operations for each kind of value: writing it, and checking the
  // lengths inside it.
  class Writing;
  class Checking;

  // Hands value to the operation of kinds for its kind.
  template <class Kinds>
  static void Dispatch(const IRZType* value, Kinds& kinds);
  void SerializeItem(const IRZType* value);
  // Room for size bytes at the end of the stage, at most kStageSize; the
  // caller counts what it fills into staged_.
  std::uint8_t* Reserve(std::size_t size) {
    if (size > stageCapacity_ - staged_) NextStage();
    return stage_ + staged_;
  }
  // A fresh stage: a held one while the value is unchecked and may still
  // be held, else the same stage emptied onto the channel.
  void NextStage();
  // Hands the held stages and the stage to the output channel, in order.
  void WriteStaged();
  // WriteStaged with held stages.
  void WriteHeld();
  // Frees the held stages and empties the stage, which is ownStage_ again.
  void DropStages();
  // Before the first byte of the value being written leaves the stage: the
  // lengths of all its strings and byte data, which only that far could
  // still be refused without a trace on the channel.
  void CheckBeforeChannel();
  // Raises for a string or byte data too long for the wire anywhere in
  // value.
  void CheckLengths(const IRZType* value);
  // For a length CheckLength refuses: marks the value being written refused
  // and raises.
  void RefuseTooLong(const char* item, std::uint64_t length);
  // The bytes of the whole string in UTF-8.
  std::int64_t UTF8Length(const data::IRZString* string);
  // Stages bytes that fit; larger ones go to the channel after the stage.
  void WritePayload(const void* bytes, std::size_t size);
  void WritePadding(std::size_t length);
  void WriteWord(std::uint32_t id);
  void WriteWord(std::uint32_t id, std::uint32_t word);
  void WriteLong(std::uint32_t id, std::uint64_t word);
  void WriteNumber(const data::IRZNumber* number);
  // units: the string's own UTF-16 when it is at hand, converted directly
  // rather than through the string's virtual calls.
  void WriteString(const data::IRZString* string, const UniChar* units = nullptr);
  // A string whose UTF-8 could outgrow the stage.
  void WriteLargeString(const data::IRZString* string);
  void WriteASCII(const char* text, std::int32_t length);
  // Where a string item's payload of at most most bytes goes in the stage;
  // null when the item could outgrow the stage.
  std::uint8_t* StringRoom(std::int64_t most);
  // Completes the string item at the end of the stage, whose payload of
  // length bytes is in place.
  void StageString(std::int64_t length);
  void WriteData(const data::IRZData* data);
  void WriteList(const data::IRZList* list);
  void WriteMap(const data::IRZMap* map);
  void WriteTable(const impl::HashMap& table);

  // Lends the buffered bytes of the input to one Deserialize, and hands back
  // what it read of them when it ends, however it ends.
  class BufferLoan;

  // Each returns an owned count. depth counts the lists and maps around the
  // item being read.
  IRZType* InternalDeserialize(int depth);
  IRZType* ReadString();
  IRZType* ReadData();
  IRZType* ReadList(int depth);
  IRZType* ReadMap(int depth);
  // One key and its value, into map.
  void ReadEntry(data::MutableMap* map, int depth);
  std::uint32_t ReadWord() {
    std::uint8_t word[4];
    return LoadBigEndian32(Next(sizeof word, word));
  }
  std::uint64_t ReadLong() {
    std::uint8_t word[8];
    return LoadBigEndian64(Next(sizeof word, word));
  }
  // A list or map count, never negative.
  std::int32_t ReadCount();
  void Charge(std::int64_t items) {
    if (itemBudget_ != nullptr) itemBudget_->Charge(items);
  }
  // A string or data length whose padded size fits a signed 32-bit count.
  std::uint32_t ReadLength();
  // The next size bytes of the input in place, taken, when all of them are
  // in the loaned buffer; else null, nothing taken.
  const std::uint8_t* InPlace(std::size_t size) {
    if (next_ == nullptr || static_cast<std::size_t>(loanEnd_ - next_) < size) return nullptr;
    const std::uint8_t* bytes = next_;
    next_ += size;
    return bytes;
  }
  // The next size bytes: in place when they are there, else read into
  // scratch, which holds size bytes.
  const std::uint8_t* Next(std::size_t size, std::uint8_t* scratch) {
    if (const std::uint8_t* bytes = InPlace(size)) return bytes;
    if (buffered_ != nullptr) return ReadAroundLoan(size, scratch);
    ReadFully(input_, scratch, static_cast<std::int64_t>(size));
    return scratch;
  }
  // Reads size bytes through the buffered reader into scratch, outside the
  // loan.
  const std::uint8_t* ReadAroundLoan(std::size_t size, std::uint8_t* scratch);
  // io::ReadPayloadBlock from the input channel.
  void* ReadPayloadBlock(std::size_t size, const PayloadLayout& layout);
  // Around a read through the input channel: what was taken in place goes
  // back to the reader first, and the loan is renewed after.
  void ReturnLoan();
  void RenewLoan();

  IRZChannel* const input_;
  // input_ when it is a buffered reader, else null.
  IRZBufferedReader* const buffered_;
  // While Deserialize runs: the loaned buffered bytes of buffered_, from
  // loanStart_ to loanEnd_, of which the bytes before next_ are taken. All
  // null while nothing is loaned.
  const std::uint8_t* loanStart_;
  const std::uint8_t* next_;
  const std::uint8_t* loanEnd_;
  IRZItemBudget* itemBudget_;  // borrowed, may be null
  IRZChannel* const output_;
  data::UTF8* const encoding_;
  // The value being written while its lengths are unchecked and all of it
  // is still in the stage; borrowed from the caller of Serialize.
  const IRZType* unchecked_;
  // Whether the value being written was refused for a length.
  bool refused_;
  // The stage being filled, ownStage_ or a held stage (owned, from
  // base::TryAllocateMemory); its size; the bytes filled.
  std::uint8_t* stage_;
  std::size_t stageCapacity_;
  std::size_t staged_;
  // Full stages of the value being written, in order, not yet on the
  // channel: ownStage_ first, then owned blocks of kHeldStageSize.
  struct HeldStage {
    std::uint8_t* bytes;
    std::size_t size;
  };
  HeldStage held_[kHeldStages];
  int heldCount_;
  std::uint8_t ownStage_[kStageSize];
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_SERIALIZER_H_
