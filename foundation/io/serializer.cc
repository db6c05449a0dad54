/*
 * Writes values to a channel as big-endian items, each led by a type id, and reads them back.
 * Written items gather in stages that are held back, so that a value with an overlong item can be
 * refused before the channel has seen a byte of it. When a value outgrows the stages, one walk
 * checks its lengths ahead of the first write, and later stages go straight out. Reading takes
 * bytes in place from a buffered input where it can, and gives that loan back around each direct
 * read. Dispatch sorts values into kinds for both the writer and the checking walk.
 */
#include "foundation/io/serializer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/data/bool_value.h"
#include "foundation/data/byte_data.h"
#include "foundation/data/checks.h"
#include "foundation/data/data.h"
#include "foundation/data/double_value.h"
#include "foundation/data/exact_type.h"
#include "foundation/data/hash_map.h"
#include "foundation/data/hashed_map.h"
#include "foundation/data/inline_list.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_array_list.h"
#include "foundation/data/mutable_hashed_map.h"
#include "foundation/data/nil.h"
#include "foundation/data/number.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_string.h"
#include "foundation/data/utf8_encoding.h"
#include "foundation/io/big_endian.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/channel.h"
#include "foundation/io/payload_block.h"
#include "foundation/io/read_fully.h"
#include "foundation/util/date.h"

namespace rzfoundation {
namespace io {

namespace {

// The first word of each item on the wire, so the numbers are shared with the peer and must stay
// as they are. Null has no more than this word; int and bool add one word, double, long and date
// two. Strings and byte data add a byte length and padded bytes, lists and maps a count and then
// their items.
enum TypeId : std::uint32_t {
  kNullId = 0,
  kIntId = 1,
  kBoolId = 2,
  kDoubleId = 3,
  kStringId = 4,
  kDataId = 5,
  kListId = 6,
  kMapId = 7,
  kLongId = 8,
  kDateId = 9,
};

// Strings up to this many UTF-8 bytes, padding included, are read without a
// heap buffer; longer ones take heap buffers in multiples of it.
constexpr std::size_t kStringBufferSize = 512;

// The type id and the byte length, four bytes each.
constexpr std::size_t kStringHeaderSize = 8;

// Up to this count a map's table is made at the announced size before its
// entries arrive.
constexpr std::int32_t kPresizedCount = 1024;

// Takes the place of what UTF-8 cannot encode, such as half a surrogate pair. The measuring and
// the encoding pass must use the same one, or their lengths would differ.
constexpr std::uint8_t kSubstitute = '?';

// Integer division drops the remainder: 5 with a multiple of 4 gives 8 / 4 * 4 = 8, while 8 gives
// 11 / 4 * 4 = 8 and 0 stays 0. The sum must not overflow, so lengths are checked against
// kMaxLength before they get here.
std::size_t RoundUp(std::size_t size, std::size_t multiple) {
  return (size + multiple - 1) / multiple * multiple;
}

std::size_t Padded(std::size_t length) { return RoundUp(length, 4); }

// A padded length of 516 takes a block of 1024 bytes, one of 1024 the same.
std::size_t StringBlockSize(std::size_t capacity) { return RoundUp(capacity, kStringBufferSize); }

std::uint8_t* StringBytesOf(void* block) { return static_cast<std::uint8_t*>(block); }

constexpr PayloadLayout kStringLayout{StringBlockSize, StringBytesOf};
// Uses the block layout of data::Data itself, so that ReadData can hand its block over without
// copying the payload.
constexpr PayloadLayout kDataLayout{data::Data::BlockSize, data::Data::BytesOf};

// Frees a scratch block from base::AllocateMemory when it goes out of scope.
class ScratchBlock {
 public:
  explicit ScratchBlock(void* block) : block_(block) {}
  ~ScratchBlock() { base::FreeMemory(block_); }
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  std::uint8_t* Get() const { return static_cast<std::uint8_t*>(block_); }

