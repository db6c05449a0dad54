// VirtualAlloc and VirtualFree over anonymous mappings. munmap needs the
// length that MEM_RELEASE does not pass, so every region's size is kept.
#include <errno.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <new>

#include "platform/posix/errno_map.h"
#include "platform/posix/layer_locks.h"
#include "platform/posix/os_table.h"
#include "platform/posix/win32_api.h"

namespace platform {
namespace {

// The user part of the x86-64 address space; larger requests cannot be met
// and count as bad arguments, as on Windows.
constexpr SIZE_T kAddressSpaceSize = SIZE_T{1} << 47;

std::mutex regions_mutex;
std::map<void*, size_t>& Regions() {
  static auto* regions = new std::map<void*, size_t>;  // outlives every thread
  return *regions;
}

bool ProtectionFlags(DWORD protect, int* flags) {
  switch (protect) {
    case PAGE_NOACCESS:
      *flags = PROT_NONE;
      return true;
    case PAGE_READONLY:
      *flags = PROT_READ;
      return true;
    case PAGE_READWRITE:
      *flags = PROT_READ | PROT_WRITE;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::mutex& RegionsMutex() { return regions_mutex; }

}  // namespace platform

// Only new regions: the emulation has no use for placing or committing a
// region at a given address.
LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect) {
  int protection;
  if (size == 0 || size > platform::kAddressSpaceSize ||
      (allocationType & ~(MEM_RESERVE | MEM_COMMIT)) != 0 ||
      (allocationType & (MEM_RESERVE | MEM_COMMIT)) == 0 ||
      !platform::ProtectionFlags(protect, &protection)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (address != nullptr) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  // A region only reserved is inaccessible and takes no commit charge.
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  if ((allocationType & MEM_COMMIT) == 0) {
    protection = PROT_NONE;
    flags |= MAP_NORESERVE;
  }
  void* region = platform::os.mmap(nullptr, size, protection, flags, -1, 0);
  if (region == MAP_FAILED) {
    platform::SetLastErrorFromErrno(errno);
    return nullptr;
  }
  try {
    std::lock_guard<std::mutex> lock(platform::regions_mutex);
    platform::Regions()[region] = size;
  } catch (const std::bad_alloc&) {
    platform::os.munmap(region, size);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return region;
}

BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD freeType) {
  if (freeType != MEM_RELEASE || size != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Like Windows, any address in the first page names the region.
  static const uintptr_t page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  void* base = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(page_size - 1));
  std::lock_guard<std::mutex> lock(platform::regions_mutex);
  std::map<void*, size_t>& regions = platform::Regions();
  auto region = regions.upper_bound(base);
  if (region == regions.begin()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  --region;
  if (region->first != base) {
    bool inside = static_cast<char*>(base) < static_cast<char*>(region->first) + region->second;
    SetLastError(inside ? ERROR_INVALID_ADDRESS : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (platform::os.munmap(base, region->second) != 0) {
    platform::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  regions.erase(region);
  return TRUE;
}
