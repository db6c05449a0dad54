/*
 * Makes overlapped pipe transfers look synchronous: Read and Write both go through Transfer, which
 * starts the operation and waits for its end or the stop event. The channel has a single event for
 * its transfers, so only one may run at a time.
 */
#include "support/server_pipe_channel.h"

#include <algorithm>

#include "foundation/base/raise.h"
#include "platform/win32.h"

namespace test_agent {

namespace base = rzfoundation::base;

ServerPipeChannel::ServerPipeChannel(void* pipe, void* stopEvent, std::string* wire)
    : pipe_(pipe),
      stopEvent_(stopEvent),
      event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      wire_(wire) {}

ServerPipeChannel::~ServerPipeChannel() {
  Close();
  CloseHandle(event_);
}

std::int64_t ServerPipeChannel::Read(void* buffer, std::int64_t length) {
  // Caps one transfer at 1 << 20 bytes, so the 64-bit length fits the 32-bit count; a caller may
  // get less than it asked for.
  const auto limited = static_cast<std::uint32_t>(std::min<std::int64_t>(length, 1 << 20));
  const std::uint32_t count = Transfer(buffer, limited, false);
  wire_->append(static_cast<const char*>(buffer), count);
  return count;
}

std::int64_t ServerPipeChannel::Write(const void* buffer, std::int64_t length) {
  auto* bytes = static_cast<char*>(const_cast<void*>(buffer));
  for (std::int64_t sent = 0; sent < length;) {
    const auto limited = static_cast<std::uint32_t>(std::min<std::int64_t>(length - sent, 1 << 20));
    const std::uint32_t count = Transfer(bytes + sent, limited, true);
    // Without this a zero count would repeat the loop forever.
    if (count == 0) base::RaiseException("WriteFile moved nothing");
    sent += count;
  }
  return length;
}

void ServerPipeChannel::Flush() {}

void ServerPipeChannel::Close() {
  if (pipe_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
}

void* ServerPipeChannel::GetHandle() const { return pipe_; }

std::uint32_t ServerPipeChannel::Transfer(void* buffer, std::uint32_t length, bool write) {
  // Transfers that complete at once never reach the wait below, so a stop has to be noticed here
  // too.
  if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) base::RaiseException("agent stopped");
  OVERLAPPED record = {};
  record.hEvent = event_;
  DWORD count = 0;
  const BOOL done = write ? WriteFile(pipe_, buffer, length, &count, &record)
                          : ReadFile(pipe_, buffer, length, &count, &record);
  DWORD code = done ? ERROR_SUCCESS : GetLastError();
  if (code == ERROR_IO_PENDING) {
    HANDLE events[] = {event_, stopEvent_};
    // The transfer's event comes first: when both are set, the finished transfer wins and its
    // bytes are returned.
    const bool stopped = WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0;
    // The record and the buffer must stay until the transfer has ended.
    if (stopped) CancelIoEx(pipe_, &record);
    code = GetOverlappedResult(pipe_, &record, &count, TRUE) ? ERROR_SUCCESS : GetLastError();
    if (stopped) base::RaiseException("agent stopped");
  }
  // A client that has gone is a normal end for a read, but a failure for a write.
  if (!write && (code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED)) return 0;
  if (code != ERROR_SUCCESS)
    base::RaiseException("%s failed <%d>", write ? "WriteFile" : "ReadFile",
                         static_cast<int>(code));
  return count;
}

}  // namespace test_agent
