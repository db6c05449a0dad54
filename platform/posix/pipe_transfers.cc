/*
 * Carries out reads, writes and client waits on a pipe end as steps that can be repeated. Each
 * Attempt first calls ConnectLocked and ends with its failure code, except that a connect goes on
 * waiting while the pipe is still listening. True means the transfer is over, with its result in
 * `*code`; false means it is to be tried again once the descriptor from Readiness is ready.
 * Progress stays in the object between attempts.
 */
#include "platform/posix/pipe_transfers.h"

#include <errno.h>
#include <sys/socket.h>

#include <new>

#include "platform/posix/errno_map.h"

namespace platform {
namespace {

bool WouldBlock(int errnum) { return errnum == EAGAIN || errnum == EWOULDBLOCK || errnum == EINTR; }

class ReadTransfer : public Transfer {
 public:
  ReadTransfer(PipeObject* pipe, void* buffer, DWORD size)
      : pipe_(pipe), buffer_(buffer), size_(size) {}

  bool Attempt(DWORD* code) override {
    *code = pipe_->ConnectLocked();
    if (*code != ERROR_SUCCESS) return true;
    char peeked;
    // A recv of zero bytes would return 0 and pass for the peer's end, so an empty read peeks at
    // one byte and leaves it queued.
    ssize_t count = size_ == 0 ? recv(pipe_->socket(), &peeked, 1, MSG_PEEK | MSG_DONTWAIT)
                               : recv(pipe_->socket(), buffer_, size_, MSG_DONTWAIT);
    if (count > 0) {
      transferred_ = size_ == 0 ? 0 : static_cast<DWORD>(count);
    } else if (count == 0 || errno == ECONNRESET) {
      *code = ERROR_BROKEN_PIPE;
    } else if (WouldBlock(errno)) {
      return false;
    } else {
      *code = Win32ErrorFromErrno(errno);
    }
    return true;
  }

  pollfd Readiness() const override { return {pipe_->Descriptor(), POLLIN, 0}; }

 private:
  PipeObject* const pipe_;
  void* const buffer_;
  const DWORD size_;
};

class WriteTransfer : public Transfer {
 public:
  WriteTransfer(PipeObject* pipe, const void* buffer, DWORD size)
      : pipe_(pipe), bytes_(static_cast<const char*>(buffer)), size_(size) {}

  bool Attempt(DWORD* code) override {
    *code = pipe_->ConnectLocked();
    if (*code != ERROR_SUCCESS) return true;
    // Progress survives a false return: if 4 of 10 bytes went out, the next attempt sends 6 from
    // offset 4. A size of 0 skips the loop and succeeds.
    while (transferred_ < size_) {
      ssize_t count = send(pipe_->socket(), bytes_ + transferred_, size_ - transferred_,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
      if (count >= 0) {
        transferred_ += static_cast<DWORD>(count);
      } else if (WouldBlock(errno)) {
        // A signal retries at once; only a full send buffer ends the attempt.
        if (errno != EINTR) return false;
      } else {
        *code = errno == EPIPE || errno == ECONNRESET ? ERROR_NO_DATA : Win32ErrorFromErrno(errno);
        return true;
      }
    }
    return true;
  }

  pollfd Readiness() const override { return {pipe_->Descriptor(), POLLOUT, 0}; }

 private:
  PipeObject* const pipe_;
  const char* const bytes_;
  const DWORD size_;
};

class ConnectTransfer : public Transfer {
 public:
  explicit ConnectTransfer(PipeObject* pipe) : pipe_(pipe) {}

  bool Attempt(DWORD* code) override {
    // Cleared before the outcome is known, so a client that arrives after a first attempt found
    // none gives ERROR_SUCCESS, not ERROR_PIPE_CONNECTED.
    bool first = first_;
    first_ = false;
    *code = pipe_->ConnectLocked();
    if (*code == ERROR_PIPE_LISTENING) return false;
    if (*code == ERROR_SUCCESS && first) *code = ERROR_PIPE_CONNECTED;
    return true;
  }

  pollfd Readiness() const override { return {pipe_->listener(), POLLIN, 0}; }

 private:
  PipeObject* const pipe_;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<Transfer> NewReadTransfer(PipeObject* pipe, void* buffer, DWORD size) {
  return std::unique_ptr<Transfer>(new (std::nothrow) ReadTransfer(pipe, buffer, size));
}

std::unique_ptr<Transfer> NewWriteTransfer(PipeObject* pipe, const void* buffer, DWORD size) {
  return std::unique_ptr<Transfer>(new (std::nothrow) WriteTransfer(pipe, buffer, size));
}

std::unique_ptr<Transfer> NewConnectTransfer(PipeObject* pipe) {
  return std::unique_ptr<Transfer>(new (std::nothrow) ConnectTransfer(pipe));
}

}  // namespace platform
