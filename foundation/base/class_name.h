// The class name of a polymorphic object, as %& prints it: fully qualified,
// namespaces joined by "::".
#ifndef FOUNDATION_BASE_CLASS_NAME_H_
#define FOUNDATION_BASE_CLASS_NAME_H_

#include <cstddef>
#include <typeinfo>

namespace rzfoundation {
namespace base {

// Writes the name of the dynamic class of object (any pointer to a
// polymorphic object or to one of its bases: a counted object, an exception,
// a standard exception) into buffer, truncated and NUL-terminated; returns
// the length written.
std::size_t ClassNameOf(const void* object, char* buffer, std::size_t size);
// The same for a static type, e.g. the target of a checked cast.
std::size_t TypeNameOf(const std::type_info& type, char* buffer, std::size_t size);

// Enough for every class name of the library.
inline constexpr std::size_t kClassNameCapacity = 256;

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_CLASS_NAME_H_
