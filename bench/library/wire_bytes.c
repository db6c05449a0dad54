/*
 * Builds messages front to back by chaining writers: each takes the write position and returns the
 * one after its output, so nested calls run from the inside out. A value starts with a tag word
 * and a second word, which holds an integer's value, a string's length or a container's count.
 */
#include "wire_bytes.h"

#include <string.h>

enum { kProtocol = 300 };

/* Most significant byte first: 300 becomes 00 00 01 2C. */
static uint8_t* PutWord(uint8_t* out, uint32_t word) {
  out[0] = (uint8_t)(word >> 24);
  out[1] = (uint8_t)(word >> 16);
  out[2] = (uint8_t)(word >> 8);
  out[3] = (uint8_t)word;
  return out + 4;
}

static uint8_t* PutHeader(uint8_t* out, uint32_t tag, uint32_t count) {
  return PutWord(PutWord(out, tag), count);
}

static uint8_t* PutInt(uint8_t* out, int32_t value) {
  return PutHeader(out, kWireIntTag, (uint32_t)value);
}

/* Tag, length, the bytes, zeros up to the next multiple of four. */
static uint8_t* PutString(uint8_t* out, const char* text) {
  const size_t length = strlen(text);
  /* A length of 9 becomes 12, while 8 stays 8. */
  const size_t padded = (length + 3) & ~(size_t)3;
  out = PutHeader(out, kWireStringTag, (uint32_t)length);
  memset(out, 0, padded);
  memcpy(out, text, length);
  return out + padded;
}

uint8_t* WireTag(uint8_t* out) {
  memcpy(out, "RZNC", 4);
  return PutWord(out + 4, kProtocol);
}

uint8_t* WireHandshake(uint8_t* out, const char* clientId, int32_t pid) {
  out = PutHeader(out, kWireMapTag, 4);
  out = PutString(PutString(out, "client-id"), clientId);
  out = PutInt(PutString(out, "version"), kProtocol);
  out = PutInt(PutString(out, "pid"), pid);
  return PutInt(PutString(out, "protocol"), kProtocol);
}

/* With "alpha", "run" and "x", the list header and name take 28 bytes, the map header 8 and the
   three pairs 104: 140 in all. */
uint8_t* WireInvokeRequest(uint8_t* out, const char* serviceId, const char* function,
                           const char* request) {
  out = PutString(PutHeader(out, kWireListTag, 2), "qor.invoke");
  out = PutHeader(out, kWireMapTag, 3);
  out = PutString(PutString(out, "qor.request"), request);
  out = PutString(PutString(out, "qor.function"), function);
  return PutString(PutString(out, "qor.serviceId"), serviceId);
}

uint8_t* WireResult(uint8_t* out, const char* response) {
  out = PutInt(PutHeader(out, kWireListTag, 2), 0);
  out = PutHeader(out, kWireMapTag, 1);
  return PutString(PutString(out, "response"), response);
}
