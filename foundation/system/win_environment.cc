#include "foundation/system/win_environment.h"

#include <cerrno>
#include <cstdlib>

#include "foundation/base/local_allocator.h"
#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/data/data_wrapper.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_builder.h"
#include "foundation/system/environment_block.h"
#include "foundation/system/environment_variable.h"
#include "foundation/system/paths.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/system_library.h"
#include "foundation/system/win32_calls.h"
#include "foundation/thread/synchronized.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace system {

namespace {

// The longest user name and its terminator.
constexpr DWORD kUserNameCapacity = 257;
// The user's roaming application-data folder.
constexpr int kApplicationDataFolder = 26;

// A text the system writes into a buffer of a size it was asked for first.
// fill(size, buffer) returns the length written, or the size needed when
// the text grew in between, and then the buffer is sized again.
template <class Fill>
data::IRZString* ReadText(std::uint32_t size, Fill fill) {
  // The test is strict because a successful fill leaves the terminator out of its count, while a
  // size request includes it. For C:\Temp the size is 8 and fill returns 7, so the text is taken.
  // If the directory has become C:\Windows in between, fill returns 11, and the loop runs again
  // with a buffer of 11.
  for (;;) {
    data::UTF16Builder text(static_cast<std::int32_t>(size));
    const std::uint32_t length = fill(size, text.GetBuffer());
    if (length < size) return text.TakeAutoreleasedString(static_cast<std::int32_t>(length));
    size = length;
  }
}

// Frees the environment block on every path out of the scope.
class EnvironmentStrings {
 public:
  // If the call raises, the constructor does not complete and the destructor does not run, so
  // block_ is never null when it is freed.
  EnvironmentStrings() : block_(win32::GetEnvironmentStringsW()) {}
  ~EnvironmentStrings() { ::FreeEnvironmentStringsW(block_); }
  // A copy would free the same block a second time.
  EnvironmentStrings(const EnvironmentStrings&) = delete;
  EnvironmentStrings& operator=(const EnvironmentStrings&) = delete;

  const UniChar* Get() const { return block_; }

 private:
  UniChar* const block_;
};

// Made at load, so that its arguments are released at exit only after the
// exit-time work of the layers above, whose threads may still ask for it.
struct EnvironmentAtLoad {
  EnvironmentAtLoad() { IRZEnvironment::Shared(); }
} environmentAtLoad __attribute__((init_priority(200)));

}  // namespace

IRZEnvironment* IRZEnvironment::Shared() {
  alignas(WinEnvironment) static unsigned char storage[sizeof(WinEnvironment)];
  // The initializer of a local static runs once even when threads race here, so the exit handler
  // is registered a single time.
  static WinEnvironment* const environment = [] {
    auto* shared = new (base::kStaticStorage, storage) WinEnvironment;
    std::atexit(&WinEnvironment::ReleaseSharedArguments);
    return shared;
  }();
  return environment;
}

void WinEnvironment::ReleaseSharedArguments() {
  // The process is ending and the monitors may be gone: no lock here.
  auto* environment = static_cast<WinEnvironment*>(Shared());
  IRZType::Release(const_cast<data::IRZList*>(environment->arguments_));
  // Clearing the field keeps a GetArguments call made later during exit from returning the
  // released list.
  environment->arguments_ = nullptr;
}

std::uint32_t WinEnvironment::GetProcessId() { return ::GetCurrentProcessId(); }

void WinEnvironment::Reopen(const data::IRZString* path, const data::IRZString* mode,
                            std::FILE* stream, const char* streamName) {
  data::CheckNotNull(path);
  data::CheckNotNull(mode);
  // The stream's old file is closed even when the new one cannot be opened, so after a failure the
  // stream must not be used as if it were unchanged.
  if (::_wfreopen(path->GetUTF16(), mode->GetUTF16(), stream) == nullptr) {
    // errno is saved at once, before the work of building the message can overwrite it.
    const int code = errno;
    RaisePosixError(code, "_wfreopen('%@', '%@', %s) failed", path, mode, streamName);
  }
}

void WinEnvironment::ReopenStdin(const data::IRZString* path, const data::IRZString* mode) {
  Reopen(path, mode, stdin, "stdin");
}

void WinEnvironment::ReopenStdout(const data::IRZString* path, const data::IRZString* mode) {
  Reopen(path, mode, stdout, "stdout");
}

void WinEnvironment::ReopenStderr(const data::IRZString* path, const data::IRZString* mode) {
  Reopen(path, mode, stderr, "stderr");
}

