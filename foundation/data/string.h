// IRZString: the text interface. Lengths, indices and ranges count UTF-16
// code units.
#ifndef FOUNDATION_DATA_STRING_H_
#define FOUNDATION_DATA_STRING_H_

#include <cstdint>

#include "foundation/data/cloning.h"
#include "foundation/data/range.h"

namespace rzfoundation {
namespace data {

class IRZEncoding;

// The operations that have a body here are the generic ones, written in
// terms of the others; implementations override them only where their
// storage allows a shortcut.
class IRZString : public IRZCloning {
 public:
  // Code-unit equality with any other string.
  bool Equals(const IRZType* other) const override;
  // Samples at most 8 units at each end, so the cost does not grow with the
  // length.
  std::uint32_t Hash() const override;
  // The text itself, without quotes.
  void Describe(IRZStringAppender& appender) const override;

  IRZString* Clone() const override = 0;

  // NUL-terminated UTF-8; a literal returns its own text, others a scratch
  // buffer of the current pool.
  virtual const char* GetUTF8() const;
  virtual std::int32_t GetLength() const = 0;
  // Copies the units of range into destination, without a terminator.
  virtual void GetChars(UniChar* destination, RZRange range) const = 0;
  virtual UniChar CharAt(std::int32_t index) const = 0;
  // NUL-terminated UTF-16, always available (a scratch copy where the storage
  // is not UTF-16).
  virtual const UniChar* GetUTF16() const = 0;
  // The UTF-16 storage itself, or null when there is none.
  virtual const UniChar* PeekUTF16() const = 0;
  // Encodes the units of range into at most destinationSize bytes and
  // returns the units consumed; bytesWritten receives the bytes produced.
  // A null destination (with size 0) only counts. A non-zero substitute
  // replaces what the encoding cannot represent; zero stops there.
  virtual std::int64_t GetBytes(RZRange range, IRZEncoding* encoding, std::uint8_t substitute,
                                std::uint8_t* destination, std::int64_t destinationSize,
                                std::int64_t* bytesWritten) const;
  // Encodes the whole string into size - 1 bytes plus a NUL; true when every
  // unit was encoded.
  virtual bool GetCString(char* buffer, std::int64_t size, IRZEncoding* encoding) const;
  // NUL-terminated text in the encoding, in a scratch buffer of the current
  // pool. Raises RZException when some unit cannot be encoded.
  virtual const char* CString(IRZEncoding* encoding) const;

  // The first occurrence of needle inside range, or kNotFound.
  RZRange IndexOf(const IRZString* needle, RZRange range) const;
  bool HasPrefix(const IRZString* other) const;
  bool HasSuffix(const IRZString* other) const;

 protected:
  // The argument checks of GetBytes.
  void CheckBytesRequest(RZRange range, const IRZEncoding* encoding,
                         const std::uint8_t* destination, std::int64_t destinationSize) const;
  // Hash() of a string whose length units lie in one array.
  static std::uint32_t HashOfUnits(const UniChar* units, std::int32_t length);
  // The same for 7-bit text, each byte read as the unit of its value.
  static std::uint32_t HashOfASCII(const char* text, std::int32_t length);
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_STRING_H_
