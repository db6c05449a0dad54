// Big-endian words in byte buffers, the byte order of everything on the wire.
// Each word moves as one load or store, its bytes swapped on a
// little-endian processor.
#ifndef FOUNDATION_IO_BIG_ENDIAN_H_
#define FOUNDATION_IO_BIG_ENDIAN_H_

#include <cstdint>
#include <cstring>

namespace rzfoundation {
namespace io {

namespace big_endian {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline std::uint32_t Swapped(std::uint32_t word) { return __builtin_bswap32(word); }
inline std::uint64_t Swapped(std::uint64_t word) { return __builtin_bswap64(word); }
#else
inline std::uint32_t Swapped(std::uint32_t word) { return word; }
inline std::uint64_t Swapped(std::uint64_t word) { return word; }
#endif

template <class Word>
void Store(std::uint8_t* bytes, Word word) {
  word = Swapped(word);
  std::memcpy(bytes, &word, sizeof word);
}

template <class Word>
Word Load(const std::uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return Swapped(word);
}

}  // namespace big_endian

inline void StoreBigEndian32(std::uint8_t* bytes, std::uint32_t word) {
  big_endian::Store(bytes, word);
}

inline void StoreBigEndian64(std::uint8_t* bytes, std::uint64_t word) {
  big_endian::Store(bytes, word);
}

inline std::uint32_t LoadBigEndian32(const std::uint8_t* bytes) {
  return big_endian::Load<std::uint32_t>(bytes);
}

inline std::uint64_t LoadBigEndian64(const std::uint8_t* bytes) {
  return big_endian::Load<std::uint64_t>(bytes);
}

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_BIG_ENDIAN_H_
