/*
 * The smallest host: asks the agent's "echo" service to run one function
 * and prints the response. The library starts the agent if it is not
 * running; the response belongs to the host until it gives it back with
 * FreeBuffer.
 *
 *   minimal_host [FUNCTION [REQUEST]]     default: upper "hello, agent"
 */
#include <stdio.h>

#include "hestalclient.h"

int main(int argc, char** argv) {
  const char* function = argc > 1 ? argv[1] : "upper";
  const char* request = argc > 2 ? argv[2] : "hello, agent";

  char* response = Invoke("echo", function, request);
  if (response == NULL) {
    /* The reason is on standard error, in the library's ERROR line. */
    fprintf(stderr, "minimal_host: Invoke(\"echo\", \"%s\") failed\n", function);
    Terminate();
    return 1;
  }
  printf("%s\n", response);
  FreeBuffer(response);

  /* Closes the library's connections to the agent. */
  Terminate();
  return 0;
}
