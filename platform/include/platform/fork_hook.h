// What runs around a fork of the process, the part of POSIX that Win32 has
// no counterpart of: on Linux, handlers that pthread_atfork runs around
// every fork; on Windows, where no process forks, nothing.
#ifndef PLATFORM_FORK_HOOK_H_
#define PLATFORM_FORK_HOOK_H_

#ifdef __cplusplus
extern "C" {
#endif

// Adds handlers that run around every fork of the process; any may be null.
// prepare runs on the forking thread before the fork, parent after it in the
// parent, child after it in the child, whose one thread is the one that
// forked: a child handler must not wait for a lock that some other thread
// of the parent may have held at the fork. Handlers added later prepare
// before those added earlier and run after them in the parent and the
// child. The layer's own handlers, which hold its own locks across the fork,
// come before any added here: a handler may use the layer's calls.
// Returns 0, or the errno value when the handlers cannot be kept; on
// Windows it keeps nothing and returns 0.
int PlatformAddForkHandlers(void (*prepare)(void), void (*parent)(void), void (*child)(void));

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_FORK_HOOK_H_
