/*
 * hestalclient.h: the C interface of the hestalclient library, and its
 * reference. hestalclient.hpp, beside it, wraps it for C++17 hosts.
 *
 * The library connects a host to the local agent (YAVHestal.exe). Each
 * working call below sends one request, named with the function, on one of
 * the agent's two named pipes for the current user:
 *
 *   main pipe      Invoke, InvokeAsync
 *   control pipe   RegisterForEvents, DispatchEvent, CheckForUpdates and
 *                  the five identity calls (VUQConnect and the others)
 *
 * No initialization call is needed: any function may come first, from any
 * thread, and from several threads at once. Nothing connects before the
 * first request.
 *
 * Starting the agent. A call that finds no agent on its pipe starts
 * Zirvo\YAVHestal4\YAVHestal.exe in the folder that the environment variable
 * "CommonProgramFiles(x86)", else "CommonProgramFiles", names, with the one
 * argument in the variable "zirvo-qor.launchparam" (default
 * "-launchedbykwex"), and tries the pipe once a second for up to 120 s;
 * opening the connection then takes at most 120 s more. Once connected, a
 * call waits for the agent's answer without a time limit. Invoke,
 * DispatchEvent, CheckForUpdates and the identity calls may so wait on the
 * calling thread; InvokeAsync and RegisterForEvents return at once and leave
 * the wait to a thread of the library's. After the event thread has had to
 * reconnect, the control calls wait at most 3 s for an agent start until the
 * next reconnection. With neither folder variable set, no connection can be
 * made and the calls fail (RZNullPtr), even when an agent runs. Terminate
 * and Terminate2 cut these waits.
 *
 * Text crosses as NUL-terminated UTF-8 in both directions. Ill-formed text
 * fails the call with the line "RZIllegalArgument: decode failed", and
 * nothing is sent: a sequence cut short, a lead byte without its
 * continuation bytes, an overlong form (c0 af, e0 80 af). Accepted besides,
 * as the modified UTF-8 of Java runtimes writes them: c0 80 as U+0000,
 * encoded surrogates (ed a0 80) as lone UTF-16 units, a pair of them as the
 * character they make, lone continuation bytes (80 to bf) as U+0080 to
 * U+00BF. Five- and six-byte sequences and code points above U+10FFFF
 * become U+FFFD. The agent's text is decoded by the same rules.
 *
 * Memory. What the host passes in stays the host's; the library copies what
 * it keeps before the call returns. What the library hands out is
 * allocated by it and goes back to it, never to free():
 *
 *   Invoke's response, InvokeAsync's token     FreeBuffer
 *   the message of a StatusData                FreeStatusData
 *   the strings of an EventData delivered
 *     to an EventCallback                      FreeEventData
 *   the strings of an UpdateExtensionsData     FreeUpdateExtensionsData
 *
 * Records. Zero a record before each call it is passed to
 * ("StatusData status = {0};"): some fields are written only on failure,
 * some only when the agent sends them, and a string the library writes
 * replaces the field without freeing what was there.
 *
 * Failures. No exception leaves the library. A call that fails returns its
 * failure value (given with each function) and writes one ERROR line to
 * standard error, naming the exception and its message, with a stack trace:
 *
 *   2026-12-22 21:37:36 : ERROR rzfoundation::ncomm::NCException: on purpose
 *
 * The line is the only report of the reason. A failure that is not one of
 * the library's own exceptions (none is known to reach a call) writes no
 * line and leaves the records of RegisterForEvents, DispatchEvent and
 * CheckForUpdates as they were. A status other than 0 without the failure
 * value is the agent's own answer, passed through. The client secret, the
 * proxy password and access tokens never reach the log.
 *
 * Threads. Callbacks never run on the calling thread: an AsyncCallback runs
 * on a thread started for its InvokeAsync, an EventCallback on the event
 * thread of its registration. Neither holds a lock of the library's, so a
 * callback may call any function here. A callback must return, not throw.
 *
 * Shutting down comes in two halves: Terminate for the main pipe, which
 * later calls open again; Terminate2 for the control pipe, for good, that
 * is for the rest of the process.
 *
 * Loading and unloading. Once loaded, the library stays loaded until the
 * process ends: FreeLibrary or dlclose returns success and leaves it in
 * place (Windows: the DLL pins itself as it is loaded; Linux: the shared
 * object is marked nodelete). So a thread of the library's that still runs
 * at an unload, an AsyncCallback's or an event thread, goes on and ends
 * normally, and a callback may even run after the host's unload; what the
 * callback uses must then still be there. Loading the library again gives
 * back the same copy, at the same addresses, in the state it was left in:
 * after Terminate2 the control calls still fail, and the process keeps its
 * "sessionid" and its token count. When the process ends, the library
 * closes what is left open and releases what it holds.
 */
