#include "foundation/base/tls.h"

#include <cstdint>

#include "foundation/base/thread_caches.h"
#include "foundation/system/win32_calls.h"
#include "platform/thread_exit.h"

namespace rzfoundation {
namespace thread {

namespace {

std::uint32_t slotIndex;
// The loading thread's record lives in static storage, which is how that
// thread is recognised later.
TLS::Slots loadingThreadSlots;

void OnThreadExit() { TLS::EndThread(); }

// Tells the entry's object that its thread is gone, until the entry is
// empty. A pool's OnThreadExit makes its parent current, so this frees the
// whole chain of pools, not only the innermost one.
void EndEntry(TLS::Base*& entry) {
  while (TLS::Base* object = entry) {
    object->OnThreadExit();
    if (entry == object) entry = nullptr;
  }
}

// Load and unload of the library (or of the program that links the static
// library). Constructed before every other static object of the library.
class ModuleLifetime {
 public:
  ModuleLifetime() {
    slotIndex = win32::TlsAlloc();
    win32::TlsSetValue(slotIndex, &loadingThreadSlots);
    PlatformSetThreadExitCallback(&OnThreadExit);
  }

  ~ModuleLifetime() {
    PlatformSetThreadExitCallback(nullptr);
    try {
      EndEntry(loadingThreadSlots.currentThread);
      EndEntry(loadingThreadSlots.currentPool);
      // Frees the cached blocks of every thread, those that outlive the
      // library too.
      base::CloseThreadCaches();
      // No thread-exit notification may reach unloaded code.
      win32::TlsFree(slotIndex);
    } catch (...) {
      // Unloading goes on regardless.
    }
  }
};

ModuleLifetime moduleLifetime __attribute__((init_priority(200)));

}  // namespace

TLS::Slots* TLS::Get() {
  if (void* slots = win32::TlsGetValue(slotIndex)) return static_cast<Slots*>(slots);
  auto* slots = new Slots{nullptr, nullptr, nullptr};
  try {
    win32::TlsSetValue(slotIndex, slots);
  } catch (...) {
    delete slots;
    throw;
  }
  return slots;
}

bool TLS::IsLoadingThread(const Slots* slots) { return slots == &loadingThreadSlots; }

void TLS::EndThread() {
  // The thread is ending: nothing can be reported to anyone, and the slot is
  // emptied whatever happens.
  try {
    auto* slots = static_cast<Slots*>(win32::TlsGetValue(slotIndex));
    if (slots == nullptr || IsLoadingThread(slots)) return;
    try {
      EndEntry(slots->currentThread);
      EndEntry(slots->currentPool);
    } catch (...) {
    }
    base::ReturnThreadCache(slots);
    delete slots;
    win32::TlsSetValue(slotIndex, nullptr);
  } catch (...) {
  }
}

}  // namespace thread
}  // namespace rzfoundation
