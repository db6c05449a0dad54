// The system libraries the path and folder functions come from: each is
// loaded on first use and never freed, and each function is resolved once.
#ifndef FOUNDATION_SYSTEM_SYSTEM_LIBRARY_H_
#define FOUNDATION_SYSTEM_SYSTEM_LIBRARY_H_

#include <atomic>
#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/system/win32_calls.h"

namespace rzfoundation {
namespace system {

// shlwapi's PathCombineW into destination, which holds MAX_PATH units; null
// when the joined path does not fit or cannot be made.
UniChar* CallPathCombineW(UniChar* destination, const UniChar* directory, const UniChar* name);
// shlwapi's PathFindFileNameW: where the last component of path starts.
const UniChar* CallPathFindFileNameW(const UniChar* path);
// shell32's SHGetSpecialFolderPathW with no owner window, into destination,
// which holds MAX_PATH units.
bool CallSHGetSpecialFolderPathW(UniChar* destination, int folder, bool create);

// One library, immortal; it is also the lock object its loading runs under.
class SystemLibrary final : public IRZType {
 public:
  static SystemLibrary* Shlwapi();
  static SystemLibrary* Shell32();

  // The module handle, loaded inside a synchronized block on this library
  // the first time.
  void* GetModule();
  // The function called name, looked up the first time and kept in *slot.
  // Threads racing here store the same value, so no lock is needed.
  win32::ProcAddress Resolve(std::atomic<win32::ProcAddress>* slot, const char* name);

 private:
  explicit SystemLibrary(const UniChar* fileName) : fileName_(fileName), module_(nullptr) {}

  static SystemLibrary* InStaticStorage(void* storage, const UniChar* fileName);

  const UniChar* const fileName_;
  void* module_;
};

}  // namespace system
}  // namespace rzfoundation

#endif  // FOUNDATION_SYSTEM_SYSTEM_LIBRARY_H_