 private:
  void* const block_;
};

// Gives the depth for the items inside a list or map. The outermost container turns 0 into 1, and
// one that would go past kMaxNesting raises before its count is read. This bounds the recursion,
// whose depth the peer would otherwise decide.
int Nested(int depth) {
  if (depth == Serializer::kMaxNesting) {
    base::RaiseIllegalArgument("lists and maps nested deeper than %d", Serializer::kMaxNesting);
  }
  return depth + 1;
}

// Visits the items of list from index 0 upward.
template <class Visit>
void EachItem(const data::IRZList* list, Visit visit) {
  const std::int32_t count = list->GetCount();
  for (std::int32_t i = 0; i < count; ++i) visit(list->ItemAt(i));
}

// Visits the key and then the value of each entry, in the map's iteration
// order.
template <class Visit>
void EachEntry(const data::IRZMap* map, Visit visit) {
  for (data::IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
    const data::RZMapEntry entry = entries->Next();
    visit(entry.key);
    visit(entry.value);
  }
}

// As above, in the order of the map's own iterator.
template <class Visit>
void EachEntry(const impl::HashMap& table, Visit visit) {
  table.AnyNode([&visit](const auto& node) {
    visit(node.key);
    visit(node.value);
    // False asks for the next node; true would end the walk early.
    return false;
  });
}

}  // namespace

Serializer* Serializer::Create(IRZChannel* input, IRZChannel* output) {
  data::CheckNotNull(input);
  data::CheckNotNull(output);
  return AutoRelease(new Serializer(input, output));
}

// buffered_ is input_ seen through another interface, so the one count taken on input_ covers
// both. It stays null for a channel without that interface; no loan starts then, and the bytes
// come from ReadFully or the payload block reader.
Serializer::Serializer(IRZChannel* input, IRZChannel* output)
    : input_(Retain(input)),
      buffered_(dynamic_cast<IRZBufferedReader*>(input)),
      loanStart_(nullptr),
      next_(nullptr),
      loanEnd_(nullptr),
      itemBudget_(nullptr),
      output_(Retain(output)),
      encoding_(data::UTF8::Instance()),
      unchecked_(nullptr),
      refused_(false),
      stage_(ownStage_),
      stageCapacity_(kStageSize),
      staged_(0),
      held_{},
      heldCount_(0) {}

// No stage needs freeing here: Serialize has written or dropped them by the time it returns or
// raises.
Serializer::~Serializer() {
  Release(output_);
  Release(input_);
}

// Serialize leaves nothing staged behind, so just the channel itself may still hold bytes.
void Serializer::Flush() { output_->Flush(); }

void Serializer::CheckLength(const char* item, std::uint64_t length) {
  if (length <= static_cast<std::uint64_t>(kMaxLength)) return;
  // The formatter takes 32 bits of an integer; the length may need 64.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(length));
  base::RaiseIllegalArgument("%s of %s bytes is longer than the %d bytes an item may hold", item,
                             digits, static_cast<int>(kMaxLength));
}

// Setting unchecked_ marks the value as not yet walked, which lets NextStage hold full stages
// back. A value that fits the stages is never walked a second time, since the writers check each
// length as they go.
IRZSerializer* Serializer::Serialize(const IRZType* value) {
  unchecked_ = value;
  refused_ = false;
  try {
    SerializeItem(value);
  } catch (...) {
    // Cleared first, so that the WriteStaged below sends what is there without starting a walk
    // over the value that has just failed.
    unchecked_ = nullptr;
    // A refused value is dropped whole: none of it has left the stages.
    if (refused_) {
      DropStages();
    } else {
      // A failure other than a refused length, such as an unknown type inside a list, still sends
      // the items staged ahead of it.
      WriteStaged();
    }
    throw;
  }
  // Every item was checked as it was written.
  unchecked_ = nullptr;
  WriteStaged();
  return this;
}

// The kinds that write. Dispatch calls the same set of methods on this class and on Checking, so a
// kind added to one must be added to the other.
class Serializer::Writing {
 public:
  explicit Writing(Serializer* serializer) : serializer_(serializer) {}

