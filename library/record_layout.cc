// The C records are part of the binary interface: their sizes and offsets
// are those of 64-bit Windows, on both targets.
#include <cstddef>

#include "hestalclient.h"

// The offsets below count 8 bytes for each pointer, so a 32-bit build would break them.
static_assert(sizeof(void*) == 8, "the library is 64-bit only");

// A pointer must start on a multiple of 8, so message is at 8 even if status fills only 4 bytes;
// error at 16 ends the record at 24.
static_assert(sizeof(StatusData) == 24, "StatusData size");
static_assert(offsetof(StatusData, status) == 0, "StatusData.status");
static_assert(offsetof(StatusData, message) == 8, "StatusData.message");
static_assert(offsetof(StatusData, error) == 16, "StatusData.error");

// Eight slots of 8 bytes make 64. A field inserted before the end would move those after it, and a
// host built for this layout would read the wrong ones.
static_assert(sizeof(EventData) == 64, "EventData size");
static_assert(offsetof(EventData, type) == 0, "EventData.type");
static_assert(offsetof(EventData, scope) == 8, "EventData.scope");
static_assert(offsetof(EventData, appid) == 16, "EventData.appid");
static_assert(offsetof(EventData, extensionid) == 24, "EventData.extensionid");
static_assert(offsetof(EventData, data) == 32, "EventData.data");
static_assert(offsetof(EventData, status) == 40, "EventData.status");
static_assert(offsetof(EventData, message) == 48, "EventData.message");
static_assert(offsetof(EventData, reserved) == 56, "EventData.reserved");

// Here status is the second field, not the first as in StatusData. Both records are 24 bytes, so
// only the offsets tell them apart.
static_assert(sizeof(UpdateExtensionsData) == 24, "UpdateExtensionsData size");
static_assert(offsetof(UpdateExtensionsData, etag) == 0, "UpdateExtensionsData.etag");
static_assert(offsetof(UpdateExtensionsData, status) == 8, "UpdateExtensionsData.status");
static_assert(offsetof(UpdateExtensionsData, message) == 16, "UpdateExtensionsData.message");

static_assert(sizeof(EventHandler) == 16, "EventHandler size");
static_assert(offsetof(EventHandler, callback) == 0, "EventHandler.callback");
static_assert(offsetof(EventHandler, handler) == 8, "EventHandler.handler");

static_assert(sizeof(bool) == 1, "the boolean argument is one byte");
