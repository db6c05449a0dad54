/*
 * The server of the raw ping-pong: listens at SOCKET_PATH, takes one client
 * and answers each whole request with the response bytes until the client
 * goes, then removes the socket and ends.
 *
 *   raw_pong_server SOCKET_PATH
 */
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include "raw_ping_pong.h"
#include "wire_bytes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: raw_pong_server SOCKET_PATH\n");
    return 2;
  }
  const int listener = RawListen(argv[1]);
  if (listener < 0) {
    perror("raw_pong_server: listen");
    return 1;
  }
  const int client = accept(listener, NULL, NULL);
  close(listener);
  unlink(argv[1]);
  if (client < 0) {
    perror("raw_pong_server: accept");
    return 1;
  }
  uint8_t request[kWorkedRequestSize];
  uint8_t response[kWireMessageCapacity];
  const size_t responseSize = (size_t)(WireResult(response, "ok") - response);
  while (RawReadAll(client, request, sizeof request) == 0) {
    if (RawWriteAll(client, response, responseSize) != 0) break;
  }
  close(client);
  return 0;
}
