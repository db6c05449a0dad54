#include "foundation/system/win32_calls.h"

#include "foundation/system/sys_error.h"
#include "platform/pipe_security.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace win32 {

using system::RaiseSystemError;
using system::RaiseSystemErrorFormat;

void CloseHandle(void* handle) {
  // This can raise, so a destructor that calls it has to catch the exception or the program
  // terminates.
  if (!::CloseHandle(handle)) RaiseSystemError("CloseHandle", ::GetLastError());
}

void* DuplicateHandle(void* source, std::uint32_t desiredAccess, bool inheritHandle,
                      std::uint32_t options) {
  HANDLE target = nullptr;
  // Duplicating the current-thread pseudo handle gives a real handle to that thread. The pseudo
  // handle itself means whichever thread uses it, so it cannot be passed to another thread. The
  // caller closes the new handle.
  if (!::DuplicateHandle(::GetCurrentProcess(), source, ::GetCurrentProcess(), &target,
                         desiredAccess, inheritHandle, options)) {
    RaiseSystemError("DuplicateHandle", ::GetLastError());
  }
  return target;
}

void* CreateEventW(bool manualReset, bool initialState, void* securityAttributes,
                   const UniChar* name) {
  HANDLE event = ::CreateEventW(static_cast<LPSECURITY_ATTRIBUTES>(securityAttributes), manualReset,
                                initialState, name);
  // Failure is null here, not the invalid handle value. If a named event exists already, the call
  // succeeds with a handle to it, and manualReset and initialState have no effect.
  if (event == nullptr) RaiseSystemError("CreateEvent", ::GetLastError());
  return event;
}

void SetEvent(void* event) {
  if (!::SetEvent(event)) RaiseSystemError("SetEvent", ::GetLastError());
}

void ResetEvent(void* event) {
  if (!::ResetEvent(event)) RaiseSystemError("ResetEvent", ::GetLastError());
}

std::uint32_t WaitForSingleObject(void* handle, std::uint32_t milliseconds) {
  const DWORD result = ::WaitForSingleObject(handle, milliseconds);
  // Only WAIT_FAILED raises. A timeout comes back as an ordinary result, so the caller has to test
  // for it before relying on the object being signalled.
  if (result == WAIT_FAILED) RaiseSystemError("WaitForSingleObject", ::GetLastError());
  return result;
}

std::uint32_t WaitForMultipleObjects(std::uint32_t count, void* const* handles,
                                     std::uint32_t milliseconds) {
  // FALSE asks for any one handle, not all. If several are signalled the lowest index wins: with
  // handles 1 and 2 of three ready the result is 1, so the array order sets the priority. A count
  // above MAXIMUM_WAIT_OBJECTS (64) fails and raises.
  const DWORD result = ::WaitForMultipleObjects(count, handles, FALSE, milliseconds);
  if (result == WAIT_FAILED) RaiseSystemError("WaitForMultipleObjects", ::GetLastError());
  return result;
}

void SetThreadPriority(void* thread, int priority) {
  if (!::SetThreadPriority(thread, priority)) {
    RaiseSystemError("SetThreadPriority", ::GetLastError());
  }
}

int GetThreadPriority(void* thread) {
  const int priority = ::GetThreadPriority(thread);
  // Zero and negative numbers are real priorities, so failure has a marker of its own outside
  // their range.
  if (priority == THREAD_PRIORITY_ERROR_RETURN) {
    RaiseSystemError("GetThreadPriority", ::GetLastError());
  }
  return priority;
}

std::uint32_t TlsAlloc() {
  const DWORD index = ::TlsAlloc();
  // Index 0 is a valid slot, so the test has to be against TLS_OUT_OF_INDEXES and not against
  // zero.
  if (index == TLS_OUT_OF_INDEXES) RaiseSystemError("TlsAlloc", ::GetLastError());
  return index;
}

void* TlsGetValue(std::uint32_t index) {
  void* value = ::TlsGetValue(index);
  // The system call sets the last error to ERROR_SUCCESS when it succeeds, which is how a stored
  // null is told from a failure. A successful call therefore wipes the thread's earlier error
  // code; read that code first if it is still needed.
  if (value == nullptr) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_SUCCESS) RaiseSystemError("TlsGetValue", code);
  }
  return value;
}

