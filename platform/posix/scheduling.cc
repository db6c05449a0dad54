/*
 * Maps thread pauses onto sched_yield, pause and nanosleep, with errno left unchanged by a timed
 * sleep.
 */
#include <errno.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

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
