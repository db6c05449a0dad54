// PipeListener: the server side of one pipe name, one implementation per
// system on the system's own model. Clients can connect as soon as it is
// made, whatever the number of connections it has handed over already.
//
// On Windows, instances of the name always listen for the next clients,
// each with an overlapped connection and an event of its own: the instance
// a client connects to is handed over, and a new one takes its place as
// soon as the server accepts, so that a client never finds the pipe busy
// and takes the server for gone. On Linux one non-blocking Unix socket
// listens on the name; an accept is one system call, whatever the number of
// connections open, and their number is bounded by descriptors only.
//
// Await waits in the system's way (the instances' events and the wake's,
// or a poll on the listening sockets and the wake's descriptor).
#ifndef FOUNDATION_IO_PIPE_LISTENER_H_
#define FOUNDATION_IO_PIPE_LISTENER_H_

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/base/type.h"
#include "foundation/data/string.h"
#include "foundation/io/channel.h"

namespace rzfoundation {
namespace io {

// ListenerWake: ends a PipeListener::Await from another thread; stays set
// until Reset.
class ListenerWake final : public IRZType {
 public:
  // Autoreleased, not set.
  static ListenerWake* Create();
  ~ListenerWake() override;

  // From any thread; on Linux also from a signal handler (one write to an
  // eventfd).
  void Set();
  void Reset();

 private:
  friend class PipeListener;
  struct System;

  ListenerWake();

  // Owned.
  System* system_;
};

class PipeListener final : public IRZType {
 public:
  // The instances that listen at once on Windows. A client takes one as it
  // connects, and its replacement listens only once the server's thread has
  // woken up to accept; meanwhile the others serve the clients that come
  // next.
  static constexpr std::int32_t kInstances = 2;

  // What Await returns when its time passed.
  static constexpr std::int32_t kTimedOut = -1;

  // Owned, so that the name is given up as soon as its owner lets it go (on
  // Linux its socket file removed, unless another server has replaced it).
  // Listens at once. Raises RZAccessDenied when another server has the name
  // already, the system error of the failing call otherwise. Only the
  // user's own processes are admitted.
  static PipeListener* Create(const data::IRZString* name);

  ~PipeListener() override;

  // Borrowed.
  const data::IRZString* GetName() const { return name_.Get(); }
  // The channel of a client that has connected (AdoptServerPipe),
  // autoreleased; null when no client waits, or when it left before it was
  // served. A failure to accept (no descriptors left) raises its system
  // error and leaves the listener as it was: a later Accept tries again. On
  // Windows an instance that cannot be made in the place of the one handed
  // over is made again by the next Await.
  IRZChannel* Accept();

  // Waits for at most milliseconds (thread::kInfiniteWait for no limit)
  // until a client may wait on one of listeners, count of them (borrowed):
  // that one's index; or until wake (borrowed) is set: count; or kTimedOut.
  // Raises what keeps it from waiting (on Windows, an instance that cannot
  // be made in the place of one that failed before).
  static std::int32_t Await(PipeListener* const* listeners, std::int32_t count,
                            const ListenerWake* wake, std::uint32_t milliseconds);

 private:
  struct System;

  explicit PipeListener(const data::IRZString* name);

  const RZRef<data::IRZString> name_;
  // Owned.
  System* system_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // FOUNDATION_IO_PIPE_LISTENER_H_
