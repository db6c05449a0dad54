// The system-call wrappers: each performs its call, tests the call's own
// failure value and raises the system error naming the call, with the
// thread's last error code. Handles are void*, as the system's HANDLE is.
#ifndef FOUNDATION_SYSTEM_WIN32_CALLS_H_
#define FOUNDATION_SYSTEM_WIN32_CALLS_H_

#include <cstddef>
#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace win32 {

// A function resolved from a loaded library; cast to its real type to call it.
using ProcAddress = void (*)();

void CloseHandle(void* handle);
// source is a handle of the current process (or the current-thread pseudo
// handle); the new handle belongs to the current process too.
void* DuplicateHandle(void* source, std::uint32_t desiredAccess, bool inheritHandle,
                      std::uint32_t options);

void* CreateEventW(bool manualReset, bool initialState, void* securityAttributes,
                   const UniChar* name);
void SetEvent(void* event);
void ResetEvent(void* event);
// The wait result: signalled (0) or WAIT_TIMEOUT (258).
std::uint32_t WaitForSingleObject(void* handle, std::uint32_t milliseconds);
// Waits for any of the handles; the index of the signalled one or WAIT_TIMEOUT.
std::uint32_t WaitForMultipleObjects(std::uint32_t count, void* const* handles,
                                     std::uint32_t milliseconds);

void SetThreadPriority(void* thread, int priority);
int GetThreadPriority(void* thread);

std::uint32_t TlsAlloc();
// Null is a value like any other unless the last error says otherwise.
void* TlsGetValue(std::uint32_t index);
void TlsSetValue(std::uint32_t index, void* value);
void TlsFree(std::uint32_t index);

void* VirtualAlloc(void* address, std::size_t size, std::uint32_t allocationType,
                   std::uint32_t protect);
void VirtualFree(void* address, std::size_t size, std::uint32_t freeType);

// The number of bytes read or written; overlapped may be null.
std::uint32_t ReadFile(void* file, void* buffer, std::uint32_t length, void* overlapped);
std::uint32_t WriteFile(void* file, const void* buffer, std::uint32_t length, void* overlapped);
// Null when the process has no such handle.
void* GetStdHandle(std::int32_t which);

// The length written, or the size needed including the terminator when the
// buffer is too small (as the calls themselves count).
std::uint32_t GetTempPathW(std::uint32_t size, UniChar* buffer);
std::uint32_t GetCurrentDirectoryW(std::uint32_t size, UniChar* buffer);
void SetCurrentDirectoryW(const UniChar* path);
std::uint32_t GetModuleFileNameW(void* module, UniChar* buffer, std::uint32_t size);
// 0 is a result, not a failure, while the last error is 0 (an empty value).
std::uint32_t GetEnvironmentVariableW(const UniChar* name, UniChar* buffer, std::uint32_t size);
// A null value removes the variable.
void SetEnvironmentVariableW(const UniChar* name, const UniChar* value);
UniChar* GetEnvironmentStringsW();
// size: in the buffer's capacity, out the length written with the terminator.
void GetUserNameW(UniChar* buffer, std::uint32_t* size);
// A block the caller frees with LocalFree.
UniChar** CommandLineToArgvW(const UniChar* commandLine, int* argumentCount);

void* LoadLibraryExW(const UniChar* fileName, void* file, std::uint32_t flags);
ProcAddress GetProcAddress(void* module, const char* name);

// The client end of the pipe fileName; the invalid handle value never comes
// back. A refused open (the access denied code) says why after
// "CreateFile('<name>') failed: ": the folder or server and what is wrong
// with it where the platform tells, else that the pipe is another user's.
void* CreateFileW(const UniChar* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                  void* securityAttributes, std::uint32_t creationDisposition,
                  std::uint32_t flagsAndAttributes, void* templateFile);
// Raises the failure code of an open of the pipe or file fileName as
// CreateFileW does.
[[noreturn]] void RaiseCreateFileError(std::uint32_t code, const UniChar* fileName);
// A refused pipe server fails the open the way a refused open does. A
// refusal says why: as the platform tells, or else as the step that refused
// it (fallback) implies.
[[noreturn]] void RaiseOpenError(std::uint32_t code, const UniChar* fileName,
                                 const UniChar* fallback);
// info is the system's SHELLEXECUTEINFOW record, filled by the caller.
void ShellExecuteExW(void* info);

}  // namespace win32
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_WIN32_CALLS_H_
