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
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_array_list.h"
#include "foundation/data/mutable_hashed_map.h"
#include "foundation/data/nil.h"
#include "foundation/data/number.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_string.h"
#include "foundation/data/utf8_encoding.h"
#include "foundation/io/big_endian.h"
#include "foundation/io/channel.h"
#include "foundation/io/payload_block.h"
#include "foundation/io/read_fully.h"
#include "foundation/util/date.h"

namespace rzfoundation {
namespace io {

namespace {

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

constexpr std::size_t kStringHeaderSize = 8;

// Up to this count a map's table is made at the announced size before its
// entries arrive, as is a list's capacity hint.
constexpr std::int32_t kPresizedCount = 1024;

constexpr std::uint8_t kSubstitute = '?';

std::size_t RoundUp(std::size_t size, std::size_t multiple) {
  return (size + multiple - 1) / multiple * multiple;
}

std::size_t Padded(std::size_t length) { return RoundUp(length, 4); }

std::size_t StringBlockSize(std::size_t capacity) { return RoundUp(capacity, kStringBufferSize); }

std::uint8_t* StringBytesOf(void* block) { return static_cast<std::uint8_t*>(block); }

constexpr PayloadLayout kStringLayout{StringBlockSize, StringBytesOf};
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

int Nested(int depth) {
  if (depth == Serializer::kMaxNesting) {
    base::RaiseIllegalArgument("lists and maps nested deeper than %d", Serializer::kMaxNesting);
  }
  return depth + 1;
}

// Takes over the count of item.
void Append(data::IRZMutableList* list, IRZType* item) {
  RZRef<IRZType> owned(item);
  list->AddAll(1, &item);
}

}  // namespace

Serializer* Serializer::Create(IRZChannel* input, IRZChannel* output) {
  data::CheckNotNull(input);
  data::CheckNotNull(output);
  return AutoRelease(new Serializer(input, output));
}

Serializer::Serializer(IRZChannel* input, IRZChannel* output)
    : input_(Retain(input)),
      output_(Retain(output)),
      encoding_(data::UTF8::Instance()),
      unchecked_(nullptr),
      refused_(false),
      staged_(0) {}

Serializer::~Serializer() {
  Release(output_);
  Release(input_);
}

void Serializer::Flush() { output_->Flush(); }

void Serializer::CheckLength(const char* item, std::uint64_t length) {
  if (length <= static_cast<std::uint64_t>(kMaxLength)) return;
  // The formatter takes 32 bits of an integer; the length may need 64.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(length));
  base::RaiseIllegalArgument("%s of %s bytes is longer than the %d bytes an item may hold", item,
                             digits, static_cast<int>(kMaxLength));
}

IRZSerializer* Serializer::Serialize(const IRZType* value) {
  unchecked_ = value;
  refused_ = false;
  try {
    SerializeItem(value);
  } catch (...) {
    unchecked_ = nullptr;
    // A refused value is dropped whole: none of it has left the stage.
    if (refused_) {
      staged_ = 0;
    } else {
      WriteStaged();
    }
    throw;
  }
  // Every item was checked as it was written.
  unchecked_ = nullptr;
  WriteStaged();
  return this;
}

void Serializer::SerializeItem(const IRZType* value) {
  data::CheckNotNull(value);
  // The classes the foundation itself makes are told by their exact type: a
  // walk of the class hierarchy per cast costs more than writing most
  // items. Each is of exactly one serializable kind, the one the ordered
  // casts below would find.
  if (data::IsExactly<data::UTF16String>(value)) {
    const auto* string = static_cast<const data::UTF16String*>(value);
    WriteString(string, string->PeekUTF16());
  } else if (data::IsExactly<data::RZLiteral>(value)) {
    const auto* literal = static_cast<const data::RZLiteral*>(value);
    WriteASCII(literal->GetUTF8(), literal->GetLength());
  } else if (data::IsExactly<data::Int>(value)) {
    WriteNumber(static_cast<const data::Int*>(value));
  } else if (data::IsExactly<data::MutableMap>(value)) {
    WriteTable(static_cast<const data::MutableMap*>(value)->GetTable());
  } else if (data::IsExactly<data::Map>(value)) {
    WriteTable(static_cast<const data::Map*>(value)->GetTable());
  } else if (data::IsExactly<data::MutableList>(value)) {
    WriteList(static_cast<const data::MutableList*>(value));
  } else if (data::IsExactly<data::List>(value)) {
    WriteList(static_cast<const data::List*>(value));
  } else {
    SerializeByCasts(value);
  }
}

void Serializer::SerializeByCasts(const IRZType* value) {
  if (auto* string = dynamic_cast<const data::IRZString*>(value)) {
    WriteString(string);
  } else if (auto* bytes = dynamic_cast<const data::IRZData*>(value)) {
    WriteData(bytes);
  } else if (auto* number = dynamic_cast<const data::IRZNumber*>(value)) {
    WriteNumber(number);
  } else if (auto* boolean = dynamic_cast<const data::IRZBool*>(value)) {
    WriteWord(kBoolId, boolean->BoolValue() ? 1 : 0);
  } else if (auto* date = dynamic_cast<const util::IRZDate*>(value)) {
    WriteLong(kDateId, static_cast<std::uint64_t>(date->GetMillis()));
  } else if (auto* list = dynamic_cast<const data::IRZList*>(value)) {
    WriteList(list);
  } else if (auto* map = dynamic_cast<const data::IRZMap*>(value)) {
    WriteMap(map);
  } else if (dynamic_cast<const data::IRZNull*>(value) != nullptr) {
    WriteWord(kNullId);
  } else {
    base::RaiseIllegalArgument("RZSerialize unknown Type: %@", value);
  }
}

std::uint8_t* Serializer::Reserve(std::size_t size) {
  if (size > kStageSize - staged_) WriteStaged();
  return stage_ + staged_;
}

void Serializer::WriteStaged() {
  if (staged_ == 0) return;
  CheckBeforeChannel();
  const auto size = static_cast<std::int64_t>(staged_);
  staged_ = 0;
  output_->Write(stage_, size);
}

void Serializer::WritePayload(const void* bytes, std::size_t size) {
  if (size <= kStageSize - staged_) {
    if (size > 0) std::memcpy(stage_ + staged_, bytes, size);
    staged_ += size;
    return;
  }
  WriteStaged();
  CheckBeforeChannel();
  output_->Write(bytes, static_cast<std::int64_t>(size));
}

void Serializer::CheckBeforeChannel() {
  if (unchecked_ == nullptr) return;
  const IRZType* value = unchecked_;
  unchecked_ = nullptr;
  CheckLengths(value);
}

void Serializer::CheckLengths(const IRZType* value) {
  // The kinds in the writer's order, so that each object is checked as what
  // it is written as; unknown kinds are the writer's to refuse.
  if (data::IsExactly<data::Int>(value)) return;
  if (auto* string = dynamic_cast<const data::IRZString*>(value)) {
    if (encoding_->MaxBytes(string->GetLength()) > kMaxLength) {
      RefuseTooLong("string", static_cast<std::uint64_t>(UTF8Length(string)));
    }
  } else if (auto* bytes = dynamic_cast<const data::IRZData*>(value)) {
    RefuseTooLong("byte data", bytes->GetLength());
  } else if (dynamic_cast<const data::IRZNumber*>(value) != nullptr ||
             dynamic_cast<const data::IRZBool*>(value) != nullptr ||
             dynamic_cast<const util::IRZDate*>(value) != nullptr) {
    return;
  } else if (auto* list = dynamic_cast<const data::IRZList*>(value)) {
    const std::int32_t count = list->GetCount();
    for (std::int32_t i = 0; i < count; ++i) CheckLengths(list->ItemAt(i));
  } else if (auto* map = dynamic_cast<const data::IRZMap*>(value)) {
    for (data::IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
      const data::RZMapEntry entry = entries->Next();
      CheckLengths(entry.key);
      CheckLengths(entry.value);
    }
  }
}

void Serializer::RefuseTooLong(const char* item, std::uint64_t length) {
  if (length <= static_cast<std::uint64_t>(kMaxLength)) return;
  refused_ = true;
  CheckLength(item, length);
}

std::int64_t Serializer::UTF8Length(const data::IRZString* string) {
  std::int64_t needed = 0;
  string->GetBytes(data::RZRange{0, string->GetLength()}, encoding_, kSubstitute, nullptr, 0,
                   &needed);
  return needed;
}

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
  WriteWord(kStringId, static_cast<std::uint32_t>(length));
  WritePayload(text, size);
  WritePadding(size);
}

std::uint8_t* Serializer::StringRoom(std::int64_t most) {
  if (most > static_cast<std::int64_t>(kStageSize - kStringHeaderSize)) return nullptr;
  return Reserve(kStringHeaderSize + Padded(static_cast<std::size_t>(most))) + kStringHeaderSize;
}

void Serializer::StageString(std::int64_t length) {
  std::uint8_t* item = stage_ + staged_;
  const auto size = static_cast<std::size_t>(length);
  StoreBigEndian32(item, kStringId);
  StoreBigEndian32(item + 4, static_cast<std::uint32_t>(length));
  const std::size_t padded = Padded(size);
  std::memset(item + kStringHeaderSize + size, 0, padded - size);
  staged_ += kStringHeaderSize + padded;
}

void Serializer::WriteData(const data::IRZData* bytes) {
  RefuseTooLong("byte data", bytes->GetLength());
  const auto length = static_cast<std::uint32_t>(bytes->GetLength());
  WriteWord(kDataId, length);
  WritePayload(bytes->GetData(), length);
  WritePadding(length);
}

void Serializer::WriteList(const data::IRZList* list) {
  const std::int32_t count = list->GetCount();
  WriteWord(kListId, static_cast<std::uint32_t>(count));
  for (std::int32_t i = 0; i < count; ++i) SerializeItem(list->ItemAt(i));
}

void Serializer::WriteMap(const data::IRZMap* map) {
  WriteWord(kMapId, static_cast<std::uint32_t>(map->GetCount()));
  for (data::IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
    const data::RZMapEntry entry = entries->Next();
    SerializeItem(entry.key);
    SerializeItem(entry.value);
  }
}

void Serializer::WriteTable(const impl::HashMap& table) {
  WriteWord(kMapId, static_cast<std::uint32_t>(table.GetCount()));
  // The entries in the order of the map's own iterator.
  table.AnyNode([this](const auto& node) {
    SerializeItem(node.key);
    SerializeItem(node.value);
    return false;
  });
}

IRZType* Serializer::Deserialize() { return AutoRelease(InternalDeserialize(0)); }

IRZType* Serializer::InternalDeserialize(int depth) {
  const std::uint32_t id = ReadWord();
  switch (id) {
    case kNullId:
      return data::Nil::Instance();
    case kIntId:
      return data::Int::Create(static_cast<std::int32_t>(ReadWord()));
    case kBoolId:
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
    case kDateId:
      return util::Date::Create(static_cast<double>(static_cast<std::int64_t>(ReadLong())) /
                                1000.0);
    default:
      base::RaiseException("%s: Unknown type id: %d",
                           "rzfoundation::io::Serializer::InternalDeserialize",
                           static_cast<std::int32_t>(id));
  }
}

IRZType* Serializer::ReadString() {
  const std::uint32_t length = ReadLength();
  const std::size_t padded = Padded(length);
  if (padded <= kStringBufferSize) {
    std::uint8_t buffer[kStringBufferSize];
    ReadFully(input_, buffer, static_cast<std::int64_t>(padded));
    return data::CreateStringWithBytes(buffer, length, encoding_);
  }
  ScratchBlock block(ReadPayloadBlock(input_, padded, kStringLayout));
  return data::CreateStringWithBytes(block.Get(), length, encoding_);
}

IRZType* Serializer::ReadData() {
  const std::uint32_t length = ReadLength();
  const std::size_t padded = Padded(length);
  return data::Data::Adopt(ReadPayloadBlock(input_, padded, kDataLayout), padded, length);
}

IRZType* Serializer::ReadList(int depth) {
  const std::int32_t count = ReadCount();
  RZRef<data::IRZMutableList> list(data::CreateMutableList(std::min(count, kPresizedCount)));
  for (std::int32_t i = 0; i < count; ++i) Append(list.Get(), InternalDeserialize(depth));
  return list.Detach();
}

IRZType* Serializer::ReadMap(int depth) {
  const std::int32_t count = ReadCount();
  if (count <= kPresizedCount) {
    RZRef<data::IRZMutableMap> map(data::CreateMutableMap(count));
    for (std::int32_t i = 0; i < count; ++i) {
      RZRef<IRZType> key(InternalDeserialize(depth));
      RZRef<IRZType> value(InternalDeserialize(depth));
      map->PutIfAbsent(key.Get(), value.Get());
    }
    return map.Detach();
  }
  // A table made at a size that has merely been announced could be huge.
  // The entries wait in lists until all of them are there; the table made
  // then has the size and the chain order of one made before the entries.
  RZRef<data::IRZMutableList> keys(data::CreateMutableList(kPresizedCount));
  RZRef<data::IRZMutableList> values(data::CreateMutableList(kPresizedCount));
  for (std::int32_t i = 0; i < count; ++i) {
    Append(keys.Get(), InternalDeserialize(depth));
    Append(values.Get(), InternalDeserialize(depth));
  }
  RZRef<data::IRZMutableMap> map(data::CreateMutableMap(count));
  for (std::int32_t i = 0; i < count; ++i) map->PutIfAbsent(keys->ItemAt(i), values->ItemAt(i));
  return map.Detach();
}

std::uint32_t Serializer::ReadWord() {
  std::uint8_t word[4];
  ReadFully(input_, word, sizeof word);
  return LoadBigEndian32(word);
}

std::uint64_t Serializer::ReadLong() {
  std::uint8_t word[8];
  ReadFully(input_, word, sizeof word);
  return LoadBigEndian64(word);
}

std::int32_t Serializer::ReadCount() {
  const auto count = static_cast<std::int32_t>(ReadWord());
  if (count < 0) base::RaiseSizeCheckFailure();
  return count;
}

std::uint32_t Serializer::ReadLength() {
  const std::uint32_t length = ReadWord();
  // Its padded size would come out negative as a signed count.
  if (length > static_cast<std::uint32_t>(kMaxLength)) base::RaiseIllegalArgument("length < 0");
  return length;
}

}  // namespace io
}  // namespace rzfoundation
