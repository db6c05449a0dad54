#include "foundation/io/pipe_listener.h"

#include <vector>

#include "foundation/base/exception.h"
#include "foundation/base/rz_memory.h"
#include "foundation/io/pipe_channel.h"
#include "foundation/io/server_pipe.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win/pipe_calls.h"
#include "foundation/system/win32_calls.h"
#include "platform/pipe_security.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

namespace {

using system::RaiseSystemErrorFormat;

// The size the server asks for each direction's buffer; a request or an
// answer larger than this simply takes several transfers.
constexpr DWORD kBufferSize = 8192;

constexpr DWORD kPipeMode =
    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;

// Whether a server answers on the pipe. The first instance's flag makes the
// same test where the system keeps it, but not every system does.
bool HasServer(const data::IRZString* name) {
  try {
    PipeChannel::Open(name, PipeChannel::kReadMode | PipeChannel::kWriteMode)->Close();
    return true;
  } catch (const RZFileNotFound&) {
    return false;
  } catch (const system::RZSysError& error) {
    if (error.Code() == ERROR_PIPE_BUSY) return true;
    throw;
  }
}

}  // namespace

struct ListenerWake::System {
  // Manual-reset.
  void* event;
};

// One listening instance of the name.
struct PipeListenerInstance {
  // Of the pending connection; the system writes to it until the wait ends.
  OVERLAPPED record;
  // INVALID_HANDLE_VALUE while the instance could not be made again.
  void* handle;
  // Set when a client was connected before the wait began, which leaves the
  // record untouched.
  bool connectedAtOnce;
};

struct PipeListener::System {
  // The records must stay where they are while the system may write to
  // them: the block never moves.
  PipeListenerInstance instances[kInstances];
  // Owned; the event of each instance's pending connection.
  void* events[kInstances];

  // A new listening instance in the place of index, waiting for its client.
  void Listen(const data::IRZString* name, std::int32_t index, bool first);
  // Whether the client of index has connected; the connection's result code
  // in *code.
  bool HasConnected(std::int32_t index, std::uint32_t* code);
  // Ends the wait of the instance of index and closes it.
  void CloseInstance(std::int32_t index);
};

ListenerWake* ListenerWake::Create() {
  RZRef<ListenerWake> wake(new ListenerWake);
  wake->system_ = new System{win32::CreateEventW(true, false, nullptr, nullptr)};
  return wake.AutoRelease();
}

ListenerWake::ListenerWake() : system_(nullptr) {}

ListenerWake::~ListenerWake() {
  if (system_ == nullptr) return;
  win32::CloseHandle(system_->event);
  delete system_;
}

void ListenerWake::Set() { win32::SetEvent(system_->event); }

void ListenerWake::Reset() { win32::ResetEvent(system_->event); }

PipeListener* PipeListener::Create(const data::IRZString* name) {
  if (HasServer(name)) RaiseSystemErrorFormat(ERROR_ACCESS_DENIED, "'%@' has a server", name);
  RZRef<PipeListener> listener(new PipeListener(name));
  System* system = new System;
  listener->system_ = system;
  for (std::int32_t i = 0; i < kInstances; ++i) system->instances[i].handle = INVALID_HANDLE_VALUE;
  for (void*& event : system->events) event = nullptr;
  for (void*& event : system->events) event = win32::CreateEventW(true, false, nullptr, nullptr);
  for (std::int32_t i = 0; i < kInstances; ++i) system->Listen(listener->name_.Get(), i, i == 0);
  return listener.Detach();
}

PipeListener::PipeListener(const data::IRZString* name) : name_(name->Clone()), system_(nullptr) {}

PipeListener::~PipeListener() {
  if (system_ == nullptr) return;
  for (std::int32_t i = 0; i < kInstances; ++i) system_->CloseInstance(i);
  for (void* event : system_->events) {
    if (event != nullptr) win32::CloseHandle(event);
  }
  delete system_;
}

