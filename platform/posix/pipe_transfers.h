// The transfers of a pipe end: reading, writing, and a server instance's
// wait for its client. Each holds the pipe by a plain pointer, which the
// pipe's ending of its transfers before it closes keeps valid. Null when
// memory runs out.
#ifndef PLATFORM_POSIX_PIPE_TRANSFERS_H_
#define PLATFORM_POSIX_PIPE_TRANSFERS_H_

#include <memory>

#include "platform/posix/overlapped.h"
#include "platform/posix/pipe_object.h"

namespace platform {

// Ends with the bytes that are there, at least one; a read of no bytes ends
// when there are some, without taking them. The peer's end is
// ERROR_BROKEN_PIPE.
std::unique_ptr<Transfer> NewReadTransfer(PipeObject* pipe, void* buffer, DWORD size);

// Ends when every byte is written; a peer that is gone is ERROR_NO_DATA.
std::unique_ptr<Transfer> NewWriteTransfer(PipeObject* pipe, const void* buffer, DWORD size);

// Ends when the instance has a client; one that was there before the wait
// began is ERROR_PIPE_CONNECTED.
std::unique_ptr<Transfer> NewConnectTransfer(PipeObject* pipe);

}  // namespace platform

#endif  // PLATFORM_POSIX_PIPE_TRANSFERS_H_
