/*
 * A host's first Invoke, made with no agent running: prints the nanoseconds
 * from the call to its result, which include the library's start of the
 * agent. Exits non-zero when the call fails.
 */
#include <stdio.h>
#include <time.h>

#include "hestalclient.h"

static long long Nanoseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

int main(void) {
  const long long start = Nanoseconds();
  char* response = Invoke("echo", "upper", "x");
  const long long elapsed = Nanoseconds() - start;
  if (response == NULL) return 1;
  FreeBuffer(response);
  printf("%lld\n", elapsed);
  Terminate();
  return 0;
}
