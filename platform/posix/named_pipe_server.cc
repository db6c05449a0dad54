// The server side of named pipes. Only byte pipes that wait: the library
// makes no other kind; the sizes of their buffers are the system's. The security
// attributes are not needed: the pipe folder admits its user only.
#include <memory>
#include <new>

#include "platform/posix/pipe_object.h"

namespace platform {
namespace {

// A mode with one or more of these bits is refused, rather than quietly served as a waiting byte
// pipe.
constexpr DWORD kUnsupportedModes = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_NOWAIT;

// Failure here is INVALID_HANDLE_VALUE, not the null that CreateEventW returns, so callers must
// compare with the right one.
HANDLE Fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace platform

HANDLE WINAPI CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                               DWORD /*outBufferSize*/, DWORD /*inBufferSize*/,
                               DWORD /*defaultTimeOut*/, LPSECURITY_ATTRIBUTES /*attributes*/) {
  if (name == nullptr || !platform::IsPipeName(name)) return platform::Fail(ERROR_INVALID_NAME);
  if ((openMode & PIPE_ACCESS_DUPLEX) == 0 || (pipeMode & platform::kUnsupportedModes) != 0 ||
      maxInstances == 0 || maxInstances > PIPE_UNLIMITED_INSTANCES) {
    return platform::Fail(ERROR_INVALID_PARAMETER);
  }
  platform::PipeLocation location;
  if (!platform::LocatePipe(name, &location)) return INVALID_HANDLE_VALUE;
  std::shared_ptr<platform::PipeListener> listener = platform::AddPipeInstance(
      location, (openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) != 0, maxInstances);
  if (listener == nullptr) return INVALID_HANDLE_VALUE;
  platform::PipeObject::Access access = {(openMode & PIPE_ACCESS_INBOUND) != 0,
                                         (openMode & PIPE_ACCESS_OUTBOUND) != 0};
  std::shared_ptr<platform::PipeObject> pipe;
  try {
    pipe = std::make_shared<platform::PipeObject>(listener, access);
  } catch (const std::bad_alloc&) {
    platform::RemovePipeInstance(listener);
    return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  return platform::InsertPipe(std::move(pipe));
}

// A failed lookup short-circuits to FALSE; otherwise the object's own result is returned, reduced
// to 0 or 1.
BOOL WINAPI ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped) {
  std::shared_ptr<platform::PipeObject> object = platform::LookupPipe(pipe);
  return object != nullptr && object->Connect(overlapped);
}

BOOL WINAPI DisconnectNamedPipe(HANDLE pipe) {
  std::shared_ptr<platform::PipeObject> object = platform::LookupPipe(pipe);
  return object != nullptr && object->Disconnect();
}
