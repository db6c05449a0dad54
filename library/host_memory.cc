#include "library/host_memory.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/base/raise.h"
#include "foundation/data/string.h"
#include "foundation/data/utf8_encoding.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;

// Straight into the host's block: one pass counts the bytes, one writes
// them, with no scratch copy in the pool between.
char* CopyToHost(const data::IRZString* text) {
  if (text == nullptr) return nullptr;
  const data::RZRange whole{0, text->GetLength()};
  data::IRZEncoding* const utf8 = data::UTF8::Instance();
  std::int64_t length = 0;
  if (text->GetBytes(whole, utf8, 0, nullptr, 0, &length) != whole.length) {
    rzfoundation::base::RaiseException("IRZString::CString failed");
  }
  auto* copy = static_cast<char*>(std::calloc(static_cast<std::size_t>(length) + 1, 1));
  if (copy == nullptr) rzfoundation::base::RaiseOutOfMemory();
  std::int64_t written = 0;
  text->GetBytes(whole, utf8, 0, reinterpret_cast<std::uint8_t*>(copy), length, &written);
  return copy;
}

void FreeHostString(char*& text) {
  std::free(text);
  text = nullptr;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
