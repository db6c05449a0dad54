/*
 * The library's version as an ELF note, owner "hestalclient", type 1, in
 * the loaded image and in the file (readelf -n shows it): a host finds it
 * through the program headers of the loaded library (dl_iterate_phdr), as
 * qorctl does, without a symbol of its own beside the exports.
 */
#include <stdint.h>

#include "hestalclient_version.h"

#define RZ_NOTE_OWNER "hestalclient"

/* Name and descriptor are each padded to four bytes. */
static const struct {
  uint32_t nameSize;
  uint32_t descriptorSize;
  uint32_t type;
  char name[(sizeof(RZ_NOTE_OWNER) + 3) & ~3u];
  char descriptor[(sizeof(HESTALCLIENT_VERSION_STRING) + 3) & ~3u];
} kVersionNote __attribute__((section(".note.hestalclient.version"), aligned(4), used)) = {
    sizeof(RZ_NOTE_OWNER), sizeof(HESTALCLIENT_VERSION_STRING), 1, RZ_NOTE_OWNER,
    HESTALCLIENT_VERSION_STRING};