IRZChannel* PipeListener::Accept() {
  for (std::int32_t i = 0; i < kInstances; ++i) {
    std::uint32_t code = ERROR_SUCCESS;
    if (!system_->HasConnected(i, &code)) continue;
    void* const connected = system_->instances[i].handle;
    system_->instances[i].handle = INVALID_HANDLE_VALUE;
    // The name keeps its instances all along: the channel may close the
    // connected one's handle as it takes the connection over. An instance
    // that cannot be made now is made again before the next wait, which
    // raises what keeps it: the client that has connected is served all the
    // same.
    try {
      system_->Listen(name_.Get(), i, false);
    } catch (const base::IRZException&) {
    }
    if (code == ERROR_SUCCESS) return AdoptServerPipe(connected);
    win32::CloseHandle(connected);
    return nullptr;
  }
  return nullptr;
}

std::int32_t PipeListener::Await(PipeListener* const* listeners, std::int32_t count,
                                 const ListenerWake* wake, std::uint32_t milliseconds) {
  std::vector<void*> events;
  for (std::int32_t i = 0; i < count; ++i) {
    System* system = listeners[i]->system_;
    for (std::int32_t j = 0; j < kInstances; ++j) {
      if (system->instances[j].handle == INVALID_HANDLE_VALUE) {
        system->Listen(listeners[i]->name_.Get(), j, false);
      }
      events.push_back(system->events[j]);
    }
  }
  events.push_back(wake->system_->event);
  const std::uint32_t signalled = win32::WaitForMultipleObjects(
      static_cast<std::uint32_t>(events.size()), events.data(), milliseconds);
  if (signalled >= events.size()) return kTimedOut;
  return static_cast<std::int32_t>(signalled) / kInstances;
}

void PipeListener::System::Listen(const data::IRZString* name, std::int32_t index, bool first) {
  LPSECURITY_ATTRIBUTES security = ::PlatformOwnerOnlySecurity();
  if (security == nullptr) {
    RaiseSystemErrorFormat(::GetLastError(), "PlatformOwnerOnlySecurity() failed");
  }
  // The first instance makes sure that no other server has the name: a
  // second server must not share the clients of the first.
  const DWORD openMode =
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  PipeListenerInstance& instance = instances[index];
  instance.handle =
      win32::CreateNamedPipeW(name->GetUTF16(), openMode, kPipeMode, PIPE_UNLIMITED_INSTANCES,
                              kBufferSize, kBufferSize, 0, security);
  instance.record = OVERLAPPED{};
  instance.record.hEvent = events[index];
  win32::ResetEvent(events[index]);
  instance.connectedAtOnce = false;
  const std::uint32_t code = win32::ConnectNamedPipeOverlapped(instance.handle, &instance.record);
  if (code == ERROR_PIPE_CONNECTED) {
    instance.connectedAtOnce = true;
    win32::SetEvent(events[index]);
  } else if (code != ERROR_IO_PENDING) {
    // Nothing waits on the record: the instance is of no use.
    ::CloseHandle(instance.handle);
    instance.handle = INVALID_HANDLE_VALUE;
    RaiseSystemErrorFormat(code, "ConnectNamedPipe('%@') failed", name);
  }
}

bool PipeListener::System::HasConnected(std::int32_t index, std::uint32_t* code) {
  PipeListenerInstance& instance = instances[index];
  if (instance.handle == INVALID_HANDLE_VALUE) return false;
  if (instance.connectedAtOnce) {
    *code = ERROR_SUCCESS;
    return true;
  }
  std::uint32_t ignored = 0;
  *code = win32::GetOverlappedResult(instance.handle, &instance.record, &ignored, false);
  return *code != ERROR_IO_INCOMPLETE;
}

void PipeListener::System::CloseInstance(std::int32_t index) {
  PipeListenerInstance& instance = instances[index];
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

}  // namespace io
}  // namespace rzfoundation
