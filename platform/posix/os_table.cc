/*
 * Fills the table by position, so a new entry must take the same place here as in OsTable. It
 * stays non-const for replacement.
 */
#include "platform/posix/os_table.h"

#include <execinfo.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

OsTable os = {
    ::mmap,
    ::munmap,
    ::malloc,
    ::calloc,
    ::realloc,
    ::free,
    ::malloc_usable_size,
    ::pthread_key_create,
    ::pthread_setspecific,
    ::pthread_getspecific,
    ::pthread_create,
    ::backtrace,
    ::getpid,
    ::readlink,
    ::getpwuid_r,
};

}  // namespace platform
