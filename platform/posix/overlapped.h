// Overlapped transfers. The layer has no thread of its own, so pending
// transfers move on while the process's threads call in: a thread that waits
// (a wait function, GetOverlappedResult, a transfer without a record) polls
// the descriptors of the transfers it waits for, by their event or record,
// and of those that no other thread waits for, and makes an attempt at each
// that its descriptor reports ready. A pending transfer thus ends as soon as
// a thread waits for it, or waits for anything while no one waits for it, as
// if the system had moved it on. A transfer that loses its last waiter is
// taken on by the other waiting threads; one that no thread has waited for
// yet waits for the next thread to begin or wake in a wait. The start of a
// transfer first makes an attempt at its handle's pending transfers of the
// same direction, so that none is overtaken. Every attempt is made of
// non-blocking system calls under the signal lock, so that two threads
// never run one transfer at once, and a transfer that has ended (completed,
// cancelled, or its handle closed) never touches the caller's buffer again.
#ifndef PLATFORM_POSIX_OVERLAPPED_H_
#define PLATFORM_POSIX_OVERLAPPED_H_

#include <poll.h>

#include <memory>
#include <vector>

#include "platform/posix/wait.h"

namespace platform {

// One transfer on the object that started it. The object ends its pending
// transfers (EndTransfers) before it closes, so it outlives them; and since a
// transfer's first attempt sees a closed object, none is left pending on one.
class Transfer {
 public:
  Transfer() = default;
  virtual ~Transfer() = default;

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // With the signal lock held: one non-blocking step. True when the transfer
  // has ended, with `*code` the Win32 code of its result; false while it
  // waits for its descriptor.
  virtual bool Attempt(DWORD* code) = 0;

  // With the signal lock held: the descriptor and events that let the next
  // attempt make progress; with no descriptor (-1), every turn makes one.
  virtual pollfd Readiness() const = 0;

  // The bytes moved so far.
  DWORD transferred() const { return transferred_; }

 protected:
  DWORD transferred_ = 0;
};

// Runs `transfer` of `owner` as ReadFile and the like do on an overlapped
// handle: the record's event is reset and a first attempt made. A transfer
// that ended at once fills in the record (and sets the event when it
// succeeded) and gives TRUE or FALSE with its code, `*transferred` the bytes
// moved; one that did not stays pending and gives FALSE with ERROR_IO_PENDING.
// Without a record the call waits for the end, as a synchronous call does.
// A null transfer (one that could not be allocated) fails with
// ERROR_NOT_ENOUGH_MEMORY.
BOOL RunTransfer(const HandleObject* owner, std::unique_ptr<Transfer> transfer,
                 OVERLAPPED* overlapped, DWORD* transferred);

// With the signal lock held: makes an attempt at each pending transfer that
// `waiter` watches and that may move on (none failed since its descriptor
// was last reported ready), and adds the readiness of those still pending to
// `fds`.
void AdvanceTransfers(const Waiter& waiter, std::vector<pollfd>* fds);

// With the signal lock held: lets the next attempt go ahead for the pending
// transfers whose descriptors `polled` reports ready.
void MarkReady(const std::vector<pollfd>& polled);

// With the signal lock held: whether `waiter` waits for a pending transfer
// that no other waiter waits for.
bool LeavesTransfersUnwatched(const Waiter& waiter);

// Whether some pending transfer has no waiter that moves transfers on, read
// without the lock: a wait for objects that no transfer signals then moves
// transfers on as well.
bool TransferAwaitsAWaiter();

// With the signal lock held: refreshes TransferAwaitsAWaiter after the
// pending transfers or their waiters changed.
void RecountWatchedTransfers();

// With the signal lock held: calls `visit` for the event of each pending
// transfer that has one, once per transfer.
void VisitPendingEvents(void (*visit)(Waitable* event));

// In a forked child, with the signal lock held: forgets the pending
// transfers that threads other than the calling one started, without an
// attempt or an end, and leaves their events as they are. Their descriptors
// are the parent's too, where those transfers go on: a wait of the child's
// would move them on and take the parent's bytes. The waiters that move
// transfers on must have been forgotten first.
void ForgetOtherThreadsTransfers();

// With the signal lock held: ends pending transfers of `owner` with `code`,
// setting their events: the one of `overlapped` when it is given, else those
// started by the thread `thread` when that is not 0, else all. Returns how
// many ended.
int EndTransfers(const HandleObject* owner, DWORD code, const OVERLAPPED* overlapped, DWORD thread);

}  // namespace platform

#endif  // PLATFORM_POSIX_OVERLAPPED_H_
