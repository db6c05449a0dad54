// LoadLibraryExW and GetProcAddress over a table of the layer's own
// libraries, whose module handle is the address of its table entry; any
// other file is a shared object opened with dlopen, whose handle is the
// module handle.
#include <dlfcn.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/system_libraries.h"
#include "platform/posix/utf16.h"

namespace platform {
namespace {

struct LibraryFunction {
  const char* name;
  FARPROC address;
};

struct Library {
  const char16_t* name;  // lower case, without ".dll"
  const LibraryFunction* functions;
  size_t functionCount;
};

// Any function pointer converts to and from void (*)(void) without a
// warning about the types.
template <typename Function>
FARPROC AsFarProc(Function function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(function));
}

const LibraryFunction kShlwapiFunctions[] = {
    {"PathCombineW", AsFarProc(PathCombineW)},
    {"PathFindFileNameW", AsFarProc(PathFindFileNameW)},
};

const LibraryFunction kShell32Functions[] = {
    {"CommandLineToArgvW", AsFarProc(CommandLineToArgvW)},
    {"SHGetSpecialFolderPathW", AsFarProc(SHGetSpecialFolderPathW)},
};

const Library kLibraries[] = {
    {u"shlwapi", kShlwapiFunctions, sizeof(kShlwapiFunctions) / sizeof(kShlwapiFunctions[0])},
    {u"shell32", kShell32Functions, sizeof(kShell32Functions) / sizeof(kShell32Functions[0])},
};

WCHAR ToLower(WCHAR c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

// Names compare without case, the ".dll" that Windows adds to a name
// without extension optional.
bool NamesLibrary(LPCWSTR fileName, const char16_t* name) {
  for (; *name != 0; ++fileName, ++name) {
    if (ToLower(*fileName) != *name) return false;
  }
  for (const char16_t* extension = u".dll"; *fileName != 0; ++fileName, ++extension) {
    if (*extension == 0 || ToLower(*fileName) != *extension) return false;
  }
  return true;
}

const Library* FindOwnLibrary(HMODULE module) {
  for (const Library& library : kLibraries) {
    if (module == &library) return &library;
  }
  return nullptr;
}

// The handles dlopen gave out, once per FreeLibrary still owed, so that a
// handle the layer never made reaches neither dlsym nor dlclose.
class SharedObjects {
 public:
  static SharedObjects& Shared() {
    static auto* objects = new SharedObjects;  // outlives every thread
    return *objects;
  }

  HMODULE Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) handles_.push_back(handle);
    return static_cast<HMODULE>(handle);
  }

  bool IsOpen(HMODULE module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(handles_.begin(), handles_.end(), module) != handles_.end();
  }

  bool Close(HMODULE module) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find(handles_.begin(), handles_.end(), module);
    if (found == handles_.end()) return false;
    handles_.erase(found);
    dlclose(module);
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<void*> handles_;
};

// The file name as the system writes it: UTF-8, with "/" for "\".
bool ToSystemPath(LPCWSTR fileName, std::string* path) {
  if (!ToUtf8(fileName, path)) return false;
  std::replace(path->begin(), path->end(), '\\', '/');
  return true;
}

}  // namespace
}  // namespace platform

HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE /*file*/, DWORD /*flags*/) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  for (const platform::Library& library : platform::kLibraries) {
    if (platform::NamesLibrary(fileName, library.name)) {
      return const_cast<platform::Library*>(&library);
    }
  }
  std::string path;
  if (!platform::ToSystemPath(fileName, &path)) return nullptr;
  // An empty name would open the program itself.
  HMODULE module = path.empty() ? nullptr : platform::SharedObjects::Shared().Open(path);
  if (module == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (const platform::Library* library = platform::FindOwnLibrary(module)) {
    for (size_t i = 0; i < library->functionCount; ++i) {
      if (strcmp(library->functions[i].name, name) == 0) return library->functions[i].address;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (!platform::SharedObjects::Shared().IsOpen(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* address = dlsym(module, name);
  if (address == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(address);
}

// The layer's own libraries stay loaded.
BOOL WINAPI FreeLibrary(HMODULE module) {
  if (platform::FindOwnLibrary(module) != nullptr ||
      platform::SharedObjects::Shared().Close(module)) {
    return TRUE;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}
