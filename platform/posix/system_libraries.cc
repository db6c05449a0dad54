// LoadLibraryExW and GetProcAddress over a table of the layer's own
// libraries; a module handle is the address of its table entry.
#include <string.h>

#include "platform/posix/system_libraries.h"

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

const Library* FindLibrary(HMODULE module) {
  for (const Library& library : kLibraries) {
    if (module == &library) return &library;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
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
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  const platform::Library* library = platform::FindLibrary(module);
  if (library == nullptr) return nullptr;
  for (size_t i = 0; i < library->functionCount; ++i) {
    if (strcmp(library->functions[i].name, name) == 0) return library->functions[i].address;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// The layer's libraries stay loaded.
BOOL WINAPI FreeLibrary(HMODULE module) { return platform::FindLibrary(module) != nullptr; }
