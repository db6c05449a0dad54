// RZASCIIWrapper: a string over caller-owned 8-bit text, NUL-terminated at
// its length. The text must be 7-bit ASCII: each byte reads as the unit of
// the same value, and the byte paths copy it unchanged.
#ifndef FOUNDATION_DATA_ASCII_WRAPPER_H_
#define FOUNDATION_DATA_ASCII_WRAPPER_H_

#include <cstdint>

#include "foundation/data/string.h"

namespace rzfoundation {
namespace data {

class RZASCIIWrapper : public IRZString {
 public:
  // Borrows text; it must outlive the wrapper.
  RZASCIIWrapper(const char* text, std::int32_t length) : text_(text), length_(length) {}

  // Another wrapper compares bytes, a string with UTF-16 storage its units;
  // any other string the generic way.
  bool Equals(const IRZType* other) const override;
  // The bytes read as units.
  std::uint32_t Hash() const override;
  IRZString* Clone() const override;
  // The text given at construction.
  const char* GetUTF8() const override;
  std::int32_t GetLength() const override;
  void GetChars(UniChar* destination, RZRange range) const override;
  UniChar CharAt(std::int32_t index) const override;
  // A new scratch copy of the current pool on every call.
  const UniChar* GetUTF16() const override;
  const UniChar* PeekUTF16() const override;
  // Encodings that are ASCII-compatible get the bytes copied.
  std::int64_t GetBytes(RZRange range, IRZEncoding* encoding, std::uint8_t substitute,
                        std::uint8_t* destination, std::int64_t destinationSize,
                        std::int64_t* bytesWritten) const override;
  const char* CString(IRZEncoding* encoding) const override;

  // Whether the text is the length units.
  bool HasUnits(const UniChar* units, std::int32_t length) const;

 private:
  const char* const text_;
  const std::int32_t length_;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_ASCII_WRAPPER_H_
