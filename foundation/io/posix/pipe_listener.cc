/*
 * Listens for the clients of one pipe name on a non-blocking Unix socket and lets another thread
 * end the wait through an eventfd. The serving thread calls Await, then Accept on the listener
 * whose index came back, and must be ready for a null there. Both classes start with a null
 * system_ and fill it once their descriptor exists, so that the destructor of a half-made object
 * has nothing to close.
 */
#include "foundation/io/pipe_listener.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "foundation/io/server_pipe.h"
#include "foundation/system/sys_error.h"
#include "foundation/thread/to_milliseconds.h"
#include "foundation/util/log.h"
#include "platform/pipe_security.h"
#include "platform/posix/pipe_sockets.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

struct ListenerWake::System {
  // An eventfd, non-blocking: readable while set.
  int fd;
};

struct PipeListener::System {
  // Listening, non-blocking.
  int fd;
  PlatformPipeSocketFile file;
};

ListenerWake* ListenerWake::Create() {
  RZRef<ListenerWake> wake(new ListenerWake);
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) system::RaiseSystemError("eventfd", ::PlatformErrorFromErrno(errno));
  wake->system_ = new System{fd};
  return wake.AutoRelease();
}

ListenerWake::ListenerWake() : system_(nullptr) {}

ListenerWake::~ListenerWake() {
  if (system_ == nullptr) return;
  close(system_->fd);
  delete system_;
}

// Adds 1 to the eventfd's counter, which stays readable until Reset, so a Set that comes before
// Await still ends it. The loop repeats the write for an interrupting signal and for no other
// failure.
void ListenerWake::Set() {
  const std::uint64_t one = 1;
  // A full counter is set already.
  while (write(system_->fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// One read takes the counter back to 0, however often Set ran. If the wake is not set, the read
// fails with EAGAIN instead of blocking, and the loop ends.
void ListenerWake::Reset() {
  std::uint64_t count;
  while (read(system_->fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

PipeListener* PipeListener::Create(const data::IRZString* name) {
  RZRef<PipeListener> listener(new PipeListener(name));
  PlatformPipeSocketFile file;
  const int fd = ::PlatformListenPipeSocket(listener->name_->GetUTF16(), &file);
  if (fd < 0) {
    // Taken first, before another call can replace the thread's last error.
    const DWORD code = ::GetLastError();
    const UniChar* refusal = ::PlatformPipeRefusal();
    if (refusal != nullptr) {
      system::RaiseSystemErrorFormat(code, "Listen('%@') failed: %S", listener->name_.Get(),
                                     refusal);
    }
    // Tested after the refusal's own text, which tells more: without one, a denied access is
    // reported as a name that is already served.
    if (code == ERROR_ACCESS_DENIED) {
      system::RaiseSystemErrorFormat(code, "'%@' has a server", listener->name_.Get());
    }
    system::RaiseSystemErrorFormat(code, "Listen('%@') failed", listener->name_.Get());
  }
  listener->system_ = new System{fd, file};
  return listener.Detach();
}

PipeListener::PipeListener(const data::IRZString* name) : name_(name->Clone()), system_(nullptr) {}

PipeListener::~PipeListener() {
  if (system_ == nullptr) return;
  ::PlatformClosePipeListener(system_->fd, &system_->file);
  delete system_;
}

IRZChannel* PipeListener::Accept() {
  const int fd = ::PlatformAcceptPipeSocket(system_->fd);
  // The descriptor travels as the pointer's value. AdoptServerPipe owns it from here and closes it
  // if it cannot make the channel.
  if (fd >= 0) return AdoptServerPipe(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  const DWORD code = ::GetLastError();
  if (code == ERROR_PIPE_LISTENING) return nullptr;
  // A refused client is logged and reported as no client, so that it does not end the server's
  // loop with an exception.
  if (code == ERROR_ACCESS_DENIED) {
    util::LogAt(util::kLogWarn, "A client of another user was refused on %@", name_.Get());
    return nullptr;
  }
  system::RaiseSystemErrorFormat(code, "Accept('%@') failed", name_.Get());
}

std::int32_t PipeListener::Await(PipeListener* const* listeners, std::int32_t count,
                                 const ListenerWake* wake, std::uint32_t milliseconds) {
  // One slot more than there are listeners: with two of them, slots 0 and 1 are theirs and slot 2,
  // whose index equals count, is the wake's.
  std::vector<pollfd> ready(static_cast<std::size_t>(count) + 1);
  for (std::int32_t i = 0; i < count; ++i) ready[i] = pollfd{listeners[i]->system_->fd, POLLIN, 0};
  ready[count] = pollfd{wake->system_->fd, POLLIN, 0};
  const int timeout = milliseconds == thread::kInfiniteWait ? -1 : static_cast<int>(milliseconds);
  const int found = poll(ready.data(), ready.size(), timeout);
  if (found < 0) {
    // A signal ends the wait early, as the time would.
    if (errno == EINTR) return kTimedOut;
    system::RaiseSystemError("poll", ::PlatformErrorFromErrno(errno));
  }
  // The lowest index wins, so a waiting client is reported ahead of a wake set at the same moment;
  // the wake stays set for a later Await. Errors that poll reports unasked count as ready too.
  for (std::int32_t i = 0; i <= count; ++i) {
    if (ready[i].revents != 0) return i;
  }
  return kTimedOut;
}

}  // namespace io
}  // namespace rzfoundation
