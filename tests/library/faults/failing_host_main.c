/*
 * A host whose standard error is gone before it calls the library: its
 * first call fails, so that the library writes its ERROR line, and its
 * second call goes over the same connection. It prints what each call
 * returned, one line each ("(NULL)" for NULL), and exits with 0.
 *
 *   failing_host closed|full      full: a device that takes no bytes
 */
#include <stdio.h>
#include <string.h>

#include "hestalclient.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

static int LoseStandardError(const char* how) {
#ifdef _WIN32
  if (strcmp(how, "closed") != 0) return 0;
  CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
  return SetStdHandle(STD_ERROR_HANDLE, NULL);
#else
  if (strcmp(how, "closed") == 0) return close(2) == 0;
  if (strcmp(how, "full") != 0) return 0;
  int full = open("/dev/full", O_WRONLY);
  return full >= 0 && dup2(full, 2) == 2 && close(full) == 0;
#endif
}

static void PrintAndFree(char* response) {
  printf("%s\n", response != NULL ? response : "(NULL)");
  FreeBuffer(response);
}

int main(int argc, char** argv) {
  if (argc != 2 || !LoseStandardError(argv[1])) return 2;
  PrintAndFree(Invoke("echo", "fail", "on purpose"));
  PrintAndFree(Invoke("echo", "upper", "still here"));
  Terminate();
  return 0;
}
