#include <errno.h>
#include <linux/membarrier.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include "platform/posix/win32_api.h"

void WINAPI Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) pause();
  }
  int saved_errno = errno;
  struct timespec remaining = {static_cast<time_t>(milliseconds / 1000),
                               static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep writes back the time left, so a signal does not shorten the wait.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
  errno = saved_errno;
}

// Whether another thread ran is not known here; the library ignores it.
BOOL WINAPI SwitchToThread(void) {
  sched_yield();
  return TRUE;
}

namespace {

bool ExpeditedMembarrier() {
  // Registering again is harmless; it must precede the first barrier.
  return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 &&
         syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
}

// Without the system call: taking write access away from a page that this
// process has written makes the kernel flush it from the translation caches
// of every processor running one of its threads, by an interrupt that is a
// full barrier there.
std::mutex barrier_page_mutex;  // guards barrier_page
void* barrier_page = nullptr;

void PageProtectionBarrier() {
  std::lock_guard<std::mutex> lock(barrier_page_mutex);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (barrier_page == nullptr) {
    void* page = mmap(nullptr, static_cast<size_t>(page_size), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    barrier_page = page;
  }
  mprotect(barrier_page, static_cast<size_t>(page_size), PROT_READ | PROT_WRITE);
  *static_cast<volatile char*>(barrier_page) = 1;
  mprotect(barrier_page, static_cast<size_t>(page_size), PROT_NONE);
}

}  // namespace

void WINAPI FlushProcessWriteBuffers(void) {
  int saved_errno = errno;
  if (!ExpeditedMembarrier()) PageProtectionBarrier();
  errno = saved_errno;
}
