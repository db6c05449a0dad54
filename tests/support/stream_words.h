// Raw items of the value stream, for agents that send what no serializer
// would write.
#ifndef TESTS_SUPPORT_STREAM_WORDS_H_
#define TESTS_SUPPORT_STREAM_WORDS_H_

#include <cstdint>
#include <string>

namespace test_agent {

// Big-endian, as every word on the stream.
inline std::string Word(std::uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
  return bytes;
}

// A result answer [0, {"response": ...}] up to the response's own item.
inline std::string ResultOpening() {
  return Word(6) + Word(2) + Word(1) + Word(0) + Word(7) + Word(1) + Word(4) + Word(8) + "response";
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_STREAM_WORDS_H_
