/*
 * Copies library strings into C heap blocks for the host and frees such blocks again.
 */
#include "library/host_memory.h"

#include <cstdlib>
#include <cstring>

#include "foundation/base/raise.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace library {

char* CopyToHost(const rzfoundation::data::IRZString* text) {
  if (text == nullptr) return nullptr;
  const char* utf8 = text->GetUTF8();
  const std::size_t length = std::strlen(utf8);
  // The extra zeroed byte is the terminator, as memcpy copies the text alone: 5 bytes of text take
  // a block of 6.
  auto* copy = static_cast<char*>(std::calloc(length + 1, 1));
  if (copy == nullptr) rzfoundation::base::RaiseOutOfMemory();
  std::memcpy(copy, utf8, length);
  return copy;
}

void FreeHostString(char*& text) {
  std::free(text);
  text = nullptr;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
