// PipeChannel: the client end of a named pipe, in the class of the system
// the library is built for: WinNamedPipe over the Win32 API's overlapped
// transfers on Windows, PosixNamedPipe over the pipe's connected Unix socket
// on Linux. Both open with PipeChannel::Open(name, mode) and the same mode
// bits, check the server before the first byte, fail with the same Win32
// codes and tell whether a read waits (IsReading).
#ifndef FOUNDATION_IO_PIPE_CHANNEL_H_
#define FOUNDATION_IO_PIPE_CHANNEL_H_

#if defined(_WIN32)
#include "foundation/io/win/named_pipe.h"
#else
#include "foundation/io/posix/named_pipe.h"
#endif

namespace rzfoundation {
namespace io {

#if defined(_WIN32)
using PipeChannel = WinNamedPipe;
#else
using PipeChannel = PosixNamedPipe;
#endif

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_PIPE_CHANNEL_H_
