#include "platform/posix/overlapped.h"

#include <mutex>
#include <new>
#include <utility>

#include "platform/posix/event_object.h"

namespace platform {
namespace {

struct PendingTransfer {
  const HandleObject* owner;
  OVERLAPPED* overlapped;
  std::shared_ptr<EventObject> event;  // null when the record has none
  DWORD thread;
  std::unique_ptr<Transfer> transfer;
};

constexpr size_t kNotPending = static_cast<size_t>(-1);

// Guarded by the signal lock.
std::vector<PendingTransfer>& Pending() {
  static auto* pending = new std::vector<PendingTransfer>;  // outlives every thread
  return *pending;
}

void Complete(OVERLAPPED* overlapped, const Transfer& transfer, DWORD code) {
  overlapped->Internal = code;
  overlapped->InternalHigh = transfer.transferred();
}

// Whatever the result, the end of a pending transfer sets its event.
void EndPending(size_t index, DWORD code) {
  std::vector<PendingTransfer>& pending = Pending();
  PendingTransfer& ended = pending[index];
  Complete(ended.overlapped, *ended.transfer, code);
  if (ended.event != nullptr) ended.event->SetLocked();
  pending.erase(pending.begin() + index);
  WakeWaiters();
}

size_t FindPending(const OVERLAPPED* overlapped) {
  const std::vector<PendingTransfer>& pending = Pending();
  for (size_t i = 0; i < pending.size(); ++i) {
    if (pending[i].overlapped == overlapped) return i;
  }
  return kNotPending;
}

// True when the attempt ended the transfer, which is then no longer pending.
bool AttemptPending(size_t index) {
  DWORD code;
  if (!Pending()[index].transfer->Attempt(&code)) return false;
  EndPending(index, code);
  return true;
}

BOOL Result(const OVERLAPPED* overlapped, DWORD* transferred) {
  if (transferred != nullptr) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  DWORD code = static_cast<DWORD>(overlapped->Internal);
  if (code == ERROR_SUCCESS) return TRUE;
  SetLastError(code);
  return FALSE;
}

// With `lock` holding the signal lock.
BOOL AwaitResult(std::unique_lock<std::mutex>& lock, OVERLAPPED* overlapped, DWORD* transferred,
                 bool wait) {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    try {
      AdvanceTransfers(&fds);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    if (HasOverlappedIoCompleted(overlapped)) return Result(overlapped, transferred);
    if (!wait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    if (!PollUnlocked(lock, &fds, nullptr)) return FALSE;
  }
}

}  // namespace

BOOL RunTransfer(const HandleObject* owner, std::unique_ptr<Transfer> transfer,
                 OVERLAPPED* overlapped, DWORD* transferred) {
  if (transfer == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  OVERLAPPED own = {};
  OVERLAPPED* record = overlapped != nullptr ? overlapped : &own;
  std::shared_ptr<EventObject> event;
  if (record->hEvent != nullptr) {
    event = LookupEvent(record->hEvent);
    if (event == nullptr) return FALSE;
  }
  std::unique_lock<std::mutex> lock(SignalMutex());
  AdvanceTransfers(nullptr);
  if (event != nullptr) event->ResetLocked();
  DWORD code;
  if (transfer->Attempt(&code)) {
    if (code != ERROR_SUCCESS) {
      SetLastError(code);
      return FALSE;
    }
    Complete(record, *transfer, code);
    if (event != nullptr) {
      event->SetLocked();
      WakeWaiters();
    }
    if (transferred != nullptr) *transferred = transfer->transferred();
    return TRUE;
  }
  record->Internal = STATUS_PENDING;
  record->InternalHigh = 0;
  try {
    Pending().push_back(
        {owner, record, std::move(event), GetCurrentThreadId(), std::move(transfer)});
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // A thread that already waits for the event has a transfer to poll now.
  WakeWaiters();
  if (overlapped != nullptr) {
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  BOOL result = AwaitResult(lock, record, transferred, true);
  if (!HasOverlappedIoCompleted(record)) {
    // The record lives on this stack: nothing may refer to it any more.
    DWORD error = GetLastError();
    EndPending(FindPending(record), error);
    SetLastError(error);
  }
  return result;
}

void AdvanceTransfers(std::vector<pollfd>* fds) {
  std::vector<PendingTransfer>& pending = Pending();
  for (size_t i = 0; i < pending.size();) {
    if (AttemptPending(i)) continue;
    if (fds != nullptr) fds->push_back(pending[i].transfer->Readiness());
    ++i;
  }
}

int EndTransfers(const HandleObject* owner, DWORD code, const OVERLAPPED* overlapped,
                 DWORD thread) {
  int ended = 0;
  for (size_t i = Pending().size(); i-- > 0;) {
    const PendingTransfer& pending = Pending()[i];
    if (pending.owner != owner) continue;
    if (overlapped != nullptr ? pending.overlapped != overlapped
                              : thread != 0 && pending.thread != thread) {
      continue;
    }
    EndPending(i, code);
    ++ended;
  }
  return ended;
}

}  // namespace platform

// As on Windows when the record has an event, the handle is not consulted:
// the result of a transfer that ended because its handle was closed can
// still be had.
BOOL WINAPI GetOverlappedResult(HANDLE /*file*/, LPOVERLAPPED overlapped, LPDWORD transferred,
                                BOOL wait) {
  if (overlapped == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::unique_lock<std::mutex> lock(platform::SignalMutex());
  return platform::AwaitResult(lock, overlapped, transferred, wait != FALSE);
}

// The calling thread's transfers on the handle.
BOOL WINAPI CancelIo(HANDLE file) {
  std::shared_ptr<platform::HandleObject> object = platform::LookupHandle(file);
  if (object == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(platform::SignalMutex());
  platform::EndTransfers(object.get(), ERROR_OPERATION_ABORTED, nullptr, GetCurrentThreadId());
  return TRUE;
}

BOOL WINAPI CancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
  std::shared_ptr<platform::HandleObject> object = platform::LookupHandle(file);
  if (object == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(platform::SignalMutex());
  if (platform::EndTransfers(object.get(), ERROR_OPERATION_ABORTED, overlapped, 0) == 0) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
