// The thread-exit notification as the TLS emulation sees it.
#ifndef PLATFORM_POSIX_THREAD_EXIT_HOOK_H_
#define PLATFORM_POSIX_THREAD_EXIT_HOOK_H_

namespace platform {

// Calls the installed thread-exit callback, if any, on the ending thread.
void RunThreadExitCallback();

}  // namespace platform

#endif  // PLATFORM_POSIX_THREAD_EXIT_HOOK_H_