#ifndef HESTALCLIENT_H_
#define HESTALCLIENT_H_

#include <stdbool.h>
#include <stdint.h>

#include "hestalclient_version.h"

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

/*
 * StatusData: the outcome of an identity call (returned by value), of
 * DispatchEvent (filled in place) and of RegisterForEvents (written on
 * failure only). Each function says which fields it writes. The message is
 * the host's once written: free it with FreeStatusData.
 */
typedef struct StatusData {
  int32_t status; /* the agent's "status" */
  char* message;  /* a copy of the agent's "message", or NULL */
  int32_t error;  /* set to 1 when the call failed inside the library */
} StatusData;

/*
 * EventData: one event. The library fills one for each event it delivers
 * to an EventCallback; the host fills one for DispatchEvent, which reads
 * type, appid, extensionid and data only.
 */
typedef struct EventData {
  char* type;        /* required by DispatchEvent; NULL on delivery when the agent sent none */
  int32_t scope;     /* 0 on delivery; DispatchEvent always sends 0 */
  char* appid;       /* as type */
  char* extensionid; /* may be NULL; DispatchEvent leaves it out then */
  char* data;        /* may be NULL; DispatchEvent leaves it out then */
  int32_t status;    /* on delivery: the "status" of the poll answer that carried the event */
  char* message;     /* on delivery: that answer's "message", or NULL */
  void* reserved;    /* NULL on delivery */
} EventData;

/*
 * UpdateExtensionsData: filled by CheckForUpdates. Its strings are the
 * host's once written: free them with FreeUpdateExtensionsData.
 */
typedef struct UpdateExtensionsData {
  char* etag;     /* a copy of the agent's "etag", or NULL */
  int32_t status; /* the agent's "status"; set to 1 when the call failed inside the library */
  char* message;  /* a copy of the agent's "message", or NULL */
} UpdateExtensionsData;

/*
 * AsyncCallback: receives the outcome of one InvokeAsync, exactly once for
 * each InvokeAsync that returned a token, on the thread started for that
 * call ("QOR-InvocationHandler-<process id>"), possibly before InvokeAsync
 * has returned. Callbacks of different calls may run at the same time, in
 * any order.
 *
 *   serviceId   the serviceId given to InvokeAsync
 *   asyncToken  the token InvokeAsync returned
 *   response    the agent's "response"; when there is none, or the call
 *               failed, an error envelope instead, with the reason
 *               XML-escaped where REASON stands (nothing is logged):
 *               <?xml version="1.0" encoding="UTF-8"?><genericResponse
 *               status="error"> <message>REASON</message></genericResponse>
 *               (on one line; REASON is "AsyncRunnable General Error" when
 *               the answer held no response)
 *
 * The three strings are the library's and valid only until the callback
 * returns: copy what you keep, free none of them. A callback that throws is
 * called a second time, with an error envelope.
 */
typedef void (*AsyncCallback)(const char* serviceId, const char* asyncToken, const char* response);

/*
 * EventCallback: receives the events of one registration, on its event
 * thread ("QOR-RegisterForEventsRequest-<process id>"), one event at a
 * time, in the order the agent sent them.
 *
 *   handler  the handler field of the registration's EventHandler
 *   event    a record of the library's, valid only during the call and
 *            reused for the next event. Its strings are the callee's: free
 *            them with FreeEventData, once, on this record or on a copy of
 *            it (copy the record to keep them past the call).
 *
 * A callback that throws loses the rest of that poll's events: the event
 * thread treats it as a failed poll (see RegisterForEvents).
 */
typedef void (*EventCallback)(void* handler, EventData* event);

/*
 * EventHandler: what RegisterForEvents calls. The library copies both
 * fields during that call, so the record need not outlive it; what handler
 * points to must stay valid while events may come (see Terminate2).
 */
typedef struct EventHandler {
  EventCallback callback; /* not NULL */
  void* handler;          /* passed back as the callback's first argument; not NULL */
} EventHandler;

/* ---- Invocation, on the main pipe ---- */

/*
 * Invoke: runs function of the agent's service serviceId with the request
 * text, and returns the response text. Sends "qor.invoke" ("qor.serviceId",
 * "qor.function", "qor.request") and blocks until the agent has answered;
 * may start the agent first (see Starting the agent).
 *
 * Returns a new string, the agent's "response", that the host frees with
 * FreeBuffer. Returns NULL when the call failed (its ERROR line says why:
 * a NULL or ill-formed string, no agent, a remote error, Terminate cutting
 * the call) and, without a line, when the answer held no response.
 * All three strings are required.
 */
HESTALCLIENT_API char* Invoke(const char* serviceId, const char* function, const char* request);

