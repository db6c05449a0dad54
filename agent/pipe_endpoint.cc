#include "agent/pipe_endpoint.h"

#include "agent/server_pipe.h"

#include "foundation/base/rz_memory.h"
#include "foundation/io/pipe_channel.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "platform/pipe_security.h"
#include "platform/win32.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace {

namespace win32 = rzfoundation::win32;
using rzfoundation::system::RaiseSystemErrorFormat;

// The size the agent asks for each direction's buffer; a request or an
// answer larger than this simply takes several transfers.
constexpr DWORD kBufferSize = 8192;

constexpr DWORD kPipeMode =
    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;

// Whether a server answers on the pipe. The first instance's flag makes the
// same test where the system keeps it, but not every system does.
bool HasServer(const rzfoundation::data::IRZString* name) {
  namespace io = rzfoundation::io;
  try {
    io::PipeChannel::Open(name, io::PipeChannel::kReadMode | io::PipeChannel::kWriteMode)->Close();
    return true;
  } catch (const io::RZFileNotFound&) {
    return false;
  } catch (const rzfoundation::system::RZSysError& error) {
    if (error.Code() == ERROR_PIPE_BUSY) return true;
    throw;
  }
}

}  // namespace

PipeEndpoint* PipeEndpoint::Create(const rzfoundation::data::IRZString* name) {
  if (HasServer(name)) RaiseSystemErrorFormat(ERROR_ACCESS_DENIED, "'%@' has a server", name);
  rzfoundation::RZRef<PipeEndpoint> endpoint(new PipeEndpoint(name));
  endpoint->event_ = win32::CreateEventW(true, false, nullptr, nullptr);
  endpoint->record_ = rzfoundation::base::AllocateMemory(sizeof(OVERLAPPED));
  endpoint->Listen(true);
  return endpoint.Detach();
}

PipeEndpoint::PipeEndpoint(const rzfoundation::data::IRZString* name)
    : name_(name->Clone()),
      event_(nullptr),
      record_(nullptr),
      instance_(INVALID_HANDLE_VALUE),
      connectedAtOnce_(false) {}

PipeEndpoint::~PipeEndpoint() {
  CloseInstance();
  rzfoundation::base::FreeMemory(record_);
  if (event_ != nullptr) win32::CloseHandle(event_);
}

rzfoundation::io::IRZChannel* PipeEndpoint::Accept() {
  std::uint32_t ignored = 0;
  const std::uint32_t code = connectedAtOnce_
                                 ? ERROR_SUCCESS
                                 : win32::GetOverlappedResult(instance_, record_, &ignored, false);
  void* const connected = instance_;
  instance_ = INVALID_HANDLE_VALUE;
  // The name keeps an instance all along: the channel may close the
  // connected one's handle as it takes the connection over.
  try {
    Listen(false);
  } catch (...) {
    ::CloseHandle(connected);
    throw;
  }
  if (code == ERROR_SUCCESS) return AdoptServerPipe(connected);
  win32::CloseHandle(connected);
  return nullptr;
}

void PipeEndpoint::Listen(bool first) {
  LPSECURITY_ATTRIBUTES security = ::PlatformOwnerOnlySecurity();
  if (security == nullptr) {
    RaiseSystemErrorFormat(::GetLastError(), "PlatformOwnerOnlySecurity() failed");
  }
  // The first instance makes sure that no other server has the name: a
  // second agent must not share the clients of the first.
  const DWORD openMode =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  instance_ =
      win32::CreateNamedPipeW(name_->GetUTF16(), openMode, kPipeMode, PIPE_UNLIMITED_INSTANCES,
                              kBufferSize, kBufferSize, 0, security);
  auto* record = static_cast<OVERLAPPED*>(record_);
  *record = OVERLAPPED{};
  record->hEvent = event_;
  win32::ResetEvent(event_);
  connectedAtOnce_ = false;
  const std::uint32_t code = win32::ConnectNamedPipeOverlapped(instance_, record);
  if (code == ERROR_PIPE_CONNECTED) {
    connectedAtOnce_ = true;
    win32::SetEvent(event_);
  } else if (code != ERROR_IO_PENDING) {
    RaiseSystemErrorFormat(code, "ConnectNamedPipe('%@') failed", name_.Get());
  }
}

void PipeEndpoint::CloseInstance() {
  if (instance_ == INVALID_HANDLE_VALUE) return;
  if (!connectedAtOnce_) {
    ::CancelIoEx(instance_, static_cast<OVERLAPPED*>(record_));
    // Until the cancelled wait has ended the system may still write to the
    // record.
    std::uint32_t ignored = 0;
    win32::GetOverlappedResult(instance_, record_, &ignored, true);
  }
  win32::CloseHandle(instance_);
  instance_ = INVALID_HANDLE_VALUE;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