const data::IRZList* WinEnvironment::GetArguments() {
  thread::RZSynchronized hold(this);
  // Every caller gets the same list, which this object owns; it is not a fresh copy.
  if (arguments_ != nullptr) return arguments_;
  int count = 0;
  UniChar** argv = win32::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Only the block's lifetime matters: the pool gives it back with LocalFree.
  data::DataWrapper::CreateAutoreleased(argv, 0, win32::LocalAllocator::Shared());
  data::IRZMutableList* list = data::MutableListWithCapacity(count);
  for (int i = 0; i < count; ++i) {
    IRZType* argument = data::StringWithUTF16(argv[i]);
    list->AddAll(1, &argument);
  }
  // The field is set last, so an exception while the list is being filled leaves it null and the
  // next call starts over. The clone is the reference that ReleaseSharedArguments gives back.
  arguments_ = list->Clone();
  return arguments_;
}

data::IRZString* WinEnvironment::GetExecutablePath() {
  UniChar path[MAX_PATH];
  // A null module stands for the executable that started the process.
  const std::uint32_t length = win32::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return data::StringWithChars(path, length);
}

data::IRZString* WinEnvironment::GetEnv(const data::IRZString* name,
                                        data::IRZString* defaultValue) {
  data::CheckNotNull(name);
  thread::RZSynchronized hold(this);
  const UniChar* text = name->GetUTF16();
  // This calls the system directly because the win32 wrapper raises for a missing variable. Here a
  // size of 0 goes to ValueOfZeroSize together with the name, the default and the error code.
  const DWORD size = ::GetEnvironmentVariableW(text, nullptr, 0);
  if (size == 0) return ValueOfZeroSize(name, defaultValue, ::GetLastError());
  return ReadText(size, [text](std::uint32_t capacity, UniChar* buffer) {
    return win32::GetEnvironmentVariableW(text, buffer, capacity);
  });
}

void WinEnvironment::SetEnv(const data::IRZString* name, const data::IRZString* value) {
  data::CheckNotNull(name);
  thread::RZSynchronized hold(this);
  win32::SetEnvironmentVariableW(name->GetUTF16(), value != nullptr ? value->GetUTF16() : nullptr);
}

data::IRZMutableMap* WinEnvironment::GetEnvironment() {
  thread::RZSynchronized hold(this);
  data::IRZMutableMap* variables = data::MutableMapWithCapacity(0);
  EnvironmentStrings block;
  PutEnvironmentEntries(block.Get(), variables);
  return variables;
}

data::IRZString* WinEnvironment::GetCurrentDirectory() {
  thread::RZSynchronized hold(this);
  // The current directory belongs to the whole process, and the lock orders only the callers of
  // this object. A longer path set by a direct system call in between is handled by the retry in
  // ReadText.
  return ReadText(win32::GetCurrentDirectoryW(0, nullptr), win32::GetCurrentDirectoryW);
}

void WinEnvironment::SetCurrentDirectory(const data::IRZString* path) {
  data::CheckNotNull(path);
  thread::RZSynchronized hold(this);
  win32::SetCurrentDirectoryW(path->GetUTF16());
}

data::IRZString* WinEnvironment::GetTempPath() {
  // No lock is held: the path depends on variables such as TMP, and if it grows between the two
  // calls ReadText asks again.
  return ReadText(win32::GetTempPathW(0, nullptr), win32::GetTempPathW);
}

data::IRZString* WinEnvironment::GetNullDevice() { return RZ_LITERAL("NUL"); }

data::IRZString* WinEnvironment::GetUserName() {
  UniChar name[kUserNameCapacity];
  std::uint32_t size = kUserNameCapacity;
  win32::GetUserNameW(name, &size);
  // On return size counts the terminator too, so the text is read up to its terminator and size is
  // not used as a length.
  return data::StringWithUTF16(name);
}

data::IRZString* WinEnvironment::GetHomeDirectory() {
  data::IRZString* home = GetEnv(RZ_LITERAL("USERPROFILE"), nullptr);
  // The null device's name stands in when GetEnv gives null, so callers get a text in either case.
  return home != nullptr ? home : GetNullDevice();
}

data::IRZString* WinEnvironment::GetAppDataDirectory(const data::IRZString* subPath) {
  UniChar folder[MAX_PATH];
  // Passing false means a missing folder is not created; the call then fails and raises.
  if (!CallSHGetSpecialFolderPathW(folder, kApplicationDataFolder, false)) {
    base::RaiseException("GetAppDataDirectory() failed");
  }
  data::IRZString* path = data::StringWithUTF16(folder);
  return subPath != nullptr ? PathCombine(path, subPath) : path;
}

}  // namespace system
}  // namespace rzfoundation
