// What every fuzz target defines, and what its properties fail with.
#ifndef FUZZ_FUZZ_TARGET_H_
#define FUZZ_FUZZ_TARGET_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Runs one input; 0 always. A property that does not hold ends the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace rzfoundation {
namespace fuzz {

// Aborts, so that libFuzzer keeps the input, unless condition holds.
inline void Require(bool condition, const char* property) {
  if (condition) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

}  // namespace fuzz
}  // namespace rzfoundation

#endif  // FUZZ_FUZZ_TARGET_H_
