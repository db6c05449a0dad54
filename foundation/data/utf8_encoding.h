// UTF8 ("UTF-8"): the default 8-bit form of text. The decoder is lenient:
// it checks no continuation bytes and accepts overlong forms and encoded
// surrogates as they come out.
#ifndef FOUNDATION_DATA_UTF8_ENCODING_H_
#define FOUNDATION_DATA_UTF8_ENCODING_H_

#include "foundation/base/static_instance.h"
#include "foundation/data/encoding.h"

namespace rzfoundation {
namespace data {

class UTF8 final : public IRZEncoding {
 public:
  // The process-wide instance, immortal.
  static UTF8* Instance();

  // A surrogate pair becomes one four-byte sequence, an unpaired surrogate a
  // three-byte one; a character that does not fit whole is not consumed.
  // The substitute is ignored.
  std::int64_t Encode(const UniChar* units, std::int64_t count, std::uint8_t substitute,
                      std::uint8_t* destination, std::int64_t destinationSize,
                      std::int64_t* bytesWritten) const override;
  // Stops before a truncated sequence and before a pair that does not fit;
  // values beyond U+10FFFF become U+FFFD.
  std::int64_t Decode(const std::uint8_t* bytes, std::int64_t count, UniChar* destination,
                      std::int64_t destinationSize, std::int64_t* unitsWritten) const override;
  std::int64_t MaxBytes(std::int64_t count) const override;
  bool IsASCIICompatible() const override;
  bool IsUnicode() const override;
  std::uint32_t GetMaxChar() const override;
  RZLiteral* GetName() const override;

 private:
  friend UTF8* base::StaticInstance<UTF8>();
  UTF8() = default;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_UTF8_ENCODING_H_
