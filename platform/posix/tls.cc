// Win32 TLS indices over one pthread key. The key holds the thread's array of
// slot values, so that at thread end its destructor can put the whole array
// back in place while the exit callback runs, instead of losing values one
// key at a time as separate pthread keys would.
#include <stdint.h>

#include <atomic>
#include <mutex>

#include "platform/posix/errno_map.h"
#include "platform/posix/layer_locks.h"
#include "platform/posix/os_table.h"
#include "platform/posix/thread_exit_hook.h"
#include "platform/posix/win32_api.h"

namespace platform {
namespace {

// As many indices as Windows offers.
constexpr DWORD kSlotCount = 1088;

// Each value is stored with the generation of its index at the time.
struct ThreadSlots {
  void* values[kSlotCount];
  uint32_t generations[kSlotCount];
};

// An index's generation is odd while it is allocated. TlsFree moves it on,
// which turns every thread's value of the old generation into null, as
// Windows clears a freed index in all threads.
std::atomic<uint32_t> slot_generations[kSlotCount];

std::mutex key_mutex;  // guards index allocation and the key's creation
std::atomic<bool> key_created{false};
pthread_key_t slots_key;

void OnThreadEnd(void* slots) {
  // The pthread value is already cleared here; restore it for the callback.
  os.pthread_setspecific(slots_key, slots);
  EndThreadSlots();
}

bool CreateKeyLocked() {
  if (key_created.load(std::memory_order_relaxed)) return true;
  int error = os.pthread_key_create(&slots_key, OnThreadEnd);
  if (error != 0) {
    SetLastErrorFromErrno(error);
    return false;
  }
  key_created.store(true, std::memory_order_release);
  return true;
}

ThreadSlots* CurrentSlots() {
  if (!key_created.load(std::memory_order_acquire)) return nullptr;
  return static_cast<ThreadSlots*>(os.pthread_getspecific(slots_key));
}

// The calling thread's slots, made for its first non-null value.
ThreadSlots* CreateSlots() {
  {
    std::lock_guard<std::mutex> lock(key_mutex);
    if (!CreateKeyLocked()) return nullptr;
  }
  auto* slots = static_cast<ThreadSlots*>(os.calloc(1, sizeof(ThreadSlots)));
  if (slots == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  int error = os.pthread_setspecific(slots_key, slots);
  if (error != 0) {
    os.free(slots);
    SetLastErrorFromErrno(error);
    return nullptr;
  }
  return slots;
}

bool IsIndexAllocated(DWORD index) {
  return slot_generations[index].load(std::memory_order_relaxed) % 2 == 1;
}

}  // namespace

std::mutex& TlsKeyMutex() { return key_mutex; }

void EndThreadSlots() {
  ThreadSlots* slots = CurrentSlots();
  if (slots == nullptr) return;
  RunThreadExitCallback();
  os.pthread_setspecific(slots_key, nullptr);
  os.free(slots);
}

}  // namespace platform

using platform::kSlotCount;

DWORD WINAPI TlsAlloc(void) {
  std::lock_guard<std::mutex> lock(platform::key_mutex);
  if (!platform::CreateKeyLocked()) return TLS_OUT_OF_INDEXES;
  for (DWORD index = 0; index < kSlotCount; ++index) {
    if (!platform::IsIndexAllocated(index)) {
      platform::slot_generations[index].fetch_add(1, std::memory_order_relaxed);
      return index;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD index) {
  std::lock_guard<std::mutex> lock(platform::key_mutex);
  if (index >= kSlotCount || !platform::IsIndexAllocated(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::slot_generations[index].fetch_add(1, std::memory_order_relaxed);
  return TRUE;
}

LPVOID WINAPI TlsGetValue(DWORD index) {
  if (index >= kSlotCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  platform::ThreadSlots* slots = platform::CurrentSlots();
  if (slots == nullptr || slots->generations[index] !=
                              platform::slot_generations[index].load(std::memory_order_relaxed)) {
    return nullptr;
  }
  return slots->values[index];
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
  if (index >= kSlotCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::ThreadSlots* slots = platform::CurrentSlots();
  if (slots == nullptr) {
    if (value == nullptr) return TRUE;
    slots = platform::CreateSlots();
    if (slots == nullptr) return FALSE;
  }
  slots->values[index] = value;
  slots->generations[index] = platform::slot_generations[index].load(std::memory_order_relaxed);
  return TRUE;
}
