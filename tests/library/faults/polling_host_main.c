/*
 * A host that returns from main without Terminate2 while its event threads
 * poll: it registers COUNT times for the events of one service and sends
 * that service events until one has arrived, so that a poll has reached the
 * agent and the next one waits there. Then it prints "delivered" and returns
 * 0; it returns 1 when no event came within PATIENCE_MS.
 *
 *   polling_host COUNT PATIENCE_MS
 */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hestalclient.h"

#ifdef _WIN32
#include <windows.h>
#define PAUSE_MS(ms) Sleep(ms)
#else
#include <unistd.h>
#define PAUSE_MS(ms) usleep((ms)*1000)
#endif

static atomic_int delivered;

static void OnEvent(void* handler, EventData* event) {
  (void)handler;
  FreeEventData(event);
  atomic_store(&delivered, 1);
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int count = atoi(argv[1]);
  const int patience = atoi(argv[2]);
  static const char kService[] = "polling-host";
  EventHandler handler = {OnEvent, &handler};
  for (int i = 0; i < count; ++i) {
    StatusData status;
    memset(&status, 0, sizeof status);
    RegisterForEvents(kService, &handler, &status);
    if (status.error != 0) return 1;
  }
  /* An event sent before a registration's first poll reaches the agent may
   * be dropped, so one goes every 50 ms until one arrives. */
  for (int waited = 0; !atomic_load(&delivered); waited += 50) {
    if (waited >= patience) return 1;
    EventData event;
    memset(&event, 0, sizeof event);
    event.type = "ping";
    event.appid = "polling-host";
    StatusData status;
    memset(&status, 0, sizeof status);
    DispatchEvent(kService, &event, &status);
    FreeStatusData(&status);
    PAUSE_MS(50);
  }
  puts("delivered");
  return 0;
}