/*
 * InvokeAsync: Invoke on a thread of its own. Sends the same "qor.invoke",
 * with "qor.asyncToken" besides, from a new thread, and returns at once:
 * the calling thread neither connects nor starts the agent. callback then
 * receives the response on that thread (see AsyncCallback).
 *
 * Returns the call's token, a new string of decimal digits ("1" for the
 * first call of the process, then "2" and on, negative past 2147483647),
 * that the host frees with FreeBuffer; the callback receives the same text.
 * Returns NULL when the call failed before its thread started (a NULL
 * callback or string, an ill-formed string; the ERROR line says why): the
 * callback is then never called. Once a token is returned, every failure
 * reaches the callback as the error envelope: no agent within the time
 * (see Starting the agent), a remote error, Terminate cutting the call.
 */
HESTALCLIENT_API char* InvokeAsync(AsyncCallback callback, const char* serviceId,
                                   const char* function, const char* request);

/*
 * FreeBuffer: frees a string returned by Invoke or InvokeAsync. NULL does
 * nothing. The pointer is taken by value, so the host's variable keeps the
 * freed address: set it to NULL yourself. Only strings from those two
 * calls; the strings of records go back through the record's free call.
 */
HESTALCLIENT_API void FreeBuffer(char* buffer);

/*
 * Terminate: closes the main pipe's connections, those of Invoke and
 * InvokeAsync, and sends no request. Returns at once: an Invoke under way
 * on them, an opening of a connection and an agent start it waits for are
 * cut, and that Invoke returns NULL (an InvokeAsync's callback receives the
 * envelope). It does not wait for callbacks. Not final: the next Invoke or
 * InvokeAsync opens new connections, starting the agent if it has gone.
 * May be called at any time, from any thread, an AsyncCallback included;
 * the control pipe is Terminate2's. Its failures are only logged.
 */
HESTALCLIENT_API void Terminate(void);

/*
 * Terminate2: ends the control pipe's service for good: stops the event
 * threads and closes the connections of RegisterForEvents, DispatchEvent,
 * CheckForUpdates and the identity calls; sends no request. Final for the
 * process: every later control call fails with "RZIllegalState: Tried to
 * aquire CtrlService although terminate is in progress", and nothing starts
 * it again, not even unloading the library and loading it again, which
 * gives back the same copy (see Loading and unloading). Invoke and
 * InvokeAsync work on.
 *
 * Returns at once: control calls under way, their openings and an agent
 * start they wait for are cut and return their failure values, and the
 * event threads' polls are cut. It waits for the event thread of every
 * RegisterForEvents to end, that is for the EventCallbacks that are
 * running to return; called from one of them, it does not wait for that
 * callback's own thread, which delivers the rest of that poll's events and
 * ends. Two calls at once: the first waits for the threads, the second
 * returns at once. May be called more than once. Its failures are only
 * logged.
 */
HESTALCLIENT_API void Terminate2(void);

/* ---- Events and updates, on the control pipe ---- */

/*
 * RegisterForEvents: starts an event thread that asks the agent for the
 * events of serviceId, poll after poll ("kwex.waitforevent" with
 * "qor.serviceId" and the process's "sessionid", a poll the agent answers
 * once it has events or its hold ends), and hands each event to
 * handler->callback, until Terminate2. Returns once the thread has
 * started; the thread connects, and starts the agent, itself.
 *
 * The registration is live once its first poll has reached the agent: an
 * event dispatched before that may not be delivered (the reference agent
 * queues an event only for the sessions that have polled). Several
 * registrations each start a thread of their own; all poll under the one
 * session of the process.
 *
 * handler is copied during the call (see EventHandler). status may be
 * NULL; it is written only on failure, so zero it first. Failures: a NULL
 * serviceId, handler or handler->callback (RZNullPtr), a NULL
 * handler->handler (RZIllegalArgument "RegisterForEventsRequest called
 * without callback handler"), an ill-formed serviceId, a call after
 * Terminate2 (RZIllegalState): the ERROR line, status->error = 1 when
 * status is not NULL, and no thread.
 *
 * A failed poll is not reported to the host beyond an ERROR line
 * ("RegisterForEventsRequest, RZException occured : ..."): the thread
 * reconnects, waits 20 s (10 s after a failure that is not the library's;
 * longer while reconnecting fails), and polls again.
 */
HESTALCLIENT_API void RegisterForEvents(const char* serviceId, EventHandler* handler,
                                        StatusData* status);

