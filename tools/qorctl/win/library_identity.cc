// The loaded library on Windows: the module that holds the export, its file
// name, and the product version of that file's version resource.
#include "platform/win32.h"

#include <cwchar>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "tools/qorctl/library_identity.h"

namespace qorctl {
namespace {

std::string Utf8(const wchar_t* text) {
  rzfoundation::base::AutoReleaseScope pool;
  return rzfoundation::data::StringWithUTF16(text)->GetUTF8();
}

std::string SystemError(const char* call) {
  return std::string(call) + "() failed with system error " + std::to_string(GetLastError());
}

// The module's file name, however long.
bool ModuleFileName(HMODULE module, std::wstring* name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, buffer.data(), buffer.size());
    if (length == 0) return false;
    if (length < buffer.size()) {
      name->assign(buffer.data(), length);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

bool IdentifyLibrary(const void* exportAddress, LibraryIdentity* identity, std::string* error) {
  HMODULE module;
  std::wstring file;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(exportAddress), &module)) {
    *error = SystemError("GetModuleHandleExW");
    return false;
  }
  if (!ModuleFileName(module, &file)) {
    *error = SystemError("GetModuleFileNameW");
    return false;
  }
  identity->path = Utf8(file.c_str());
  DWORD ignored;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::vector<unsigned char> block(size);
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
    *error = "the library " + identity->path +
             " has no version resource: it is not the client library, or an old one";
    return false;
  }
  // The strings of the resource's first language and code page.
  struct Translation {
    WORD language;
    WORD codePage;
  } * translation;
  UINT length;
  wchar_t* version;
  wchar_t key[64];
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(Translation) ||
      std::swprintf(key, sizeof(key) / sizeof(key[0]),
                    L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation->language,
                    translation->codePage) < 0 ||
      !VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&version), &length) ||
      length == 0) {
    *error = "the version resource of " + identity->path + " names no product version";
    return false;
  }
  identity->version = Utf8(version);
  return true;
}

}  // namespace qorctl