void TlsSetValue(std::uint32_t index, void* value) {
  if (!::TlsSetValue(index, value)) RaiseSystemError("TlsSetValue", ::GetLastError());
}

void TlsFree(std::uint32_t index) {
  if (!::TlsFree(index)) RaiseSystemError("TlsFree", ::GetLastError());
}

void* VirtualAlloc(void* address, std::size_t size, std::uint32_t allocationType,
                   std::uint32_t protect) {
  void* block = ::VirtualAlloc(address, size, allocationType, protect);
  if (block == nullptr) {
    RaiseSystemErrorFormat(::GetLastError(), "VirtualAlloc(size = %x) failed", size);
  }
  return block;
}

void VirtualFree(void* address, std::size_t size, std::uint32_t freeType) {
  // With MEM_RELEASE the size has to be 0 and the address the one VirtualAlloc returned; anything
  // else fails and raises.
  if (!::VirtualFree(address, size, freeType)) RaiseSystemError("VirtualFree", ::GetLastError());
}

std::uint32_t ReadFile(void* file, void* buffer, std::uint32_t length, void* overlapped) {
  DWORD read = 0;
  // At the end of a file the call succeeds with 0 bytes, so 0 is returned and not raised. A
  // pending overlapped read or a closed pipe peer counts as a failure here and raises;
  // ReadFileOverlapped is the one that reports those as codes.
  if (!::ReadFile(file, buffer, length, &read, static_cast<LPOVERLAPPED>(overlapped))) {
    RaiseSystemError("ReadFile", ::GetLastError());
  }
  return read;
}

std::uint32_t WriteFile(void* file, const void* buffer, std::uint32_t length, void* overlapped) {
  DWORD written = 0;
  if (!::WriteFile(file, buffer, length, &written, static_cast<LPOVERLAPPED>(overlapped))) {
    RaiseSystemError("WriteFile", ::GetLastError());
  }
  return written;
}

void* GetStdHandle(std::int32_t which) {
  HANDLE handle = ::GetStdHandle(static_cast<DWORD>(which));
  if (handle == INVALID_HANDLE_VALUE) {
    RaiseSystemErrorFormat(::GetLastError(), "GetStdHandle(%d) failed", which);
  }
  return handle;
}

std::uint32_t GetTempPathW(std::uint32_t size, UniChar* buffer) {
  const DWORD length = ::GetTempPathW(size, buffer);
  // Only 0 raises. A buffer that is too small is not an error, so callers compare the result with
  // size, as ReadText does.
  if (length == 0) RaiseSystemError("GetTempPath", ::GetLastError());
  return length;
}

std::uint32_t GetCurrentDirectoryW(std::uint32_t size, UniChar* buffer) {
  const DWORD length = ::GetCurrentDirectoryW(size, buffer);
  if (length == 0) RaiseSystemError("GetCurrentDirectory", ::GetLastError());
  return length;
}

void SetCurrentDirectoryW(const UniChar* path) {
  if (!::SetCurrentDirectoryW(path)) {
    RaiseSystemErrorFormat(::GetLastError(), "SetCurrentDirectory('%S') failed", path);
  }
}

std::uint32_t GetModuleFileNameW(void* module, UniChar* buffer, std::uint32_t size) {
  const DWORD length = ::GetModuleFileNameW(static_cast<HMODULE>(module), buffer, size);
  if (length == 0) RaiseSystemError("GetModuleFileName", ::GetLastError());
  return length;
}

std::uint32_t GetEnvironmentVariableW(const UniChar* name, UniChar* buffer, std::uint32_t size) {
  // The call leaves the last error alone on success, and an empty value
  // returns 0 as well: only a code set by this call tells a failure.
  ::SetLastError(ERROR_SUCCESS);
  const DWORD length = ::GetEnvironmentVariableW(name, buffer, size);
  if (length == 0) {
    const DWORD code = ::GetLastError();
    // A missing variable sets ERROR_ENVVAR_NOT_FOUND and raises. A caller for whom absence is
    // normal has to find that out beforehand, as WinEnvironment::GetEnv does.
    if (code != ERROR_SUCCESS) {
      RaiseSystemErrorFormat(code, "GetEnvironmentVariable('%S') failed", name);
    }
  }
  return length;
}

