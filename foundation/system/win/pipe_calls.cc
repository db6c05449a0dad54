#include "foundation/system/win/pipe_calls.h"

#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "platform/pipe_security.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace win32 {

using system::RaiseSystemError;
using system::RaiseSystemErrorFormat;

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

void PlatformCheckPipeServer(void* pipe, const UniChar* fileName) {
  if (!::PlatformCheckPipeServer(pipe)) {
    RaiseOpenError(::GetLastError(), fileName,
                   PLATFORM_WIDE("the pipe's server runs as another user"));
  }
}

std::uint32_t ReadFileOverlapped(void* file, void* buffer, std::uint32_t length,
                                 std::uint32_t* transferred, void* overlapped) {
  DWORD count = 0;
  const BOOL done = ::ReadFile(file, buffer, length, &count, static_cast<LPOVERLAPPED>(overlapped));
  *transferred = count;
  return done ? ERROR_SUCCESS : ::GetLastError();
}

std::uint32_t WriteFileOverlapped(void* file, const void* buffer, std::uint32_t length,
                                  std::uint32_t* transferred, void* overlapped) {
  DWORD count = 0;
  const BOOL done =
      ::WriteFile(file, buffer, length, &count, static_cast<LPOVERLAPPED>(overlapped));
  *transferred = count;
  return done ? ERROR_SUCCESS : ::GetLastError();
}

std::uint32_t GetOverlappedResult(void* file, void* overlapped, std::uint32_t* transferred,
                                  bool wait) {
  DWORD count = 0;
  const BOOL done =
      ::GetOverlappedResult(file, static_cast<LPOVERLAPPED>(overlapped), &count, wait);
  *transferred = count;
  return done ? ERROR_SUCCESS : ::GetLastError();
}

bool CancelIoEx(void* file, void* overlapped) {
  return ::CancelIoEx(file, static_cast<LPOVERLAPPED>(overlapped)) != FALSE;
}

void* CreateNamedPipeW(const UniChar* name, std::uint32_t openMode, std::uint32_t pipeMode,
                       std::uint32_t maxInstances, std::uint32_t outBufferSize,
                       std::uint32_t inBufferSize, std::uint32_t defaultTimeout,
                       void* securityAttributes) {
  HANDLE pipe =
      ::CreateNamedPipeW(name, openMode, pipeMode, maxInstances, outBufferSize, inBufferSize,
                         defaultTimeout, static_cast<LPSECURITY_ATTRIBUTES>(securityAttributes));
  if (pipe == INVALID_HANDLE_VALUE) {
    RaiseSystemErrorFormat(::GetLastError(), "CreateNamedPipe('%S') failed", name);
  }
  return pipe;
}

std::uint32_t ConnectNamedPipeOverlapped(void* pipe, void* overlapped) {
  // Succeeding at once, as a wait that has ended, means a client that was
  // there already.
  if (::ConnectNamedPipe(pipe, static_cast<LPOVERLAPPED>(overlapped))) return ERROR_PIPE_CONNECTED;
  return ::GetLastError();
}

}  // namespace win32
}  // namespace rzfoundation