  void String(const data::IRZString* string, const UniChar* units) {
    serializer_->WriteString(string, units);
  }
  void ASCII(const char* text, std::int32_t length) { serializer_->WriteASCII(text, length); }
  void Number(const data::IRZNumber* number) { serializer_->WriteNumber(number); }
  void Data(const data::IRZData* bytes) { serializer_->WriteData(bytes); }
  void Bool(const data::IRZBool* boolean) {
    serializer_->WriteWord(kBoolId, boolean->BoolValue() ? 1 : 0);
  }
  // Dates travel as signed milliseconds; the cast keeps the bits, and the reader casts them back.
  void Date(const util::IRZDate* date) {
    serializer_->WriteLong(kDateId, static_cast<std::uint64_t>(date->GetMillis()));
  }
  void Null() { serializer_->WriteWord(kNullId); }
  void List(const data::IRZList* list) { serializer_->WriteList(list); }
  void Map(const data::IRZMap* map) { serializer_->WriteMap(map); }
  void Table(const impl::HashMap& table) { serializer_->WriteTable(table); }
  [[noreturn]] void Unknown(const IRZType* value) {
    base::RaiseIllegalArgument("RZSerialize unknown Type: %@", value);
  }

 private:
  Serializer* const serializer_;  // borrowed
};

// The kinds that look at lengths and write nothing. Strings and byte data can be too long; lists
// and maps are entered to reach those inside them, and the fixed-size kinds pass.
class Serializer::Checking {
 public:
  explicit Checking(Serializer* serializer) : serializer_(serializer) {}

  void String(const data::IRZString* string, const UniChar*) {
    // Only a string this long could need more bytes than the wire allows.
    if (serializer_->encoding_->MaxBytes(string->GetLength()) > kMaxLength) {
      serializer_->RefuseTooLong("string",
                                 static_cast<std::uint64_t>(serializer_->UTF8Length(string)));
    }
  }
  // A literal's text is ASCII, one byte per character, so its length is already its size on the
  // wire.
  void ASCII(const char*, std::int32_t length) {
    serializer_->RefuseTooLong("string", static_cast<std::uint64_t>(length));
  }
  void Number(const data::IRZNumber*) {}
  void Data(const data::IRZData* bytes) {
    serializer_->RefuseTooLong("byte data", bytes->GetLength());
  }
  void Bool(const data::IRZBool*) {}
  void Date(const util::IRZDate*) {}
  void Null() {}
  void List(const data::IRZList* list) {
    EachItem(list, [this](const IRZType* item) { serializer_->CheckLengths(item); });
  }
  void Map(const data::IRZMap* map) {
    EachEntry(map, [this](const IRZType* item) { serializer_->CheckLengths(item); });
  }
  void Table(const impl::HashMap& table) {
    EachEntry(table, [this](const IRZType* item) { serializer_->CheckLengths(item); });
  }
  // What has no serializable kind is the writer's to refuse.
  void Unknown(const IRZType*) {}