void SetEnvironmentVariableW(const UniChar* name, const UniChar* value) {
  if (!::SetEnvironmentVariableW(name, value)) {
    RaiseSystemErrorFormat(::GetLastError(), "SetEnvironmentVariable('%S', '%S') failed", name,
                           value);
  }
}

UniChar* GetEnvironmentStringsW() {
  // The block belongs to the caller, who gives it back with FreeEnvironmentStringsW.
  UniChar* block = ::GetEnvironmentStringsW();
  if (block == nullptr) RaiseSystemError("GetEnvironmentStrings", ::GetLastError());
  return block;
}

void GetUserNameW(UniChar* buffer, std::uint32_t* size) {
  // DWORD and std::uint32_t are distinct types of the same width, so the value goes through a
  // local instead of a pointer cast. A failure raises before the copy back and leaves *size as it
  // was.
  DWORD capacity = *size;
  if (!::GetUserNameW(buffer, &capacity)) RaiseSystemError("GetUserName", ::GetLastError());
  *size = capacity;
}

UniChar** CommandLineToArgvW(const UniChar* commandLine, int* argumentCount) {
  UniChar** arguments = ::CommandLineToArgvW(commandLine, argumentCount);
  if (arguments == nullptr) RaiseSystemError("CommandLineToArgvW", ::GetLastError());
  return arguments;
}

void* LoadLibraryExW(const UniChar* fileName, void* file, std::uint32_t flags) {
  HMODULE module = ::LoadLibraryExW(fileName, file, flags);
  if (module == nullptr) {
    RaiseSystemErrorFormat(::GetLastError(), "LoadLibraryEx('%S', %x) failed", fileName, flags);
  }
  return module;
}

ProcAddress GetProcAddress(void* module, const char* name) {
  FARPROC function = ::GetProcAddress(static_cast<HMODULE>(module), name);
  // name has to be real text. An ordinal packed into the pointer, which the system call accepts,
  // would be read as a string by this message.
  if (function == nullptr) {
    RaiseSystemErrorFormat(::GetLastError(), "GetProcAddress('%s') failed", name);
  }
  return reinterpret_cast<ProcAddress>(function);
}

void* CreateFileW(const UniChar* fileName, std::uint32_t desiredAccess, std::uint32_t shareMode,
                  void* securityAttributes, std::uint32_t creationDisposition,
                  std::uint32_t flagsAndAttributes, void* templateFile) {
  HANDLE file = ::CreateFileW(fileName, desiredAccess, shareMode,
                              static_cast<LPSECURITY_ATTRIBUTES>(securityAttributes),
                              creationDisposition, flagsAndAttributes, templateFile);
  if (file == INVALID_HANDLE_VALUE) {
    RaiseCreateFileError(::GetLastError(), fileName);
  }
  return file;
}

void RaiseOpenError(std::uint32_t code, const UniChar* fileName, const UniChar* fallback) {
  if (code != ERROR_ACCESS_DENIED)
    RaiseSystemErrorFormat(code, "CreateFile('%S') failed", fileName);
  const UniChar* reason = ::PlatformPipeRefusal();
  RaiseSystemErrorFormat(code, "CreateFile('%S') failed: %S", fileName,
                         reason != nullptr ? reason : fallback);
}

void RaiseCreateFileError(std::uint32_t code, const UniChar* fileName) {
  RaiseOpenError(code, fileName, PLATFORM_WIDE("the pipe belongs to another user"));
}

void ShellExecuteExW(void* info) {
  // The cast checks nothing: info has to point to the wide form of the record, with cbSize already
  // set.
  if (!::ShellExecuteExW(static_cast<SHELLEXECUTEINFOW*>(info))) {
    RaiseSystemError("ShellExecuteEx", ::GetLastError());
  }
}

}  // namespace win32
}  // namespace rzfoundation
