// The thread-exit notification as the TLS emulation sees it.
#ifndef PLATFORM_POSIX_THREAD_EXIT_HOOK_H_
#define PLATFORM_POSIX_THREAD_EXIT_HOOK_H_

namespace platform {

// Calls the installed thread-exit callback, if any, on the ending thread.
void RunThreadExitCallback();

// Ends the calling thread's TLS values now rather than at its very end: runs
// the callback if the thread has stored any, then frees them.
void EndThreadSlots();

}  // namespace platform

#endif  // PLATFORM_POSIX_THREAD_EXIT_HOOK_H_
