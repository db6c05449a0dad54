// Gaps between the two C runtimes, filled once.
#ifndef PLATFORM_CRT_H_
#define PLATFORM_CRT_H_

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

// The C runtime's text for an errno value, or null when the value is 0 or
// outside the runtime's table of error texts.
const char* PlatformErrnoText(int code);

// Local calendar time of the given seconds since 1970; false on failure.
int PlatformLocalTime(int64_t seconds, struct tm* out);

// The bytes a block from malloc, calloc or realloc can hold: at least what
// was asked for, more where the C heap rounds up.
size_t PlatformBlockSize(void* block);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_CRT_H_
