#include "platform/crt.h"

#include <malloc.h>
#include <string.h>

const char* PlatformErrnoText(int code) {
  // strerrordesc_np bounds the lookup by the C library's own table; entry 0
  // ("Success") is not an error text.
  return code > 0 ? strerrordesc_np(code) : nullptr;
}

int PlatformLocalTime(int64_t seconds, struct tm* out) {
  time_t time = static_cast<time_t>(seconds);
  return localtime_r(&time, out) != nullptr;
}

size_t PlatformBlockSize(void* block) { return malloc_usable_size(block); }
