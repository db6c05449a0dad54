// The system-call wrappers: each performs its call, tests the call's own
// failure value and raises the system error naming the call, with the
// thread's last error code.
#ifndef FOUNDATION_SYSTEM_WIN32_CALLS_H_
#define FOUNDATION_SYSTEM_WIN32_CALLS_H_

#include <cstddef>
#include <cstdint>

namespace rzfoundation {
namespace win32 {

std::uint32_t TlsAlloc();
// Null is a value like any other unless the last error says otherwise.
void* TlsGetValue(std::uint32_t index);
void TlsSetValue(std::uint32_t index, void* value);
void TlsFree(std::uint32_t index);

void* VirtualAlloc(void* address, std::size_t size, std::uint32_t allocationType,
                   std::uint32_t protect);
void VirtualFree(void* address, std::size_t size, std::uint32_t freeType);

}  // namespace win32
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_WIN32_CALLS_H_
