// The wrappers of the Win32 pipe and overlapped calls that only the Windows
// pipe channels and listener make (on Linux they use the sockets
// themselves), raising as those of win32_calls.h do.
#ifndef FOUNDATION_SYSTEM_WIN_PIPE_CALLS_H_
#define FOUNDATION_SYSTEM_WIN_PIPE_CALLS_H_

#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace win32 {

// Each result pointer may be null.
void GetNamedPipeInfo(void* pipe, std::uint32_t* flags, std::uint32_t* outBufferSize,
                      std::uint32_t* inBufferSize, std::uint32_t* maxInstances);
// The number of bytes waiting to be read, without waiting and without taking
// any; a pipe whose other end has gone fails with the broken pipe code.
std::uint32_t PeekNamedPipe(void* pipe);

// Makes sure the server of a pipe just opened runs as the current user;
// fails as the open of fileName does, with the access denied code and the
// reason when it does not.
void PlatformCheckPipeServer(void* pipe, const UniChar* fileName);

// The overlapped transfers leave their failures to the caller, which tells a
// transfer still under way (ERROR_IO_PENDING) or a peer that has closed
// (ERROR_BROKEN_PIPE) from an error: each returns 0, with the count in
// transferred, or the call's error code.
std::uint32_t ReadFileOverlapped(void* file, void* buffer, std::uint32_t length,
                                 std::uint32_t* transferred, void* overlapped);
std::uint32_t WriteFileOverlapped(void* file, const void* buffer, std::uint32_t length,
                                  std::uint32_t* transferred, void* overlapped);
std::uint32_t GetOverlappedResult(void* file, void* overlapped, std::uint32_t* transferred,
                                  bool wait);
// Cancels the transfer of overlapped on file, or all of file's when it is
// null, from any thread; whether there was one to cancel. Never raises: it
// serves a pipe that is closing.
bool CancelIoEx(void* file, void* overlapped);

// A new server instance of the pipe name; the invalid handle value never
// comes back.
void* CreateNamedPipeW(const UniChar* name, std::uint32_t openMode, std::uint32_t pipeMode,
                       std::uint32_t maxInstances, std::uint32_t outBufferSize,
                       std::uint32_t inBufferSize, std::uint32_t defaultTimeout,
                       void* securityAttributes);
// Starts the wait of an instance opened for overlapped use for its client,
// leaving the outcome to the caller as the overlapped transfers do:
// ERROR_PIPE_CONNECTED when a client was connected before (the record's
// event is left as it was), ERROR_IO_PENDING while the wait goes on, or the
// call's error code.
std::uint32_t ConnectNamedPipeOverlapped(void* pipe, void* overlapped);

}  // namespace win32
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_WIN_PIPE_CALLS_H_
