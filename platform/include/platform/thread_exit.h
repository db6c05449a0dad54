// Notification of thread exit, the part of Win32 that is not a call: on
// Windows it is the loader's thread-detach notification (a TLS callback), on
// Linux the destructor of a thread-specific key.
#ifndef PLATFORM_THREAD_EXIT_H_
#define PLATFORM_THREAD_EXIT_H_

#ifdef __cplusplus
extern "C" {
#endif

// Installs the one function called on every ending thread that stored a
// non-null value in some TLS index (on Windows, on every ending thread), on
// that thread and at most once, while TlsGetValue still returns its values.
// It is not called for the thread that ends the process.
// A null callback turns the notification off.
void PlatformSetThreadExitCallback(void (*callback)(void));

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_THREAD_EXIT_H_