 private:
  Serializer* const serializer_;  // borrowed
};

template <class Kinds>
void Serializer::Dispatch(const IRZType* value, Kinds& kinds) {
  // Holds for the outermost value and for each item inside it: a null pointer raises, and a null
  // on the wire comes from an IRZNull object.
  data::CheckNotNull(value);
  // The classes the foundation itself makes are told by their exact type: a
  // walk of the class hierarchy per cast costs more than writing most
  // items. Each is of exactly one serializable kind, the one the ordered
  // casts below would find.
  if (data::IsExactly<data::UTF16String>(value)) {
    const auto* string = static_cast<const data::UTF16String*>(value);
    // Passes the string's own UTF-16 units along, so that WriteString can encode straight from
    // them. Strings known just by their interface come with null instead and are encoded through
    // GetBytes.
    kinds.String(string, string->PeekUTF16());
  } else if (data::IsExactly<data::RZLiteral>(value)) {
    const auto* literal = static_cast<const data::RZLiteral*>(value);
    kinds.ASCII(literal->GetUTF8(), literal->GetLength());
  } else if (data::IsExactly<data::Int>(value)) {
    kinds.Number(static_cast<const data::Int*>(value));
  } else if (data::IsExactly<data::MutableMap>(value)) {
    kinds.Table(static_cast<const data::MutableMap*>(value)->GetTable());
  } else if (data::IsExactly<data::Map>(value)) {
    kinds.Table(static_cast<const data::Map*>(value)->GetTable());
  } else if (data::IsExactly<data::MutableList>(value)) {
    kinds.List(static_cast<const data::MutableList*>(value));
  } else if (data::IsExactly<data::List>(value)) {
    kinds.List(static_cast<const data::List*>(value));
  } else if (auto* string = dynamic_cast<const data::IRZString*>(value)) {
    // The others by checked casts in their fixed order.
    kinds.String(string, nullptr);
  } else if (auto* bytes = dynamic_cast<const data::IRZData*>(value)) {
    kinds.Data(bytes);
  } else if (auto* number = dynamic_cast<const data::IRZNumber*>(value)) {
    kinds.Number(number);
  } else if (auto* boolean = dynamic_cast<const data::IRZBool*>(value)) {
    kinds.Bool(boolean);
  } else if (auto* date = dynamic_cast<const util::IRZDate*>(value)) {
    kinds.Date(date);
  } else if (auto* list = dynamic_cast<const data::IRZList*>(value)) {
    kinds.List(list);
  } else if (auto* map = dynamic_cast<const data::IRZMap*>(value)) {
    kinds.Map(map);
  } else if (dynamic_cast<const data::IRZNull*>(value) != nullptr) {
    kinds.Null();
  } else {
    kinds.Unknown(value);
  }
}

void Serializer::SerializeItem(const IRZType* value) {
  Writing writing(this);
  Dispatch(value, writing);
}

void Serializer::CheckLengths(const IRZType* value) {
  Checking checking(this);
  Dispatch(value, checking);
}

// Makes room once the current stage is full. While the value is unchecked, the full stage is set
// aside and a new one allocated; once the value is checked, or kHeldStages are set aside already,
// the stages go to the channel and ownStage_ is used again.
void Serializer::NextStage() {
  if (unchecked_ == nullptr || heldCount_ == kHeldStages) {
    WriteStaged();
    return;
  }
  auto* stage = static_cast<std::uint8_t*>(base::TryAllocateMemory(kHeldStageSize));
  if (stage == nullptr) base::RaiseOutOfMemory();
  // The allocation comes before these changes, so running out of memory leaves the stages as they
  // were. The first stage set aside is ownStage_, which is why DropStages must tell it from the
  // allocated ones.
  held_[heldCount_++] = HeldStage{stage_, staged_};
  stage_ = stage;
  stageCapacity_ = kHeldStageSize;
  staged_ = 0;
}

void Serializer::WriteStaged() {
  if (heldCount_ > 0) {
    WriteHeld();
    return;
  }
  if (staged_ == 0) return;
  CheckBeforeChannel();
  // With no held stage, the stage is ownStage_.
  const auto size = static_cast<std::int64_t>(staged_);
  // Emptied before the write: if the write raises, the handler in Serialize calls WriteStaged
  // again and must not send the same bytes twice.
  staged_ = 0;
  output_->Write(stage_, size);
}

void Serializer::WriteHeld() {
  // Stands before Drop is made, so a refusal leaves the stages to the handler in Serialize, which
  // drops them. Once the writes begin, Drop frees the stages however they end.
  CheckBeforeChannel();
  // Whatever a failing write leaves unwritten is dropped.
  class Drop {
   public:
    explicit Drop(Serializer* serializer) : serializer_(serializer) {}
    ~Drop() { serializer_->DropStages(); }
    Drop(const Drop&) = delete;
    Drop& operator=(const Drop&) = delete;

   private:
    Serializer* const serializer_;  // borrowed
  } drop(this);
  // Oldest stage first, then the one still being filled, which keeps the items in wire order.
  for (int i = 0; i < heldCount_; ++i) {
    output_->Write(held_[i].bytes, static_cast<std::int64_t>(held_[i].size));
  }
  if (staged_ > 0) output_->Write(stage_, static_cast<std::int64_t>(staged_));
}

void Serializer::DropStages() {
  for (int i = 0; i < heldCount_; ++i) {
    if (held_[i].bytes != ownStage_) base::FreeMemory(held_[i].bytes);
  }
  if (stage_ != ownStage_) base::FreeMemory(stage_);
  heldCount_ = 0;
  stage_ = ownStage_;
  stageCapacity_ = kStageSize;
  staged_ = 0;
}

// Copies the bytes into the stage if they fit in its free room. Larger ones go to the channel
// straight from the caller's memory, after the staged bytes, which hold the header that belongs in
// front of them.
void Serializer::WritePayload(const void* bytes, std::size_t size) {
  if (size <= stageCapacity_ - staged_) {
    if (size > 0) std::memcpy(stage_ + staged_, bytes, size);
    staged_ += size;
    return;
  }
  WriteStaged();
  // WriteStaged returns without a check when nothing is staged, so the value may still be
  // unchecked here. After a check this does nothing.
  CheckBeforeChannel();
  output_->Write(bytes, static_cast<std::int64_t>(size));
}

// Walks the value once, ahead of its first byte on the channel. With unchecked_ cleared, later
// calls return at once and NextStage stops holding stages back.
void Serializer::CheckBeforeChannel() {
  if (unchecked_ == nullptr) return;
  const IRZType* value = unchecked_;
  unchecked_ = nullptr;
  CheckLengths(value);
}

void Serializer::RefuseTooLong(const char* item, std::uint64_t length) {
  if (length <= static_cast<std::uint64_t>(kMaxLength)) return;
  // Set before the raise, since it tells the handler in Serialize to drop the stages instead of
  // sending them. The test above is the one CheckLength makes, so the call below raises.
  refused_ = true;
  CheckLength(item, length);
}

// Encodes into no buffer at all, which just counts the bytes the real encoding will need.
std::int64_t Serializer::UTF8Length(const data::IRZString* string) {
  std::int64_t needed = 0;
  string->GetBytes(data::RZRange{0, string->GetLength()}, encoding_, kSubstitute, nullptr, 0,
                   &needed);
  return needed;
}

// A length of 5 pads to 8 and adds three zero bytes; a length of 8 adds none.
void Serializer::WritePadding(std::size_t length) {
  const std::size_t pad = Padded(length) - length;
  std::memset(Reserve(pad), 0, pad);
  staged_ += pad;
}

void Serializer::WriteWord(std::uint32_t id) {
  StoreBigEndian32(Reserve(4), id);
  staged_ += 4;
}

void Serializer::WriteWord(std::uint32_t id, std::uint32_t word) {
  std::uint8_t* item = Reserve(8);
  StoreBigEndian32(item, id);
  StoreBigEndian32(item + 4, word);
  staged_ += 8;
}

void Serializer::WriteLong(std::uint32_t id, std::uint64_t word) {
  std::uint8_t* item = Reserve(12);
  StoreBigEndian32(item, id);
  StoreBigEndian64(item + 4, word);
  staged_ += 12;
}

void Serializer::WriteNumber(const data::IRZNumber* number) {
  // Asked first, so that a real number keeps its double form. Of the whole numbers, those that are
  // not long take the shorter item with one word.
  if (number->IsReal()) {
    const double value = number->DoubleValue();
    std::uint64_t bits = 0;
    // Both zeros travel as eight zero bytes.
    if (value != 0.0) std::memcpy(&bits, &value, sizeof bits);
    WriteLong(kDoubleId, bits);
  } else if (number->IsLong()) {
    WriteLong(kLongId, static_cast<std::uint64_t>(number->LongValue()));
  } else {
    WriteWord(kIntId, static_cast<std::uint32_t>(number->IntValue()));
  }
}

// Encodes directly into the stage. The room is reserved for the most bytes the string could need,
// but staged_ moves on by what the encoding really took, so the surplus stays free for the next
// item.
void Serializer::WriteString(const data::IRZString* string, const UniChar* units) {
  const std::int32_t count = string->GetLength();
  const std::int64_t most = encoding_->MaxBytes(count);
  std::uint8_t* payload = StringRoom(most);
  if (payload == nullptr) {
    WriteLargeString(string);
    return;
  }
  std::int64_t length = 0;
  if (units != nullptr) {
    encoding_->Encode(units, count, kSubstitute, payload, most, &length);
  } else {
    string->GetBytes(data::RZRange{0, count}, encoding_, kSubstitute, payload, most, &length);
  }
  StageString(length);
}

// For strings whose worst case exceeds a stage. The header with the length goes out ahead of the
// text, so the string is measured first and then encoded into a block of that size.
void Serializer::WriteLargeString(const data::IRZString* string) {
  const data::RZRange whole{0, string->GetLength()};
  const std::int64_t needed = UTF8Length(string);
  RefuseTooLong("string", static_cast<std::uint64_t>(needed));
  const auto length = static_cast<std::size_t>(needed);
  // Zero-filled, so the padding is in place.
  ScratchBlock block(base::AllocateMemory(Padded(length)));
  std::int64_t written = 0;
  string->GetBytes(whole, encoding_, kSubstitute, block.Get(), needed, &written);
  WriteWord(kStringId, static_cast<std::uint32_t>(written));
  WritePayload(block.Get(), Padded(static_cast<std::size_t>(written)));
}

void Serializer::WriteASCII(const char* text, std::int32_t length) {
  RefuseTooLong("string", static_cast<std::uint64_t>(length));
  const auto size = static_cast<std::size_t>(length);
  // Null means the text is longer than a stage holds; header, text and padding are then written
  // one after the other.
  if (std::uint8_t* payload = StringRoom(length)) {
    std::memcpy(payload, text, size);
    StageString(length);
    return;
  }
  WriteWord(kStringId, static_cast<std::uint32_t>(length));
  WritePayload(text, size);
  WritePadding(size);
}

// Gives the address of the payload, eight bytes into the reserved room, or null if the item could
// not fit an empty stage. Padding cannot push an accepted item past the end as long as kStageSize
// is a multiple of four.
std::uint8_t* Serializer::StringRoom(std::int64_t most) {
  if (most > static_cast<std::int64_t>(kStageSize - kStringHeaderSize)) return nullptr;
  return Reserve(kStringHeaderSize + Padded(static_cast<std::size_t>(most))) + kStringHeaderSize;
}

// Puts the header in front of a payload that already lies in the stage. Nothing may be staged
// between StringRoom and this call, or stage_ + staged_ would no longer be the item's start. A
// length of 5 gets three zero bytes through case 3 and its fall-throughs, and staged_ grows by 8 +
// 8 = 16.
void Serializer::StageString(std::int64_t length) {
  std::uint8_t* item = stage_ + staged_;
  const auto size = static_cast<std::size_t>(length);
  StoreBigEndian32(item, kStringId);
  StoreBigEndian32(item + 4, static_cast<std::uint32_t>(length));
  const std::size_t padded = Padded(size);
  // At most three bytes, stored one by one: of a loop the compiler makes a
  // call.
  std::uint8_t* pad = item + kStringHeaderSize + size;
  switch (padded - size) {
    case 3:
      pad[2] = 0;
      [[fallthrough]];
    case 2:
      pad[1] = 0;
      [[fallthrough]];
    case 1:
      pad[0] = 0;
      break;
    default:
      break;
  }
  staged_ += kStringHeaderSize + padded;
}

void Serializer::WriteData(const data::IRZData* bytes) {
  // Must come before the cast to 32 bits, which could turn an overlong length into a small, valid
  // one.
  RefuseTooLong("byte data", bytes->GetLength());
  const auto length = static_cast<std::uint32_t>(bytes->GetLength());
  WriteWord(kDataId, length);
  WritePayload(bytes->GetData(), length);
  WritePadding(length);
}

void Serializer::WriteList(const data::IRZList* list) {
  // The count is fixed on the wire before the items follow, so the list must not change while it
  // is written.
  WriteWord(kListId, static_cast<std::uint32_t>(list->GetCount()));
  EachItem(list, [this](const IRZType* item) { SerializeItem(item); });
}

void Serializer::WriteMap(const data::IRZMap* map) {
  WriteWord(kMapId, static_cast<std::uint32_t>(map->GetCount()));
  EachEntry(map, [this](const IRZType* item) { SerializeItem(item); });
}

void Serializer::WriteTable(const impl::HashMap& table) {
  WriteWord(kMapId, static_cast<std::uint32_t>(table.GetCount()));
  EachEntry(table, [this](const IRZType* item) { SerializeItem(item); });
}

// Borrows the reader's buffer for the span of one Deserialize. On leaving, also by an exception,
// the reader is moved past the bytes that were used, so the next read starts right after them.
class Serializer::BufferLoan {
 public:
  explicit BufferLoan(Serializer* serializer) : serializer_(serializer) {
    serializer_->RenewLoan();
  }
  ~BufferLoan() { serializer_->ReturnLoan(); }
  BufferLoan(const BufferLoan&) = delete;
  BufferLoan& operator=(const BufferLoan&) = delete;

