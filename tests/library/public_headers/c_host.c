/*
 * A C host of hestalclient.h that only has to compile, with every warning
 * an error and the standard's pedantic checks: every function called once,
 * every record zeroed as the header asks.
 */
#include "hestalclient.h"

#include <stddef.h>

static void OnResponse(const char* serviceId, const char* asyncToken, const char* response) {
  (void)serviceId;
  (void)asyncToken;
  (void)response;
}

static void OnEvent(void* handler, EventData* event) {
  (void)handler;
  FreeEventData(event);
}

int CallEveryFunction(void) {
  static int target;
  char type[] = "type";
  char appid[] = "app";
  EventHandler handler = {OnEvent, &target};
  EventData event = {0};
  StatusData status = {0};
  UpdateExtensionsData updates = {0};
  char* response = Invoke("svc", "fn", "request");
  char* token = InvokeAsync(OnResponse, "svc", "fn", "request");
  int failed = response == NULL || token == NULL;
  FreeBuffer(response);
  FreeBuffer(token);

  RegisterForEvents("svc", &handler, &status);
  event.type = type;
  event.appid = appid;
  DispatchEvent("svc", &event, &status);
  failed |= status.error;
  FreeStatusData(&status);
  CheckForUpdates("svc", "https://updates.invalid", "etag", &updates);
  FreeUpdateExtensionsData(&updates);

  status = VUQConnect("svc", true);
  FreeStatusData(&status);
  status = VUQDisconnect("svc", "ref");
  FreeStatusData(&status);
  status = VUQFetchAccessToken("svc", "ref", "client", "secret", "user", "service", "scope");
  FreeStatusData(&status);
  status = VUQFetchAccounts("svc", "ref", "client");
  FreeStatusData(&status);
  status = VUQSetProxyCredentials("svc", "user", "password");
  FreeStatusData(&status);
  Terminate2();
  Terminate();
  return failed;
}
