// UTF8 ("UTF-8"): the default 8-bit form of text. The decoder also takes
// the modified UTF-8 that Java runtimes write, and refuses every form that
// would make a character out of other bytes than its own:
//
//   bytes                                  decode to
//   00-7F                                  the same unit
//   80-BF as a lead byte                   U+0080-U+00BF
//   C0 80                                  U+0000
//   shortest two- to four-byte forms       the code point; encoded surrogates
//                                          (ED A0 80) as lone units, so a pair
//                                          may come as two three-byte halves
//   F4 90 80 80 - F7 BF BF BF              U+FFFD (beyond U+10FFFF)
//   F8-FB + 4, FC-FF + 5 continuations     U+FFFD
//
//   refused (decoding stops before the lead byte)
//   a lead byte C0-FF with fewer bytes after it than it announces
//   a lead byte followed by a byte that is not 80-BF within its sequence
//   longer forms than the value needs (C0 AF, E0 80 AF, F0 80 80 AF)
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
  // Stops before a refused sequence (above) and before a pair that does not
  // fit; counting (no destination) stops at the same place.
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
