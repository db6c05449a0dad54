#include "platform/crt.h"

#include <malloc.h>
#include <stdlib.h>

const char* PlatformErrnoText(int code) {
  return code > 0 && code < _sys_nerr ? _sys_errlist[code] : nullptr;
}

int PlatformLocalTime(int64_t seconds, struct tm* out) {
  time_t time = static_cast<time_t>(seconds);
  return localtime_s(out, &time) == 0;
}

size_t PlatformBlockSize(void* block) { return _msize(block); }
