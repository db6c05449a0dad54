// UTF8Builder: a growable run of UTF-8 bytes (log lines are formatted into
// one). It starts in an inline buffer (none for the plain builder, N bytes
// for UTF8BuilderT) and moves to a plain heap block when the text outgrows
// it.
#ifndef FOUNDATION_DATA_UTF8_BUILDER_H_
#define FOUNDATION_DATA_UTF8_BUILDER_H_

#include <cstdint>

#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

class UTF8Builder : public IRZStringAppender {
 public:
  UTF8Builder();
  ~UTF8Builder() override;

  UTF8Builder(const UTF8Builder&) = delete;
  UTF8Builder& operator=(const UTF8Builder&) = delete;

  void AppendChars(const UniChar* units, std::int64_t count) override;
  using IRZStringAppender::AppendString;
  void AppendString(const IRZString* string, RZRange range) override;
  // ASCII and UTF-8 bytes are copied as they are, unchecked; other
  // encodings are decoded and re-encoded.
  void AppendBytes(const void* bytes, std::int64_t count, IRZEncoding* encoding) override;
  void AppendASCII(const char* text, std::int64_t count) override;

  // One byte more than the length always fits, for a NUL the caller writes.
  char* GetBuffer() { return buffer_; }
  const char* GetBuffer() const { return buffer_; }
  std::int32_t GetLength() const { return length_; }
  std::int32_t GetCapacity() const { return capacity_; }

 protected:
  UTF8Builder(char* inlineBuffer, std::uint16_t inlineCapacity);

 private:
  bool IsInline() const { return buffer_ == inlineBuffer_; }
  // Adds count bytes to the length and returns where they go.
  char* Extend(std::int64_t count);

  char* buffer_;
  std::int32_t length_;
  std::int32_t capacity_;
  char* const inlineBuffer_;
  // The inline buffer of the plain builder: room for the NUL only.
  char terminator_;
};

template <std::uint16_t N>
class UTF8BuilderT : public UTF8Builder {
 public:
  UTF8BuilderT() : UTF8Builder(inlineBytes_, N) {}

 private:
  char inlineBytes_[N + 1];
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_UTF8_BUILDER_H_
