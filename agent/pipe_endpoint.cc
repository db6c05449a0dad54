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

// One listening instance of the name.
struct PipeEndpoint::Instance {
  // Of the pending connection; the system writes to it until the wait ends.
  OVERLAPPED record;
  void* handle;
  // Set when a client was connected before the wait began, which leaves the
  // record untouched.
  bool connectedAtOnce;
};

PipeEndpoint* PipeEndpoint::Create(const rzfoundation::data::IRZString* name) {
  if (HasServer(name)) RaiseSystemErrorFormat(ERROR_ACCESS_DENIED, "'%@' has a server", name);
  rzfoundation::RZRef<PipeEndpoint> endpoint(new PipeEndpoint(name));
  endpoint->instances_ =
      static_cast<Instance*>(rzfoundation::base::AllocateMemory(kInstances * sizeof(Instance)));
  for (std::int32_t i = 0; i < kInstances; ++i) {
    endpoint->instances_[i].handle = INVALID_HANDLE_VALUE;
  }
  for (void*& event : endpoint->events_) event = win32::CreateEventW(true, false, nullptr, nullptr);
  for (std::int32_t i = 0; i < kInstances; ++i) endpoint->Listen(i, i == 0);
  return endpoint.Detach();
}

PipeEndpoint::PipeEndpoint(const rzfoundation::data::IRZString* name)
    : name_(name->Clone()), events_(), instances_(nullptr) {}

PipeEndpoint::~PipeEndpoint() {
  if (instances_ != nullptr) {
    for (std::int32_t i = 0; i < kInstances; ++i) CloseInstance(i);
    rzfoundation::base::FreeMemory(instances_);
  }
  for (void* event : events_) {
    if (event != nullptr) win32::CloseHandle(event);
  }
}

rzfoundation::io::IRZChannel* PipeEndpoint::Accept() {
  for (std::int32_t i = 0; i < kInstances; ++i) {
    std::uint32_t code = ERROR_SUCCESS;
    if (!HasConnected(i, &code)) continue;
    void* const connected = instances_[i].handle;
    instances_[i].handle = INVALID_HANDLE_VALUE;
    // The name keeps its instances all along: the channel may close the
    // connected one's handle as it takes the connection over.
    try {
      Listen(i, false);
    } catch (...) {
      ::CloseHandle(connected);
      throw;
    }
    if (code == ERROR_SUCCESS) return AdoptServerPipe(connected);
    win32::CloseHandle(connected);
    return nullptr;
  }
  return nullptr;
}

void PipeEndpoint::Listen(std::int32_t index, bool first) {
  LPSECURITY_ATTRIBUTES security = ::PlatformOwnerOnlySecurity();
  if (security == nullptr) {
    RaiseSystemErrorFormat(::GetLastError(), "PlatformOwnerOnlySecurity() failed");
  }
  // The first instance makes sure that no other server has the name: a
  // second agent must not share the clients of the first.
  const DWORD openMode =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  Instance& instance = instances_[index];
  instance.handle =
      win32::CreateNamedPipeW(name_->GetUTF16(), openMode, kPipeMode, PIPE_UNLIMITED_INSTANCES,
                              kBufferSize, kBufferSize, 0, security);
  instance.record = OVERLAPPED{};
  instance.record.hEvent = events_[index];
  win32::ResetEvent(events_[index]);
  instance.connectedAtOnce = false;
  const std::uint32_t code = win32::ConnectNamedPipeOverlapped(instance.handle, &instance.record);
  if (code == ERROR_PIPE_CONNECTED) {
    instance.connectedAtOnce = true;
    win32::SetEvent(events_[index]);
  } else if (code != ERROR_IO_PENDING) {
    // Nothing waits on the record: the instance is of no use.
    ::CloseHandle(instance.handle);
    instance.handle = INVALID_HANDLE_VALUE;
    RaiseSystemErrorFormat(code, "ConnectNamedPipe('%@') failed", name_.Get());
  }
}

bool PipeEndpoint::HasConnected(std::int32_t index, std::uint32_t* code) {
  Instance& instance = instances_[index];
  if (instance.handle == INVALID_HANDLE_VALUE) return false;
  if (instance.connectedAtOnce) {
    *code = ERROR_SUCCESS;
    return true;
  }
  std::uint32_t ignored = 0;
  *code = win32::GetOverlappedResult(instance.handle, &instance.record, &ignored, false);
  return *code != ERROR_IO_INCOMPLETE;
}

void PipeEndpoint::CloseInstance(std::int32_t index) {
  Instance& instance = instances_[index];
  if (instance.handle == INVALID_HANDLE_VALUE) return;
  if (!instance.connectedAtOnce) {
    ::CancelIoEx(instance.handle, &instance.record);
    // Until the cancelled wait has ended the system may still write to the
    // record.
    std::uint32_t ignored = 0;
    win32::GetOverlappedResult(instance.handle, &instance.record, &ignored, true);
  }
  win32::CloseHandle(instance.handle);
  instance.handle = INVALID_HANDLE_VALUE;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
