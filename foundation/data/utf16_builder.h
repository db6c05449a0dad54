// UTF16Builder: a growable run of UTF-16 code units. It starts in an inline
// buffer (none for the plain builder, N units for UTF16BuilderT) and moves to
// a heap block with the layout of a UTF16String when the text outgrows it, so
// that TakeString can hand the block over as a string without copying.
#ifndef FOUNDATION_DATA_UTF16_BUILDER_H_
#define FOUNDATION_DATA_UTF16_BUILDER_H_

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/data/string_appender.h"
#include "foundation/data/utf16_string.h"

namespace rzfoundation {
namespace data {

class UTF16Builder : public IRZStringAppender {
 public:
  // No inline storage; a reserve above 0 allocates the heap block at once.
  explicit UTF16Builder(std::int32_t reserve = 0);
  ~UTF16Builder() override;

  UTF16Builder(const UTF16Builder&) = delete;
  UTF16Builder& operator=(const UTF16Builder&) = delete;

  void AppendChars(const UniChar* units, std::int64_t count) override;
  using IRZStringAppender::AppendString;
  void AppendString(const IRZString* string, RZRange range) override;
  // Appends what decodes; raises RZIllegalArgument "decode failed" after it
  // when not every byte did.
  void AppendBytes(const void* bytes, std::int64_t count, IRZEncoding* encoding) override;
  // Each byte becomes the unit of the same value.
  void AppendASCII(const char* text, std::int64_t count) override;

  // Callers may write up to GetCapacity units into the buffer and hand the
  // length they wrote to TakeString.
  UniChar* GetBuffer() { return buffer_; }
  const UniChar* GetBuffer() const { return buffer_; }
  std::int32_t GetLength() const { return length_; }
  std::int32_t GetCapacity() const { return capacity_; }
  // The buffer with a NUL written after the text; one more unit always fits.
  const UniChar* GetTerminated() const;

  // Opens a gap of count units at index (0 to the length) and returns it;
  // the caller fills it.
  UniChar* MakeRoom(std::int64_t count, std::int64_t index);
  // Makes the capacity at least capacity units; the text stays.
  void Reserve(std::int32_t capacity);

  void InsertChars(std::int64_t index, const UniChar* units, std::int64_t count);
  void InsertString(std::int64_t index, const IRZString* string, RZRange range);
  void Delete(RZRange range);
  // Replaces range by the whole of string.
  void Replace(RZRange range, const IRZString* string);
  // Drops white space at the end, then at the start.
  void Trim();
  // The length becomes 0; the storage stays.
  void Clear();

  // The first length units (up to the capacity) as an owned string; the
  // builder is left empty in its inline buffer.
  UTF16String* TakeString(std::int32_t length);
  // The same, autoreleased.
  UTF16String* TakeAutoreleasedString(std::int32_t length);

 protected:
  // A null inlineBuffer stands for the plain builder's room for the NUL.
  UTF16Builder(UniChar* inlineBuffer, std::uint16_t inlineCapacity);

 private:
  bool IsInline() const { return buffer_ == inlineBuffer_; }
  void* HeapBlock() const { return buffer_ - kUTF16StringHeaderUnits; }
  UniChar* OpenGap(std::int64_t count, std::int64_t index);
  void Grow(std::int64_t capacity);
  void RemoveUnits(std::int64_t index, std::int64_t count);
  // A source that reads from this builder's own buffer is copied into
  // holder first: opening a gap would move the units under it.
  const IRZString* Unaliased(const IRZString* source, RZRange* range,
                             RZRef<UTF16String>* holder) const;

  UniChar* buffer_;
  std::int32_t length_;
  std::int32_t capacity_;
  const std::uint16_t inlineCapacity_;
  UniChar* const inlineBuffer_;
  // The inline buffer of the plain builder: room for the NUL only.
  UniChar terminator_;
};

template <std::uint16_t N>
class UTF16BuilderT : public UTF16Builder {
 public:
  UTF16BuilderT() : UTF16Builder(inlineUnits_, N) {}

 private:
  UniChar inlineUnits_[N + 1];
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_UTF16_BUILDER_H_
