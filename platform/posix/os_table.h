// The operating-system entry points the emulation calls, gathered in one
// table so that a test can replace an entry and drive a call's failure path.
#ifndef PLATFORM_POSIX_OS_TABLE_H_
#define PLATFORM_POSIX_OS_TABLE_H_

#include <pthread.h>
#include <pwd.h>
#include <stddef.h>
#include <sys/types.h>

namespace platform {

struct OsTable {
  void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
  int (*munmap)(void* address, size_t length);
  void* (*malloc)(size_t size);
  void* (*calloc)(size_t count, size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
  size_t (*malloc_usable_size)(void* block);
  int (*pthread_key_create)(pthread_key_t* key, void (*destructor)(void*));
  int (*pthread_setspecific)(pthread_key_t key, const void* value);
  void* (*pthread_getspecific)(pthread_key_t key);
  int (*pthread_create)(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                        void* argument);
  int (*backtrace)(void** frames, int size);
  pid_t (*getpid)(void);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  int (*getpwuid_r)(uid_t uid, struct passwd* entry, char* buffer, size_t size,
                    struct passwd** result);
};

// The entries in use; initially the C library's own functions.
extern OsTable os;

}  // namespace platform

#endif  // PLATFORM_POSIX_OS_TABLE_H_
