// Whether the process is ending with its other threads already gone. On
// Windows a process that exits stops every other thread where it stood, and
// only then detaches its DLLs: what those threads held (a lock, a transfer
// under way, a count) stays held for good, so exit-time work must not wait
// on it or close it. On Linux exit() runs the exit-time work while the other
// threads run on, and that work must end them itself.
#ifndef PLATFORM_PROCESS_EXIT_H_
#define PLATFORM_PROCESS_EXIT_H_

#ifdef __cplusplus
extern "C" {
#endif

// Nonzero once the loader has begun to detach this DLL from an exiting
// process; always 0 on Linux and in a program that is not a DLL.
int PlatformOtherThreadsStopped(void);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_PROCESS_EXIT_H_
