/*
 * Opens blocking Unix stream sockets, moves exact byte counts over them, and walks a tagged value
 * through a buffer without storing it. Both socket openers fill their address through one helper
 * and close the descriptor when a later step fails. RawInitReader must run before the first
 * RawSkipValue. From then on the socket has to be read through that reader alone, since its buffer
 * may already hold bytes of the next value.
 */
#include "raw_ping_pong.h"

#include "wire_bytes.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int Address(const char* path, struct sockaddr_un* address) {
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  /* strcpy needs room for the terminating zero as well, so a path exactly as long as sun_path is
     refused. */
  if (strlen(path) >= sizeof address->sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  strcpy(address->sun_path, path);
  return 0;
}

int RawConnect(const char* path) {
  struct sockaddr_un address;
  if (Address(path, &address) != 0) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, (const struct sockaddr*)&address, sizeof address) != 0) {
    /* close may change errno, so the cause of the failure is kept across it. */
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int RawListen(const char* path) {
  struct sockaddr_un address;
  if (Address(path, &address) != 0) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, (const struct sockaddr*)&address, sizeof address) != 0 || listen(fd, 1) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int RawWriteAll(int fd, const void* bytes, size_t size) {
  const char* at = bytes;
  while (size > 0) {
    const ssize_t written = write(fd, at, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    at += written;
    size -= (size_t)written;
  }
  return 0;
}

int RawReadAll(int fd, void* bytes, size_t size) {
  char* at = bytes;
  while (size > 0) {
    const ssize_t count = read(fd, at, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (count == 0) {
      /* read leaves errno alone at the end of the stream; zeroing it lets the caller tell an early
         end from an error. */
      errno = 0;
      return -1;
    }
    at += count;
    size -= (size_t)count;
  }
  return 0;
}

void RawInitReader(RawValueReader* reader, int fd) {
  reader->fd = fd;
  reader->begin = 0;
  reader->end = 0;
}

/* Takes size bytes from the buffer, refilling it as often as needed. */
static int Take(RawValueReader* reader, uint8_t* out, size_t size) {
  while (size > 0) {
    /* Refilled only once it is empty, so unread bytes are not overwritten. */
    if (reader->begin == reader->end) {
      const ssize_t count = read(reader->fd, reader->buffer, sizeof reader->buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        if (count == 0) errno = 0;
        return -1;
      }
      reader->begin = 0;
      reader->end = (size_t)count;
    }
    size_t part = reader->end - reader->begin;
    if (part > size) part = size;
    if (out != NULL) {
      memcpy(out, reader->buffer + reader->begin, part);
      out += part;
    }
    reader->begin += part;
    size -= part;
  }
  return 0;
}

static int TakeWord(RawValueReader* reader, uint32_t* word) {
  uint8_t bytes[4];
  if (Take(reader, bytes, sizeof bytes) != 0) return -1;
  *word = (uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3];
  return 0;
}

int RawSkipValue(RawValueReader* reader) {
  uint32_t tag;
  uint32_t word;
  if (TakeWord(reader, &tag) != 0 || TakeWord(reader, &word) != 0) return -1;
  switch (tag) {
    case kWireIntTag:
      return 0;
    case kWireStringTag:
      /* The payload is padded to a multiple of four: a length of 5 drops 8 bytes. */
      return Take(reader, NULL, (word + 3) & ~3u);
    case kWireListTag:
    case kWireMapTag:
      /* A map counts pairs, so a count of 3 means 6 values, each skipped by recursion. */
      for (uint32_t values = tag == kWireMapTag ? 2 * word : word; values > 0; --values) {
        if (RawSkipValue(reader) != 0) return -1;
      }
      return 0;
    default:
      errno = EPROTO;
      return -1;
  }
}
