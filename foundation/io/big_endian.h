// Big-endian words in byte buffers, the byte order of everything on the wire.
#ifndef FOUNDATION_IO_BIG_ENDIAN_H_
#define FOUNDATION_IO_BIG_ENDIAN_H_

#include <cstdint>

namespace rzfoundation {
namespace io {

inline void StoreBigEndian32(std::uint8_t* bytes, std::uint32_t word) {
  for (int i = 3; i >= 0; --i, word >>= 8) bytes[i] = static_cast<std::uint8_t>(word);
}

inline void StoreBigEndian64(std::uint8_t* bytes, std::uint64_t word) {
  StoreBigEndian32(bytes, static_cast<std::uint32_t>(word >> 32));
  StoreBigEndian32(bytes + 4, static_cast<std::uint32_t>(word));
}

inline std::uint32_t LoadBigEndian32(const std::uint8_t* bytes) {
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word = word << 8 | bytes[i];
  return word;
}

inline std::uint64_t LoadBigEndian64(const std::uint8_t* bytes) {
  return std::uint64_t{LoadBigEndian32(bytes)} << 32 | LoadBigEndian32(bytes + 4);
}

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_BIG_ENDIAN_H_
