// A DLL that links the layer stays loaded from its first load to the end of
// the process. What it registers with the process (the TLS callback of
// thread_exit.cc, the thread-local values it keeps) and the threads it
// started point into its code, and a FreeLibrary that unmapped it under
// them would leave them running in freed memory. So the loader's notice of
// the load pins the module, and later FreeLibrary calls leave it mapped. Only
// a DLL's start-up code asks for DllMain, so only DLLs take this object from
// the layer's archive. At process exit a pinned DLL is detached like any
// other, and its static objects are destroyed; the C runtime runs this entry
// point before it destroys them, so that they can tell an exiting process
// (platform/process_exit.h).
#include <process.h>

#include "platform/win/process_exit_notice.h"
#include "platform/win32.h"

extern "C" BOOL WINAPI DllMain(HANDLE /*module*/, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH) NoteProcessDetach(reserved != nullptr);
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  HMODULE pinned;
  // A DLL that could be unloaded under its threads is better not loaded.
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&DllMain), &pinned);
}
