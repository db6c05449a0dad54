/*
 * Calls three shlwapi and shell32 functions through addresses found at run time. Each wrapper
 * picks its library object and hands Resolve the atomic slot kept for that function. An empty slot
 * leads through GetModule, which loads the library under its lock, to GetProcAddress; a filled
 * slot skips both. Load and lookup failures are raised by the win32 wrappers, so the functions
 * here do not call through a null address.
 */
#include "foundation/system/system_library.h"

#include "foundation/base/rz_memory.h"
#include "foundation/thread/synchronized.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace system {

namespace {

using PathCombineFunction = LPWSTR(WINAPI*)(LPWSTR, LPCWSTR, LPCWSTR);
using PathFindFileNameFunction = LPWSTR(WINAPI*)(LPCWSTR);
using GetSpecialFolderPathFunction = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);

std::atomic<win32::ProcAddress> pathCombine{nullptr};
std::atomic<win32::ProcAddress> pathFindFileName{nullptr};
std::atomic<win32::ProcAddress> getSpecialFolderPath{nullptr};

}  // namespace

UniChar* CallPathCombineW(UniChar* destination, const UniChar* directory, const UniChar* name) {
  auto function = reinterpret_cast<PathCombineFunction>(
      SystemLibrary::Shlwapi()->Resolve(&pathCombine, "PathCombineW"));
  return function(destination, directory, name);
}

const UniChar* CallPathFindFileNameW(const UniChar* path) {
  auto function = reinterpret_cast<PathFindFileNameFunction>(
      SystemLibrary::Shlwapi()->Resolve(&pathFindFileName, "PathFindFileNameW"));
  return function(path);
}

bool CallSHGetSpecialFolderPathW(UniChar* destination, int folder, bool create) {
  auto function = reinterpret_cast<GetSpecialFolderPathFunction>(
      SystemLibrary::Shell32()->Resolve(&getSpecialFolderPath, "SHGetSpecialFolderPathW"));
  return function(nullptr, destination, folder, create);
}

SystemLibrary* SystemLibrary::Shlwapi() {
  alignas(SystemLibrary) static unsigned char storage[sizeof(SystemLibrary)];
  static SystemLibrary* const library = InStaticStorage(storage, PLATFORM_WIDE("shlwapi.dll"));
  return library;
}

SystemLibrary* SystemLibrary::Shell32() {
  alignas(SystemLibrary) static unsigned char storage[sizeof(SystemLibrary)];
  static SystemLibrary* const library = InStaticStorage(storage, PLATFORM_WIDE("shell32.dll"));
  return library;
}

// Placement new into a static byte array registers no destructor, so the object stays usable while
// other statics are torn down at exit.
SystemLibrary* SystemLibrary::InStaticStorage(void* storage, const UniChar* fileName) {
  return new (base::kStaticStorage, storage) SystemLibrary(fileName);
}

void* SystemLibrary::GetModule() {
  thread::RZSynchronized hold(this);
  // A failed load raises before the assignment, so module_ stays null and the next call tries
  // again.
  if (module_ == nullptr) module_ = win32::LoadLibraryExW(fileName_, nullptr, 0);
  return module_;
}

win32::ProcAddress SystemLibrary::Resolve(std::atomic<win32::ProcAddress>* slot, const char* name) {
  win32::ProcAddress function = slot->load(std::memory_order_acquire);
  if (function == nullptr) {
    function = win32::GetProcAddress(GetModule(), name);
    // Reached only after a successful lookup: a failed one raises, leaves the slot null and is
    // repeated next time.
    slot->store(function, std::memory_order_release);
  }
  return function;
}

}  // namespace system
}  // namespace rzfoundation
