#include "foundation/system/win/pipe_calls.h"

#include "foundation/system/sys_error.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace win32 {

using system::RaiseSystemError;

void GetNamedPipeInfo(void* pipe, std::uint32_t* flags, std::uint32_t* outBufferSize,
                      std::uint32_t* inBufferSize, std::uint32_t* maxInstances) {
  DWORD values[4] = {};
  if (!::GetNamedPipeInfo(pipe, &values[0], &values[1], &values[2], &values[3])) {
    RaiseSystemError("GetNamedPipeInfo", ::GetLastError());
  }
  std::uint32_t* const results[4] = {flags, outBufferSize, inBufferSize, maxInstances};
  for (int i = 0; i < 4; ++i) {
    if (results[i] != nullptr) *results[i] = values[i];
  }
}

std::uint32_t PeekNamedPipe(void* pipe) {
  DWORD available = 0;
  if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
    RaiseSystemError("PeekNamedPipe", ::GetLastError());
  }
  return available;
}

}  // namespace win32
}  // namespace rzfoundation
