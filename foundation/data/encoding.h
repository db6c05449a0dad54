// IRZEncoding: converts runs of UTF-16 code units to bytes and back. The
// encodings are immortal singletons compared by identity.
#ifndef FOUNDATION_DATA_ENCODING_H_
#define FOUNDATION_DATA_ENCODING_H_

#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {

class RZLiteral;

class IRZEncoding : public IRZType {
 public:
  // Appends GetName.
  void Describe(IRZStringAppender& appender) const override;

  // Converts up to count units and returns the units consumed; bytesWritten
  // receives the bytes produced. Stops early where the encoding says so or
  // when destinationSize bytes are written. A null destination only counts,
  // without a size limit.
  virtual std::int64_t Encode(const UniChar* units, std::int64_t count, std::uint8_t substitute,
                              std::uint8_t* destination, std::int64_t destinationSize,
                              std::int64_t* bytesWritten) const = 0;
  // Converts up to count bytes and returns the bytes consumed; unitsWritten
  // receives the units produced. Never throws: it stops before what it
  // cannot convert. A null destination only counts, without a size limit.
  virtual std::int64_t Decode(const std::uint8_t* bytes, std::int64_t count, UniChar* destination,
                              std::int64_t destinationSize, std::int64_t* unitsWritten) const = 0;
  // The bytes Encode would write without a destination.
  virtual std::int64_t EncodedLength(const UniChar* units, std::int64_t count,
                                     std::uint8_t substitute) const;
  // The units Decode would write without a destination.
  virtual std::int64_t DecodedLength(const std::uint8_t* bytes, std::int64_t count) const;
  // An upper bound of the bytes of count units.
  virtual std::int64_t MaxBytes(std::int64_t count) const = 0;
  // 7-bit ASCII text encodes byte for byte.
  virtual bool IsASCIICompatible() const = 0;
  // Every UTF-16 string can be encoded.
  virtual bool IsUnicode() const = 0;
  // The highest representable code point.
  virtual std::uint32_t GetMaxChar() const = 0;
  virtual RZLiteral* GetName() const = 0;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_ENCODING_H_
