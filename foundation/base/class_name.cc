#include "foundation/base/class_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

namespace rzfoundation {
namespace base {

namespace {

class NameWriter {
 public:
  NameWriter(char* buffer, std::size_t size) : buffer_(buffer), size_(size), length_(0) {
    if (size_ > 0) buffer_[0] = '\0';
  }

  void Append(const char* text, std::size_t count) {
    if (size_ == 0) return;
    const std::size_t room = size_ - 1 - length_;
    if (count > room) count = room;
    std::memcpy(buffer_ + length_, text, count);
    length_ += count;
    buffer_[length_] = '\0';
  }

  std::size_t Length() const { return length_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_;
};

// The mangled names of the library's classes are nested plain identifiers
// ("N12rzfoundation4base6MallocE", "St9bad_alloc"); those are written here
// without allocating. Anything richer (templates, ABI tags) is left to the
// runtime's demangler.
bool WriteSimpleName(const char* mangled, NameWriter* out) {
  const char* p = mangled;
  const bool nested = *p == 'N';
  if (nested) ++p;
  bool first = true;
  if (p[0] == 'S' && p[1] == 't') {
    out->Append("std", 3);
    first = false;
    p += 2;
  }
  while (*p >= '1' && *p <= '9') {
    char* end;
    const unsigned long length = std::strtoul(p, &end, 10);
    if (std::strlen(end) < length) return false;
    if (!first) out->Append("::", 2);
    static const char kAnonymous[] = "_GLOBAL__N";
    if (length >= sizeof kAnonymous - 1 &&
        std::strncmp(end, kAnonymous, sizeof kAnonymous - 1) == 0) {
      static const char kAnonymousName[] = "(anonymous namespace)";
      out->Append(kAnonymousName, sizeof kAnonymousName - 1);
    } else {
      out->Append(end, length);
    }
    first = false;
    p = end + length;
    if (!nested) break;
  }
  return !first && (nested ? p[0] == 'E' && p[1] == '\0' : *p == '\0');
}

}  // namespace

std::size_t TypeNameOf(const std::type_info& type, char* buffer, std::size_t size) {
  const char* mangled = type.name();
  if (*mangled == '*') ++mangled;
  NameWriter out(buffer, size);
  if (WriteSimpleName(mangled, &out)) return out.Length();
  NameWriter fallback(buffer, size);
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  const char* text = demangled != nullptr ? demangled : mangled;
  fallback.Append(text, std::strlen(text));
  std::free(demangled);
  return fallback.Length();
}

std::size_t ClassNameOf(const void* object, char* buffer, std::size_t size) {
  // Every polymorphic object starts with its table of operations, and the
  // word before that table points to the type of the complete object, for
  // whichever base the pointer designates (the C++ ABI both our compilers
  // follow).
  const auto* table = *static_cast<const std::type_info* const* const*>(object);
  return TypeNameOf(*table[-1], buffer, size);
}

}  // namespace base
}  // namespace rzfoundation
