/*
 * Messages of the agent's protocol written byte by byte, for the clients
 * that talk to a socket without the library: the stream tag, the client's
 * handshake map, a "qor.invoke" request and a result. Each writer returns
 * the end of what it wrote; the caller's buffer must have room
 * (kWireMessageCapacity holds any message here with texts of up to 64
 * bytes).
 */
#ifndef BENCH_LIBRARY_WIRE_BYTES_H_
#define BENCH_LIBRARY_WIRE_BYTES_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kWireIntTag = 1,
  kWireStringTag = 4,
  kWireListTag = 6,
  kWireMapTag = 7,
  kWireTagSize = 8,
  kWireMessageCapacity = 512,
};

/* What the library sends for Invoke("alpha", "run", "x") and what an agent
 * answers with the response "ok": 140 and 52 bytes. */
enum { kWorkedRequestSize = 140, kWorkedResponseSize = 52 };

uint8_t* WireTag(uint8_t* out);
uint8_t* WireHandshake(uint8_t* out, const char* clientId, int32_t pid);
/* The parameters in the order the library's map yields them. */
uint8_t* WireInvokeRequest(uint8_t* out, const char* serviceId, const char* function,
                           const char* request);
uint8_t* WireResult(uint8_t* out, const char* response);

#ifdef __cplusplus
}
#endif

#endif /* BENCH_LIBRARY_WIRE_BYTES_H_ */
