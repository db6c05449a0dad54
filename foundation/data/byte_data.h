// IRZData: an immutable run of bytes. Byte data of any class compares and
// hashes by content.
#ifndef FOUNDATION_DATA_BYTE_DATA_H_
#define FOUNDATION_DATA_BYTE_DATA_H_

#include <cstdint>

#include "foundation/data/cloning.h"

namespace rzfoundation {
namespace data {

class IRZData : public IRZCloning {
 public:
  // Equal lengths and equal bytes.
  bool Equals(const IRZType* other) const override;
  // Looks at the first 16 bytes only, so the cost does not grow with the
  // length.
  std::uint32_t Hash() const override;
  // The generic form, then the length and the bytes in hexadecimal, with the
  // middle of 24 bytes or more left out.
  void Describe(IRZStringAppender& appender) const override;

  // Byte data is immutable, so its snapshot is the object itself, retained.
  IRZData* Clone() const override;

  virtual const std::uint8_t* GetData() const = 0;
  virtual std::uint64_t GetLength() const = 0;
};

}  // namespace data
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_BYTE_DATA_H_
