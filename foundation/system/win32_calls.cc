#include "foundation/system/win32_calls.h"

#include "foundation/system/sys_error.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace win32 {

using system::RaiseSystemError;
using system::RaiseSystemErrorFormat;

std::uint32_t TlsAlloc() {
  const DWORD index = ::TlsAlloc();
  if (index == TLS_OUT_OF_INDEXES) RaiseSystemError("TlsAlloc", ::GetLastError());
  return index;
}

void* TlsGetValue(std::uint32_t index) {
  void* value = ::TlsGetValue(index);
  if (value == nullptr) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_SUCCESS) RaiseSystemError("TlsGetValue", code);
  }
  return value;
}

void TlsSetValue(std::uint32_t index, void* value) {
  if (!::TlsSetValue(index, value)) RaiseSystemError("TlsSetValue", ::GetLastError());
}

void TlsFree(std::uint32_t index) {
  if (!::TlsFree(index)) RaiseSystemError("TlsFree", ::GetLastError());
}

void* VirtualAlloc(void* address, std::size_t size, std::uint32_t allocationType,
                   std::uint32_t protect) {
  void* block = ::VirtualAlloc(address, size, allocationType, protect);
  if (block == nullptr) {
    RaiseSystemErrorFormat(::GetLastError(), "VirtualAlloc(size = %x) failed", size);
  }
  return block;
}

void VirtualFree(void* address, std::size_t size, std::uint32_t freeType) {
  if (!::VirtualFree(address, size, freeType)) RaiseSystemError("VirtualFree", ::GetLastError());
}

}  // namespace win32
}  // namespace rzfoundation
