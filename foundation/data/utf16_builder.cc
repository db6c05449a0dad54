/*
 * Edits UTF-16 text in one contiguous buffer. Insertions go through OpenGap, which grows the
 * storage if needed, shifts the tail and counts the gap into the length before it is filled;
 * RemoveUnits closes the hole after a removal. A heap block keeps header units before the text and
 * one spare unit after it, which lets TakeString turn it into a string. Pointers into the buffer
 * go stale when it grows.
 */
#include "foundation/data/utf16_builder.h"

#include <cstdint>
#include <cstring>
#include <cwctype>

#include "foundation/base/raise.h"
#include "foundation/base/rz_memory.h"
#include "foundation/data/checks.h"
#include "foundation/data/encoding.h"

namespace rzfoundation {
namespace data {

namespace {

// Heap blocks, header and NUL included, are whole multiples of this.
constexpr std::int64_t kBlockUnits = 256;
constexpr std::int64_t kHeaderUnits = kUTF16StringHeaderUnits;

// The answer depends on the current C locale.
bool IsSpace(UniChar unit) { return std::iswspace(static_cast<std::wint_t>(unit)) != 0; }

}  // namespace

// Passing null makes terminator_ the buffer with capacity 0, so the first unit added moves the
// text to the heap.
UTF16Builder::UTF16Builder(std::int32_t reserve) : UTF16Builder(nullptr, 0) {
  if (reserve > 0) Reserve(reserve);
}

// The plain builder's terminator is named here, inside a constructor, as a
// member may only be once construction has begun.
UTF16Builder::UTF16Builder(UniChar* inlineBuffer, std::uint16_t inlineCapacity)
    : buffer_(inlineBuffer != nullptr ? inlineBuffer : &terminator_),
      length_(0),
      capacity_(inlineCapacity),
      inlineCapacity_(inlineCapacity),
      inlineBuffer_(buffer_),
      terminator_(0) {}

UTF16Builder::~UTF16Builder() {
  // HeapBlock steps back over the header to the address the allocator returned.
  if (!IsInline()) base::FreeMemory(HeapBlock());
}

void UTF16Builder::AppendChars(const UniChar* units, std::int64_t count) {
  InsertChars(length_, units, count);
}

void UTF16Builder::AppendString(const IRZString* string, RZRange range) {
  InsertString(length_, string, range);
}

void UTF16Builder::AppendBytes(const void* bytes, std::int64_t count, IRZEncoding* encoding) {
  CheckBuffer(bytes, count);
  CheckNotNull(encoding);
  const auto* input = static_cast<const std::uint8_t*>(bytes);
  const std::int64_t units = encoding->DecodedLength(input, count);
  const std::int32_t start = length_;
  UniChar* gap = OpenGap(units, start);
  std::int64_t written;
  const std::int64_t consumed = encoding->Decode(input, count, gap, units, &written);
  // Decoding may write fewer units than the gap holds. The length is corrected before the raise,
  // so unfilled units never count as text.
  length_ = static_cast<std::int32_t>(start + written);
  if (consumed != count) base::RaiseIllegalArgument("decode failed");
}

void UTF16Builder::AppendASCII(const char* text, std::int64_t count) {
  CheckBuffer(text, count);
  UniChar* gap = OpenGap(count, length_);
  // The cast stops sign extension where char is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (std::int64_t i = 0; i < count; ++i) gap[i] = static_cast<unsigned char>(text[i]);
}

const UniChar* UTF16Builder::GetTerminated() const {
  // Edits do not maintain the NUL, so each call writes it again.
  buffer_[length_] = 0;
  return buffer_;
}

UniChar* UTF16Builder::MakeRoom(std::int64_t count, std::int64_t index) {
  CheckInsertIndex(index, length_);
  if (count < 0) base::RaiseLengthCheckFailure(count);
  return OpenGap(count, index);
}

void UTF16Builder::Reserve(std::int32_t capacity) {
  if (capacity > capacity_) Grow(capacity);
}

// The units must lie outside this buffer, since OpenGap may move or free it before the copy.
void UTF16Builder::InsertChars(std::int64_t index, const UniChar* units, std::int64_t count) {
  CheckInsertIndex(index, length_);
  CheckBuffer(units, count);
  UniChar* gap = OpenGap(count, index);
  if (count > 0) std::memcpy(gap, units, count * sizeof(UniChar));
}

void UTF16Builder::InsertString(std::int64_t index, const IRZString* string, RZRange range) {
  CheckInsertIndex(index, length_);
  CheckNotNull(string);
  CheckRange(range, string->GetLength());
  RZRef<UTF16String> holder;
  string = Unaliased(string, &range, &holder);
  UniChar* gap = OpenGap(range.length, index);
  string->GetChars(gap, range);
}

void UTF16Builder::Delete(RZRange range) {
  CheckRange(range, length_);
  RemoveUnits(range.location, range.length);
}

void UTF16Builder::Replace(RZRange range, const IRZString* string) {
  CheckRange(range, length_);
  CheckNotNull(string);
  RZRange whole{0, string->GetLength()};
  RZRef<UTF16String> holder;
  string = Unaliased(string, &whole, &holder);
  // Replacing 5 units by 2 removes 3; replacing 5 by 7 opens a gap of 2. The copy then overwrites
  // the old units that remain.
  const std::int64_t excess = range.length - whole.length;
  if (excess > 0) RemoveUnits(range.location, excess);
  if (excess < 0) OpenGap(-excess, range.location);
  // buffer_ is read afresh here because OpenGap may have replaced it.
  string->GetChars(buffer_ + range.location, whole);
}

void UTF16Builder::Trim() {
  while (length_ > 0 && IsSpace(buffer_[length_ - 1])) --length_;
  // Trailing space is already gone, so the single move below shifts only units that stay; text of
  // nothing but spaces has length 0 by now.
  std::int32_t leading = 0;
  while (leading < length_ && IsSpace(buffer_[leading])) ++leading;
  RemoveUnits(0, leading);
}

void UTF16Builder::Clear() { length_ = 0; }

UTF16String* UTF16Builder::TakeString(std::int32_t length) {
  // The bound is the capacity, because length_ does not include units written straight through
  // GetBuffer.
  CheckInsertIndex(length, capacity_);
  UTF16String* string;
  if (IsInline()) {
    // Inline units live inside the builder and have to be copied; a heap block is instead resized
    // to header, text and NUL and changes owner.
    string = UTF16String::Create(buffer_, length);
  } else {
    void* block =
        base::ReallocateMemory(HeapBlock(), (kHeaderUnits + length + 1) * sizeof(UniChar));
    string = UTF16String::Adopt(block, length);
    // The string owns the block now; returning to the inline buffer keeps the destructor from
    // freeing it.
    buffer_ = inlineBuffer_;
    capacity_ = inlineCapacity_;
  }
  length_ = 0;
  return string;
}

UTF16String* UTF16Builder::TakeAutoreleasedString(std::int32_t length) {
  return IRZType::AutoRelease(TakeString(length));
}

// Callers must have checked that index lies within 0 to length_ and that count is not negative.
UniChar* UTF16Builder::OpenGap(std::int64_t count, std::int64_t index) {
  if (capacity_ - length_ < count) Grow(length_ + count);
  // Computed after Grow, which may have moved the buffer.
  UniChar* gap = buffer_ + index;
  if (index != length_) std::memmove(gap + count, gap, (length_ - index) * sizeof(UniChar));
  length_ = static_cast<std::int32_t>(length_ + count);
  return gap;
}

void UTF16Builder::Grow(std::int64_t capacity) {
  // Rounds header, text and NUL up to whole blocks: a total of 257 units becomes 512, and the
  // slack becomes capacity. Growth adds no further reserve, so a long text built in small steps
  // reallocates repeatedly unless Reserve is called first.
  const std::int64_t units =
      (capacity + kHeaderUnits + 1 + kBlockUnits - 1) / kBlockUnits * kBlockUnits;
  // Checked before the narrowing below, so that capacity_ always fits in 32 bits.
  if (units - kHeaderUnits - 1 > INT32_MAX) base::RaiseOutOfMemory();
  const std::size_t size = units * sizeof(UniChar);
  UniChar* block;
  if (IsInline()) {
    block = static_cast<UniChar*>(base::AllocateMemory(size));
    std::memcpy(block + kHeaderUnits, buffer_, length_ * sizeof(UniChar));
  } else {
    block = static_cast<UniChar*>(base::ReallocateMemory(HeapBlock(), size));
  }
  buffer_ = block + kHeaderUnits;
  capacity_ = static_cast<std::int32_t>(units - kHeaderUnits - 1);
}

void UTF16Builder::RemoveUnits(std::int64_t index, std::int64_t count) {
  if (count == 0) return;
  UniChar* start = buffer_ + index;
  // Source and target may overlap, hence memmove. Removing 2 units at index 1 of 10 moves the last
  // 7.
  std::memmove(start, start + count, (length_ - index - count) * sizeof(UniChar));
  length_ = static_cast<std::int32_t>(length_ - count);
}

const IRZString* UTF16Builder::Unaliased(const IRZString* source, RZRange* range,
                                         RZRef<UTF16String>* holder) const {
  // A source without UTF-16 storage gives null here and is used as it is, since buffer_ is never
  // null.
  if (source->PeekUTF16() != buffer_) return source;
  holder->Reset(
      UTF16String::Create(buffer_ + range->location, static_cast<std::int32_t>(range->length)));
  // The copy starts at the old location, so a range of {5, 3} becomes {0, 3}.
  range->location = 0;
  return holder->Get();
}

}  // namespace data
}  // namespace rzfoundation
