/*
 * Keeps the process's list of unfinished overlapped transfers and moves them on under the signal
 * lock. RunTransfer makes the first attempt and lists a transfer that did not end; waiting threads
 * make later attempts through AdvanceTransfers, and MarkReady lets a transfer try again after a
 * poll. A listed transfer that ends goes through EndPending, which fills in its record before it
 * wakes the waiters. RunTransfer, CancelIo and CancelIoEx take the lock themselves; the other
 * functions that touch the list expect it held.
 */
#include "platform/posix/overlapped.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <utility>

#include "platform/posix/event_object.h"

namespace platform {
namespace {

struct PendingTransfer {
  // Compared by address only. The record below belongs to the caller and must stay valid until the
  // transfer ends, since the result is written there.
  const HandleObject* owner;
  OVERLAPPED* overlapped;
  std::shared_ptr<EventObject> event;  // null when the record has none
  DWORD thread;
  std::unique_ptr<Transfer> transfer;
  // Its last attempt failed and no poll has reported its descriptor ready
  // since: another attempt would fail as well.
  bool quiet;
};

constexpr size_t kNotPending = static_cast<size_t>(-1);

// Guarded by the signal lock.
std::vector<PendingTransfer>& Pending() {
  static auto* pending = new std::vector<PendingTransfer>;  // outlives every thread
  return *pending;
}

// Whether a pending transfer has no waiter; written with the signal lock held.
std::atomic<bool> unwatched_transfer{false};

// Internal holds the Win32 code itself, which Result hands to SetLastError without translation.
void Complete(OVERLAPPED* overlapped, const Transfer& transfer, DWORD code) {
  overlapped->Internal = code;
  overlapped->InternalHigh = transfer.transferred();
}

// Whatever the result, the end of a pending transfer sets its event.
void EndPending(size_t index, DWORD code) {
  std::vector<PendingTransfer>& pending = Pending();
  PendingTransfer& ended = pending[index];
  Complete(ended.overlapped, *ended.transfer, code);
  // The event and the record pointer are taken out first, because the erase below destroys the
  // entry that `ended` refers to. It also shifts later entries down by one, so indexes above this
  // one are stale after the call.
  std::shared_ptr<EventObject> event = std::move(ended.event);
  OVERLAPPED* record = ended.overlapped;
  if (event != nullptr) event->EndTransfer();
  pending.erase(pending.begin() + index);
  WakeWaitersOfRecord(record);
  RecountWatchedTransfers();
}

size_t FindPending(const OVERLAPPED* overlapped) {
  const std::vector<PendingTransfer>& pending = Pending();
  for (size_t i = 0; i < pending.size(); ++i) {
    if (pending[i].overlapped == overlapped) return i;
  }
  return kNotPending;
}

bool HasDescriptor(const Transfer& transfer) { return transfer.Readiness().fd >= 0; }

// True when the attempt ended the transfer, which is then no longer pending.
bool AttemptPending(size_t index) {
  PendingTransfer& attempted = Pending()[index];
  DWORD code;
  if (!attempted.transfer->Attempt(&code)) {
    // A transfer without a descriptor never goes quiet: no poll could report it ready, so it would
    // not be tried again.
    attempted.quiet = HasDescriptor(*attempted.transfer);
    return false;
  }
  EndPending(index, code);
  return true;
}

bool Awaits(const Waiter& waiter, const PendingTransfer& pending) {
  return waiter.AwaitsRecord(pending.overlapped) ||
         (pending.event != nullptr && waiter.AwaitsObject(pending.event.get()));
}

// A waiter takes on its own transfers and also those that no other waiter awaits, so that these do
// not stand still.
bool Watches(const Waiter& waiter, const PendingTransfer& pending) {
  return Awaits(waiter, pending) ||
         !OtherWaiterAwaits(&waiter, pending.event.get(), pending.overlapped);
}

// Before a new transfer of `owner` in the direction of `events` makes its
// first attempt, so that it does not overtake one that could move on.
void AdvanceTransfersOf(const HandleObject* owner, short events) {
  std::vector<PendingTransfer>& pending = Pending();
  for (size_t i = 0; i < pending.size();) {
    if (pending[i].owner == owner && pending[i].transfer->Readiness().events == events &&
        AttemptPending(i)) {
      // The ended entry is gone and the next one has moved to index i, so i stays. If entry 1 of 3
      // ends, the old entry 2 is looked at next, again as 1.
      continue;
    }
    ++i;
  }
}

BOOL Result(const OVERLAPPED* overlapped, DWORD* transferred) {
  // The count is given for failures too, so a cancelled transfer still tells how many bytes it had
  // moved.
  if (transferred != nullptr) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  DWORD code = static_cast<DWORD>(overlapped->Internal);
  if (code == ERROR_SUCCESS) return TRUE;
  SetLastError(code);
  return FALSE;
}

BOOL AwaitResult(OVERLAPPED* overlapped, DWORD* transferred, bool wait) {
  Waiter waiter(overlapped);
  // Without `wait` the deadline is the present moment, so an unfinished transfer gives
  // ERROR_IO_INCOMPLETE; a null deadline sets no limit.
  const WaitDeadline now = std::chrono::steady_clock::now();
  switch (waiter.Wait(wait ? nullptr : &now)) {
    case WaitEnd::kSatisfied:
      return Result(overlapped, transferred);
    case WaitEnd::kTimedOut:
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    case WaitEnd::kFailed:
      break;
  }
  return FALSE;
}

}  // namespace

BOOL RunTransfer(const HandleObject* owner, std::unique_ptr<Transfer> transfer,
                 OVERLAPPED* overlapped, DWORD* transferred) {
  if (transfer == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // A call without a record uses this one on the stack, so that both kinds of call share the path
  // below.
  OVERLAPPED own = {};
  OVERLAPPED* record = overlapped != nullptr ? overlapped : &own;
  std::shared_ptr<EventObject> event;
  if (record->hEvent != nullptr) {
    // Looked up before any attempt, so that a bad event handle fails the call before bytes move.
    event = LookupEvent(record->hEvent);
    if (event == nullptr) return FALSE;
  }
  std::unique_lock<std::mutex> lock(SignalMutex());
  AdvanceTransfersOf(owner, transfer->Readiness().events);
  // Reset only after the older transfers were advanced: one of them may share this event and set
  // it as it ends.
  if (event != nullptr) event->Reset();
  DWORD code;
  if (transfer->Attempt(&code)) {
    if (code != ERROR_SUCCESS) {
      SetLastError(code);
      return FALSE;
    }
    Complete(record, *transfer, code);
    if (event != nullptr) event->Set();
    if (transferred != nullptr) *transferred = transfer->transferred();
    return TRUE;
  }
  record->Internal = STATUS_PENDING;
  record->InternalHigh = 0;
  // The list takes over the reference, so a plain pointer is kept for StartTransfer, which is
  // called only once the entry is in the list. The lock keeps the entry there until then.
  EventObject* awaited = event.get();
  try {
    // Worked out before the push, whose initializer moves `transfer` away before it reaches the
    // last member.
    const bool quiet = HasDescriptor(*transfer);
    Pending().push_back(
        {owner, record, std::move(event), GetCurrentThreadId(), std::move(transfer), quiet});
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (awaited != nullptr) awaited->StartTransfer();
  RecountWatchedTransfers();
  if (overlapped != nullptr) {
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  // Other threads need the signal lock to move transfers on, so it is not held during the wait.
  lock.unlock();
  BOOL result = AwaitResult(record, transferred, true);
  lock.lock();
  // Checked again under the lock, because another thread may have ended the transfer after the
  // wait failed; FindPending would then find no entry to end.
  if (!HasOverlappedIoCompleted(record)) {
    // The record lives on this stack: nothing may refer to it any more.
    DWORD error = GetLastError();
    // The wait's error becomes the transfer's result and is set again afterwards, in case ending
    // the transfer changed it.
    EndPending(FindPending(record), error);
    SetLastError(error);
  }
  return result;
}

void AdvanceTransfers(const Waiter& waiter, std::vector<pollfd>* fds) {
  std::vector<PendingTransfer>& pending = Pending();
  for (size_t i = 0; i < pending.size();) {
    if (!Watches(waiter, pending[i])) {
      ++i;
      continue;
    }
    // A transfer that ended is not polled, and i stays because the next entry has moved into its
    // place.
    if (!pending[i].quiet && AttemptPending(i)) continue;
    fds->push_back(pending[i].transfer->Readiness());
    ++i;
  }
}

void MarkReady(const std::vector<pollfd>& polled) {
  for (const pollfd& fd : polled) {
    // Any returned event counts, so a hang-up or an error also leads to an attempt, which can then
    // report it.
    if (fd.revents == 0) continue;
    for (PendingTransfer& pending : Pending()) {
      pollfd readiness = pending.transfer->Readiness();
      // Both fields must match: a descriptor polled for input wakes the pending reads on it, but
      // not a write waiting for output. Several transfers may match one entry.
      if (readiness.fd == fd.fd && readiness.events == fd.events) pending.quiet = false;
    }
  }
}

bool LeavesTransfersUnwatched(const Waiter& waiter) {
  for (const PendingTransfer& pending : Pending()) {
    if (Awaits(waiter, pending) &&
        !OtherWaiterAwaits(&waiter, pending.event.get(), pending.overlapped)) {
      return true;
    }
  }
  return false;
}

bool TransferAwaitsAWaiter() { return unwatched_transfer.load(); }

void RecountWatchedTransfers() {
  bool unwatched = false;
  for (const PendingTransfer& pending : Pending()) {
    // A null first argument leaves no waiter out of the search.
    if (!OtherWaiterAwaits(nullptr, pending.event.get(), pending.overlapped)) unwatched = true;
  }
  // Stored once, after the whole count, so that readers without the lock never see a passing
  // false.
  unwatched_transfer.store(unwatched);
}

void VisitPendingEvents(void (*visit)(Waitable* event)) {
  for (const PendingTransfer& pending : Pending()) {
    if (pending.event != nullptr) visit(pending.event.get());
  }
}

void ForgetOtherThreadsTransfers() {
  std::vector<PendingTransfer>& pending = Pending();
  const DWORD self = GetCurrentThreadId();
  const auto startedElsewhere = [self](const PendingTransfer& transfer) {
    return transfer.thread != self;
  };
  // A pass of its own before the erase, since remove_if moves entries about and the events of the
  // removed ones could not be reached afterwards.
  for (const PendingTransfer& transfer : pending) {
    if (startedElsewhere(transfer) && transfer.event != nullptr) transfer.event->ForgetTransfer();
  }
  pending.erase(std::remove_if(pending.begin(), pending.end(), startedElsewhere), pending.end());
  RecountWatchedTransfers();
}

int EndTransfers(const HandleObject* owner, DWORD code, const OVERLAPPED* overlapped,
                 DWORD thread) {
  int ended = 0;
  // Runs from the back, because EndPending erases entry i and shifts only those after it, which
  // were already looked at.
  for (size_t i = Pending().size(); i-- > 0;) {
    const PendingTransfer& pending = Pending()[i];
    if (pending.owner != owner) continue;
    // A given record decides alone and `thread` is then ignored; without one, thread 0 matches
    // every thread.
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
  return platform::AwaitResult(overlapped, transferred, wait != FALSE);
}

// The calling thread's transfers on the handle.
BOOL WINAPI CancelIo(HANDLE file) {
  std::shared_ptr<platform::HandleObject> object = platform::LookupHandle(file);
  if (object == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(platform::SignalMutex());
  // Succeeds even when nothing was pending, unlike CancelIoEx, which reports ERROR_NOT_FOUND.
  platform::EndTransfers(object.get(), ERROR_OPERATION_ABORTED, nullptr, GetCurrentThreadId());
  return TRUE;
}

BOOL WINAPI CancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
  std::shared_ptr<platform::HandleObject> object = platform::LookupHandle(file);
  if (object == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(platform::SignalMutex());
  // Thread 0 reaches the transfers of all threads; a null record ends everything pending on the
  // handle.
  if (platform::EndTransfers(object.get(), ERROR_OPERATION_ABORTED, overlapped, 0) == 0) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
