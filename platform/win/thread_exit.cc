// The thread-exit notification from the loader: a TLS callback of the module
// this object is linked into (the test program or hestalclient.dll), called
// for DLL_THREAD_DETACH while the ending thread's TLS values are intact.
#include "platform/thread_exit.h"

#include <atomic>

#include "platform/win32.h"

namespace {

std::atomic<void (*)(void)> thread_exit_callback{nullptr};

void NTAPI OnTlsCallback(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
  if (reason != DLL_THREAD_DETACH) return;
  void (*callback)(void) = thread_exit_callback.load(std::memory_order_acquire);
  if (callback != nullptr) callback();
}

}  // namespace

extern "C" {
// The runtime's TLS directory; the reference keeps it, and with it the
// callback array, in the image.
extern const IMAGE_TLS_DIRECTORY _tls_used;
__attribute__((used)) static const IMAGE_TLS_DIRECTORY* const tls_directory = &_tls_used;

// Between the runtime's own .CRT$XLA and .CRT$XLZ markers, so the loader
// finds it in the callback array.
__attribute__((section(".CRT$XLP"), used)) static PIMAGE_TLS_CALLBACK tls_callback = OnTlsCallback;
}

void PlatformSetThreadExitCallback(void (*callback)(void)) {
  thread_exit_callback.store(callback, std::memory_order_release);
}
