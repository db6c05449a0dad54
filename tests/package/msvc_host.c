/*
 * A host built as MSVC's tools build one: compiled for the MSVC ABI and
 * linked by an MSVC-style linker against hestalclient.lib alone. It takes no
 * C runtime, so the entry point is its own and its return value the exit
 * code: 0 when the agent's echo service made "msvc host" upper case.
 */
#include <stddef.h>

#include "hestalclient.h"

int HostMain(void) {
  static const char expected[] = "MSVC HOST";
  char* response = Invoke("echo", "upper", "msvc host");
  int same = response != NULL;
  for (unsigned i = 0; same && i < sizeof(expected); ++i) {
    same = response[i] == expected[i];
  }
  FreeBuffer(response);
  Terminate();
  return same ? 0 : 1;
}
