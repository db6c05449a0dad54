#include "agent/server_pipe.h"

#include <atomic>
#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/io/transfer_length.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "platform/win32.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace win32 = rzfoundation::win32;

namespace {

// ServerPipe: overlapped transfers, so that Close from another thread ends
// one that waits for the client.
class ServerPipe final : public rzfoundation::io::IRZChannel {
 public:
  static ServerPipe* Adopt(void* handle);

  ~ServerPipe() override;

  std::int64_t Read(void* buffer, std::int64_t length) override;
  std::int64_t Write(const void* buffer, std::int64_t length) override;
  void Flush() override;
  // Closes the handle once.
  void Close() override;
  void* GetHandle() const override;

 private:
  explicit ServerPipe(void* handle);

  // The result code of a transfer that started with startCode, once it has
  // ended.
  std::uint32_t Complete(std::uint32_t startCode, void* handle, void* record,
                         std::uint32_t* transferred);

  void* readEvent_;
  void* writeEvent_;
  std::atomic<void*> handle_;
};

ServerPipe* ServerPipe::Adopt(void* handle) {
  // Owns the handle from here on, also when an event cannot be had.
  rzfoundation::RZRef<ServerPipe> pipe(new ServerPipe(handle));
  pipe->readEvent_ = win32::CreateEventW(true, true, nullptr, nullptr);
  pipe->writeEvent_ = win32::CreateEventW(true, true, nullptr, nullptr);
  return pipe.AutoRelease();
}

ServerPipe::ServerPipe(void* handle) : readEvent_(nullptr), writeEvent_(nullptr), handle_(handle) {}

ServerPipe::~ServerPipe() {
  Close();
  if (writeEvent_ != nullptr) win32::CloseHandle(writeEvent_);
  if (readEvent_ != nullptr) win32::CloseHandle(readEvent_);
}

std::int64_t ServerPipe::Read(void* buffer, std::int64_t length) {
  rzfoundation::data::CheckBuffer(buffer, length);
  void* const handle = handle_.load();
  OVERLAPPED record = {};
  record.hEvent = readEvent_;
  std::uint32_t transferred = 0;
  const std::uint32_t code =
      Complete(win32::ReadFileOverlapped(handle, buffer, rzfoundation::io::TransferLength(length),
                                         &transferred, &record),
               handle, &record, &transferred);
  if (code == ERROR_SUCCESS) return transferred;
  if (code == ERROR_BROKEN_PIPE) return 0;
  rzfoundation::system::RaiseSystemError("ReadFile", code);
}

std::int64_t ServerPipe::Write(const void* buffer, std::int64_t length) {
  rzfoundation::data::CheckBuffer(buffer, length);
  void* const handle = handle_.load();
  OVERLAPPED record = {};
  record.hEvent = writeEvent_;
  std::uint32_t transferred = 0;
  const std::uint32_t code =
      Complete(win32::WriteFileOverlapped(handle, buffer, rzfoundation::io::TransferLength(length),
                                          &transferred, &record),
               handle, &record, &transferred);
  if (code != ERROR_SUCCESS) rzfoundation::system::RaiseSystemError("WriteFile", code);
  return transferred;
}

void ServerPipe::Flush() {}

void ServerPipe::Close() {
  void* const handle = handle_.exchange(INVALID_HANDLE_VALUE);
  if (handle != INVALID_HANDLE_VALUE) win32::CloseHandle(handle);
}

void* ServerPipe::GetHandle() const { return handle_.load(); }

std::uint32_t ServerPipe::Complete(std::uint32_t startCode, void* handle, void* record,
                                   std::uint32_t* transferred) {
  if (startCode != ERROR_IO_PENDING) return startCode;
  // Waits for the record's event, which a Close also sets.
  return win32::GetOverlappedResult(handle, record, transferred, true);
}

}  // namespace

rzfoundation::io::IRZChannel* AdoptServerPipe(void* handle) { return ServerPipe::Adopt(handle); }

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
