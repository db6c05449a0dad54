// Memory handed to the host: C heap blocks the host gives back through the
// library's free exports.
#ifndef LIBRARY_HOST_MEMORY_H_
#define LIBRARY_HOST_MEMORY_H_

namespace rzfoundation {
namespace data {
class IRZString;
}  // namespace data
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

// The string's UTF-8 text in a calloc block of its length plus one byte, so
// it is always NUL-terminated; null for a null string. Raises RZOutOfMemory.
char* CopyToHost(const rzfoundation::data::IRZString* text);

// Frees a host block and clears the pointer, so a second free frees nothing.
void FreeHostString(char*& text);

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_HOST_MEMORY_H_