 private:
  Serializer* const serializer_;  // borrowed
};

IRZType* Serializer::Deserialize() {
  BufferLoan loan(this);
  // The outermost value is at depth 0. InternalDeserialize hands over a count, which the
  // autorelease takes; inside lists and maps the container adopts it.
  return AutoRelease(InternalDeserialize(0));
}

IRZType* Serializer::InternalDeserialize(int depth) {
  const std::uint32_t id = ReadWord();
  switch (id) {
    case kNullId:
      return data::Nil::Instance();
    case kIntId:
      return data::Int::Create(static_cast<std::int32_t>(ReadWord()));
    case kBoolId:
      // A word other than 0 reads as true, although the writer sends just 0 and 1.
      return data::Bool::ValueOf(ReadWord() != 0);
    case kDoubleId: {
      const std::uint64_t bits = ReadLong();
      double value;
      std::memcpy(&value, &bits, sizeof value);
      // Zero of either sign comes back as the cached integer 0.
      return data::Double::Create(value);
    }
    case kStringId:
      return ReadString();
    case kDataId:
      return ReadData();
    case kListId:
      return ReadList(Nested(depth));
    case kMapId:
      return ReadMap(Nested(depth));
    case kLongId:
      return data::Int::Create(static_cast<std::int64_t>(ReadLong()));
    // The wire has milliseconds and Date::Create takes seconds: 1500 becomes 1.5. The cast to a
    // signed number comes first, so that dates before the epoch stay negative.
    case kDateId:
      return util::Date::Create(static_cast<double>(static_cast<std::int64_t>(ReadLong())) /
                                1000.0);
    // The size of an unknown item cannot be told, so there is no way to skip it and go on with the
    // next.
    default:
      base::RaiseException("%s: Unknown type id: %d",
                           "rzfoundation::io::Serializer::InternalDeserialize",
                           static_cast<std::int32_t>(id));
  }
}

IRZType* Serializer::ReadString() {
  const std::uint32_t length = ReadLength();
  const std::size_t padded = Padded(length);
  // Text that lies whole in the loan is decoded where it is. Otherwise short text goes through the
  // stack buffer and longer text through a heap block. The padding is read along each time but not
  // decoded: for a length of 5, eight bytes are taken and five used.
  if (const std::uint8_t* bytes = InPlace(padded)) {
    return data::CreateStringWithBytes(bytes, length, encoding_);
  }
  if (padded <= kStringBufferSize) {
    std::uint8_t buffer[kStringBufferSize];
    return data::CreateStringWithBytes(Next(padded, buffer), length, encoding_);
  }
  ScratchBlock block(ReadPayloadBlock(padded, kStringLayout));
  return data::CreateStringWithBytes(block.Get(), length, encoding_);
}

IRZType* Serializer::ReadData() {
  const std::uint32_t length = ReadLength();
  const std::size_t padded = Padded(length);
  void* block;
  if (const std::uint8_t* bytes = InPlace(padded)) {
    // The capacity is the padded size, because the padding is copied in with the payload; Adopt
    // gets the true length apart from it.
    block = base::AllocateMemory(data::Data::BlockSize(padded));
    if (padded > 0) std::memcpy(data::Data::BytesOf(block), bytes, padded);
  } else {
    block = ReadPayloadBlock(padded, kDataLayout);
  }
  return data::Data::Adopt(block, padded, length);
}

// Each item, key and value read goes into its list or map with the count it
// was made with.
IRZType* Serializer::ReadList(int depth) {
  const std::int32_t count = ReadCount();
  // Charged before the first item is read, so a count beyond the budget does not start the loop.
  Charge(count);
  RZRef<data::MutableList> list(new data::MutableList);
  for (std::int32_t i = 0; i < count; ++i) list->Adopt(InternalDeserialize(depth));
  return list.Detach();
}

IRZType* Serializer::ReadMap(int depth) {
  const std::int32_t count = ReadCount();
  // An entry is two items, its key and its value. Doubling in 64 bits keeps a count near the
  // 32-bit limit from overflowing.
  Charge(2 * std::int64_t{count});
  if (count <= kPresizedCount) {
    RZRef<data::MutableMap> map(new data::MutableMap(count));
    for (std::int32_t i = 0; i < count; ++i) ReadEntry(map.Get(), depth);
    return map.Detach();
  }
  // A table made at a size that has merely been announced could be huge.
  // The entries wait in lists until all of them are there; the table made
  // then has the size and the chain order of one made before the entries.
  RZRef<data::MutableList> keys(new data::MutableList);
  RZRef<data::MutableList> values(new data::MutableList);
  for (std::int32_t i = 0; i < count; ++i) {
    keys->Adopt(InternalDeserialize(depth));
    values->Adopt(InternalDeserialize(depth));
  }
  RZRef<data::MutableMap> map(new data::MutableMap(count));
  // The lists still own the keys and values, hence PutIfAbsent here where ReadEntry lets the map
  // adopt them. Both ways add the entries in wire order, so a repeated key is treated alike.
  for (std::int32_t i = 0; i < count; ++i) map->PutIfAbsent(keys->ItemAt(i), values->ItemAt(i));
  return map.Detach();
}

void Serializer::ReadEntry(data::MutableMap* map, int depth) {
  // The reference frees the key if reading the value raises. Once both are there, the map adopts
  // them together.
  RZRef<IRZType> key(InternalDeserialize(depth));
  IRZType* value = InternalDeserialize(depth);
  map->AdoptIfAbsent(key.Detach(), value);
}

std::int32_t Serializer::ReadCount() {
  const auto count = static_cast<std::int32_t>(ReadWord());
  // A word of 0xFFFFFFFF turns into -1 and is refused here, before it can size a table or end a
  // loop early.
  if (count < 0) base::RaiseSizeCheckFailure();
  return count;
}

std::uint32_t Serializer::ReadLength() {
  const std::uint32_t length = ReadWord();
  // Its padded size would come out negative as a signed count.
  if (length > static_cast<std::uint32_t>(kMaxLength)) base::RaiseIllegalArgument("length < 0");
  return length;
}

// The loan goes back first, so that the channel's read starts after the bytes already used. The
// read may refill the reader's buffer, so the old pointers are worthless and a new loan is taken.
// If the read raises, the loan is empty and BufferLoan's destructor skips nothing.
const std::uint8_t* Serializer::ReadAroundLoan(std::size_t size, std::uint8_t* scratch) {
  ReturnLoan();
  ReadFully(input_, scratch, static_cast<std::int64_t>(size));
  RenewLoan();
  return scratch;
}

void* Serializer::ReadPayloadBlock(std::size_t size, const PayloadLayout& layout) {
  // Returned and renewed for the same reasons as in ReadAroundLoan.
  ReturnLoan();
  void* block = io::ReadPayloadBlock(input_, size, layout);
  RenewLoan();
  return block;
}

void Serializer::ReturnLoan() {
  // Without a loan both pointers are null and equal, so buffered_ is not touched when it is null
  // itself. Clearing the pointers makes a second return harmless.
  if (next_ != loanStart_) buffered_->SkipBuffered(next_ - loanStart_);
  loanStart_ = nullptr;
  next_ = nullptr;
  loanEnd_ = nullptr;
}

void Serializer::RenewLoan() {
  if (buffered_ == nullptr) return;
  const std::uint8_t* bytes = buffered_->PeekBuffered();
  // With nothing buffered the pointers stay null, and the next read goes to the channel.
  if (bytes == nullptr) return;
  loanStart_ = bytes;
  next_ = bytes;
  loanEnd_ = bytes + buffered_->GetBufferedLength();
}

}  // namespace io
}  // namespace rzfoundation
