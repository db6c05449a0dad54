// The wrappers of the Win32 pipe calls that only the Windows pipe channel
// makes (the Linux channels ask the socket itself), raising as those of
// win32_calls.h do.
#ifndef FOUNDATION_SYSTEM_WIN_PIPE_CALLS_H_
#define FOUNDATION_SYSTEM_WIN_PIPE_CALLS_H_

#include <cstdint>

namespace rzfoundation {
namespace win32 {

// Each result pointer may be null.
void GetNamedPipeInfo(void* pipe, std::uint32_t* flags, std::uint32_t* outBufferSize,
                      std::uint32_t* inBufferSize, std::uint32_t* maxInstances);
// The number of bytes waiting to be read, without waiting and without taking
// any; a pipe whose other end has gone fails with the broken pipe code.
std::uint32_t PeekNamedPipe(void* pipe);

}  // namespace win32
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_WIN_PIPE_CALLS_H_