/*
 * DispatchEvent: sends one event to the agent and waits for its answer;
 * may start the agent first. Sends "kwex.dispatchevent" with "qor.serviceId"
 * and the map "event": "type", "scope" = 0, "appid", "extensionid" and
 * "data" when not NULL, and the process's "sessionid".
 *
 * event: the host's record, with type and appid required; only read.
 * status: required. On success status->status is the agent's "status",
 * status->message a copy of its "message" when it sent one (else the field
 * is left as it was), status->error is left as it was. On failure (a NULL
 * serviceId, event, type or appid, ill-formed text, no agent, a remote
 * error, an answer without "status", a call after Terminate2): the ERROR
 * line and status->error = 1; nothing was sent when an argument was at
 * fault. A NULL status fails the call unsent, with the line only.
 */
HESTALCLIENT_API void DispatchEvent(const char* serviceId, EventData* event, StatusData* status);

/*
 * CheckForUpdates: asks the agent for update information and waits for its
 * answer; may start the agent first. Sends "kwex.checkforupdates" with
 * "qor.serviceId", "etag" (the etag argument) and "updateurl" (the
 * updateUrl argument); the three strings are required.
 *
 * result: required. On success all three fields are written: status, etag
 * and message (each a copy, or NULL when the agent sent none). On failure
 * (a NULL or ill-formed string, no agent, a remote error, an answer without
 * "status", a call after Terminate2) the ERROR line and result->status = 1;
 * etag and message are left as they were. status 1 may also be the agent's
 * own answer: the line tells them apart. A NULL result fails the call
 * unsent, with the line only.
 */
HESTALCLIENT_API void CheckForUpdates(const char* serviceId, const char* updateUrl,
                                      const char* etag, UpdateExtensionsData* result);

/* ---- Identity, on the control pipe ----
 *
 * Each of the five sends one request and waits for the agent's answer, and
 * may start the agent first. Every string argument is required. The library
 * passes the values through without reading them; their meaning, and that
 * of the status numbers, is the agent's.
 *
 * Each returns a StatusData by value. On success: status, the agent's
 * "status"; message, a copy of its "message" or NULL (free it with
 * FreeStatusData); error 0. On failure (a NULL or ill-formed string, no
 * agent, a remote error, an answer without "status", a call after
 * Terminate2): the ERROR line, and status 0, message NULL, error 1.
 */

/*
 * VUQConnect: opens an identity connection. Sends "kwex.vuqconnect" with
 * "qor.serviceId", the process's "sessionid" and "productcycleinfo", the
 * product-cycle flag: the integer 0 when flag is true and 1 when it is
 * false (the inverse of flag). The reference agent answers with the
 * connection's reference in message, which the other identity calls take
 * as vuqRef.
 */
HESTALCLIENT_API StatusData VUQConnect(const char* serviceId, bool flag);

/* VUQDisconnect: sends "kwex.vuqdisconnect" with "qor.serviceId", "vuqref". */
HESTALCLIENT_API StatusData VUQDisconnect(const char* serviceId, const char* vuqRef);

/*
 * VUQFetchAccessToken: sends "kwex.vuqfetchaccesstoken" with
 * "qor.serviceId", "vuqref", "clientid", "clientsecret", "useraccountguid",
 * "serviceaccountguid", "vuqscope". The reference agent answers with the
 * token in message.
 */
HESTALCLIENT_API StatusData VUQFetchAccessToken(const char* serviceId, const char* vuqRef,
                                                const char* clientId, const char* clientSecret,
                                                const char* userAccountGuid,
                                                const char* serviceAccountGuid,
                                                const char* vuqScope);

/*
 * VUQFetchAccounts: sends "kwex.vuqfetchaccounts" with "qor.serviceId",
 * "vuqref", "clientid".
 */
HESTALCLIENT_API StatusData VUQFetchAccounts(const char* serviceId, const char* vuqRef,
                                             const char* clientId);

/*
 * VUQSetProxyCredentials: sends "kwex.vuqsetproxycredentials" with
 * "qor.serviceId", "proxyusername", "proxypassword".
 */
HESTALCLIENT_API StatusData VUQSetProxyCredentials(const char* serviceId, const char* proxyUserName,
                                                   const char* proxyPassword);

/* ---- Freeing what the library hands out ----
 *
 * Each frees the strings of one record (not the record, which is the
 * host's) and sets each freed field to NULL, so that freeing a record twice
 * frees once. A NULL record does nothing. They free only: no pool, no
 * lock, no line, and they may be called from any thread, a callback
 * included.
 */

/* FreeEventData: frees type, appid, extensionid, data and message. */
HESTALCLIENT_API void FreeEventData(EventData* event);

/* FreeStatusData: frees message; status and error stay. */
HESTALCLIENT_API void FreeStatusData(StatusData* status);

/* FreeUpdateExtensionsData: frees etag and message; status stays. */
HESTALCLIENT_API void FreeUpdateExtensionsData(UpdateExtensionsData* data);

#ifdef __cplusplus
}
#endif

#endif /* HESTALCLIENT_H_ */
