/*
 * Collects text as UTF-8 in one contiguous buffer. Every append first learns its byte count, has
 * Extend make room and advance the length, and then fills the returned gap. Text in other
 * encodings is decoded to UTF-16 and takes the AppendChars path.
 */
#include "foundation/data/utf8_builder.h"

#include <cstring>

#include "foundation/base/raise.h"
#include "foundation/base/rz_memory.h"
#include "foundation/data/ascii_encoding.h"
#include "foundation/data/checks.h"
#include "foundation/data/string.h"
#include "foundation/data/utf16_builder.h"
#include "foundation/data/utf8_encoding.h"

namespace rzfoundation {
namespace data {

namespace {

// Heap blocks are whole multiples of this.
constexpr std::int64_t kBlockBytes = 512;

}  // namespace

// With capacity 0, the first append that is not empty moves to the heap.
UTF8Builder::UTF8Builder() : UTF8Builder(&terminator_, 0) {}

UTF8Builder::UTF8Builder(char* inlineBuffer, std::uint16_t inlineCapacity)
    : buffer_(inlineBuffer),
      length_(0),
      capacity_(inlineCapacity),
      inlineBuffer_(inlineBuffer),
      terminator_(0) {}

UTF8Builder::~UTF8Builder() {
  // The inline buffer is part of the object and must not reach FreeMemory.
  if (!IsInline()) base::FreeMemory(buffer_);
}

void UTF8Builder::AppendChars(const UniChar* units, std::int64_t count) {
  CheckBuffer(units, count);
  UTF8* utf8 = UTF8::Instance();
  // Sizes the encoding first so that Extend makes exactly the room Encode fills; the single unit
  // U+20AC needs 3 bytes.
  const std::int64_t bytes = utf8->EncodedLength(units, count, 0);
  auto* room = reinterpret_cast<std::uint8_t*>(Extend(bytes));
  std::int64_t written;
  utf8->Encode(units, count, 0, room, bytes, &written);
}

void UTF8Builder::AppendString(const IRZString* string, RZRange range) {
  CheckNotNull(string);
  std::int64_t bytes;
  // This call passes no destination and only measures; the second one writes.
  string->GetBytes(range, UTF8::Instance(), 0, nullptr, 0, &bytes);
  auto* room = reinterpret_cast<std::uint8_t*>(Extend(bytes));
  std::int64_t written;
  string->GetBytes(range, UTF8::Instance(), 0, room, bytes, &written);
}

void UTF8Builder::AppendBytes(const void* bytes, std::int64_t count, IRZEncoding* encoding) {
  CheckNotNull(encoding);
  if (encoding == ASCII::Instance() || encoding == UTF8::Instance()) {
    AppendASCII(static_cast<const char*>(bytes), count);
    return;
  }
  UTF16BuilderT<255> decoded;
  decoded.AppendBytes(bytes, count, encoding);
  AppendChars(decoded.GetBuffer(), decoded.GetLength());
}

void UTF8Builder::AppendASCII(const char* text, std::int64_t count) {
  CheckBuffer(text, count);
  char* room = Extend(count);
  if (count > 0) std::memcpy(room, text, count);
}

char* UTF8Builder::Extend(std::int64_t count) {
  if (capacity_ - length_ < count) {
    // Rounds up to whole blocks with at least one byte to spare for the NUL: a total of 511 gives
    // 512 bytes, a total of 512 gives 1024.
    const std::int64_t size = (length_ + count + kBlockBytes) / kBlockBytes * kBlockBytes;
    // The capacity, which leaves out the NUL byte, has to fit in 32 bits.
    if (size - 1 > INT32_MAX) base::RaiseOutOfMemory();
    char* block;
    if (IsInline()) {
      block = static_cast<char*>(base::AllocateMemory(size));
      // Inline bytes cannot be reallocated, so the text is copied into the first heap block.
      std::memcpy(block, buffer_, length_);
    } else {
      block = static_cast<char*>(base::ReallocateMemory(buffer_, size));
    }
    buffer_ = block;
    capacity_ = static_cast<std::int32_t>(size - 1);
  }
  length_ = static_cast<std::int32_t>(length_ + count);
  // The old end of the text; the pointer holds only until a later Extend moves the buffer.
  return buffer_ + length_ - count;
}

}  // namespace data
}  // namespace rzfoundation
