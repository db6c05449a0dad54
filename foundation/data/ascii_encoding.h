// ASCII ("US-ASCII"): one byte per unit up to 0x7F; bytes decode to the unit
// of the same value.
#ifndef FOUNDATION_DATA_ASCII_ENCODING_H_
#define FOUNDATION_DATA_ASCII_ENCODING_H_

#include "foundation/base/static_instance.h"
#include "foundation/data/encoding.h"

namespace rzfoundation {
namespace data {

class ASCII final : public IRZEncoding {
 public:
  // The process-wide instance, immortal.
  static ASCII* Instance();

  // A unit above 0x7F becomes the substitute byte, or ends the run when the
  // substitute is 0.
  std::int64_t Encode(const UniChar* units, std::int64_t count, std::uint8_t substitute,
                      std::uint8_t* destination, std::int64_t destinationSize,
                      std::int64_t* bytesWritten) const override;
  // Nothing is rejected: 0x80-0xFF become U+0080-U+00FF.
  std::int64_t Decode(const std::uint8_t* bytes, std::int64_t count, UniChar* destination,
                      std::int64_t destinationSize, std::int64_t* unitsWritten) const override;
  std::int64_t MaxBytes(std::int64_t count) const override;
  bool IsASCIICompatible() const override;
  bool IsUnicode() const override;
  std::uint32_t GetMaxChar() const override;
  RZLiteral* GetName() const override;

 private:
  friend ASCII* base::StaticInstance<ASCII>();
  ASCII() = default;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_ASCII_ENCODING_H_
