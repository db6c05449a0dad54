/*
 * The floor a warm Invoke is measured against: the same request and
 * response bytes over a Unix domain stream socket with plain blocking
 * read(2) and write(2), and a server that does nothing but answer.
 */
#ifndef BENCH_LIBRARY_RAW_PING_PONG_H_
#define BENCH_LIBRARY_RAW_PING_PONG_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A blocking socket connected to the server listening at path, or -1 with
 * errno set. */
int RawConnect(const char* path);

/* A blocking socket listening at path, which must not exist, or -1. */
int RawListen(const char* path);

/* Writes all of size bytes; 0, or -1 with errno set. */
int RawWriteAll(int fd, const void* bytes, size_t size);

/* Reads exactly size bytes; 0, or -1 with errno set (0 for an early end). */
int RawReadAll(int fd, void* bytes, size_t size);

/* Reads serialized values from a socket a buffer at a time, as the
 * library's buffered reader does. */
typedef struct RawValueReader {
  int fd;
  size_t begin;
  size_t end;
  uint8_t buffer[8192];
} RawValueReader;

void RawInitReader(RawValueReader* reader, int fd);

/* Reads one whole value of the kinds an agent answers with (numbers,
 * strings, lists, maps) and drops it; 0, or -1. */
int RawSkipValue(RawValueReader* reader);

#ifdef __cplusplus
}
#endif

#endif /* BENCH_LIBRARY_RAW_PING_PONG_H_ */
