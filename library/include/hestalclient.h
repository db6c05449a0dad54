/*
 * hestalclient: the C interface of the client library.
 *
 * Text crosses this interface as NUL-terminated UTF-8 in both directions.
 * Everything the library hands out (result strings, strings inside records)
 * is allocated by the library and is given back only through FreeBuffer,
 * FreeEventData, FreeStatusData and FreeUpdateExtensionsData. No exception
 * crosses the interface: a failed call returns its failure value and writes
 * one ERROR line to standard error.
 */
#ifndef HESTALCLIENT_H_
#define HESTALCLIENT_H_

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(HESTALCLIENT_BUILD)
#define HESTALCLIENT_API __declspec(dllexport)
#else
#define HESTALCLIENT_API __declspec(dllimport)
#endif
#else
#define HESTALCLIENT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Outcome of the identity calls and of DispatchEvent / RegisterForEvents. */
typedef struct StatusData {
  int32_t status; /* the agent's "status" */
  char* message;  /* the agent's "message", or NULL */
  int32_t error;  /* 1 when the call failed inside the library */
} StatusData;

/* One event, delivered to an EventCallback or sent with DispatchEvent. */
typedef struct EventData {
  char* type;
  int32_t scope; /* 0 on delivery; not read by DispatchEvent */
  char* appid;
  char* extensionid; /* may be NULL */
  char* data;        /* may be NULL */
  int32_t status;    /* "status" of the poll that carried the event */
  char* message;     /* "message" of that poll, or NULL */
  void* reserved;    /* zero */
} EventData;

/* Filled by CheckForUpdates. */
typedef struct UpdateExtensionsData {
  char* etag;
  int32_t status;
  char* message;
} UpdateExtensionsData;

/* The strings are valid only during the call. */
typedef void (*AsyncCallback)(const char* serviceId, const char* asyncToken, const char* response);
/* The strings in the record belong to the callee (FreeEventData). */
typedef void (*EventCallback)(void* handler, EventData* event);

typedef struct EventHandler {
  EventCallback callback;
  void* handler; /* passed back as the callback's first argument; not NULL */
} EventHandler;

HESTALCLIENT_API char* Invoke(const char* serviceId, const char* function, const char* request);
HESTALCLIENT_API char* InvokeAsync(AsyncCallback callback, const char* serviceId,
                                   const char* function, const char* request);
HESTALCLIENT_API void FreeBuffer(char* buffer);
HESTALCLIENT_API void Terminate(void);
HESTALCLIENT_API void Terminate2(void);

HESTALCLIENT_API void RegisterForEvents(const char* serviceId, EventHandler* handler,
                                        StatusData* status);
HESTALCLIENT_API void DispatchEvent(const char* serviceId, EventData* event, StatusData* status);
HESTALCLIENT_API void CheckForUpdates(const char* serviceId, const char* updateUrl,
                                      const char* etag, UpdateExtensionsData* result);

HESTALCLIENT_API StatusData VUQConnect(const char* serviceId, bool flag);
HESTALCLIENT_API StatusData VUQDisconnect(const char* serviceId, const char* vuqRef);
HESTALCLIENT_API StatusData VUQFetchAccessToken(const char* serviceId, const char* vuqRef,
                                                const char* clientId, const char* clientSecret,
                                                const char* userAccountGuid,
                                                const char* serviceAccountGuid,
                                                const char* vuqScope);
HESTALCLIENT_API StatusData VUQFetchAccounts(const char* serviceId, const char* vuqRef,
                                             const char* clientId);
HESTALCLIENT_API StatusData VUQSetProxyCredentials(const char* serviceId, const char* proxyUserName,
                                                   const char* proxyPassword);

HESTALCLIENT_API void FreeEventData(EventData* event);
HESTALCLIENT_API void FreeStatusData(StatusData* status);
HESTALCLIENT_API void FreeUpdateExtensionsData(UpdateExtensionsData* data);

#ifdef __cplusplus
}
#endif

#endif /* HESTALCLIENT_H_ */
