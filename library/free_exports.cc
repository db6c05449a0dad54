// The four free exports: they only free, and neither open a pool nor catch.
#include "hestalclient.h"
#include "library/host_memory.h"

using kwex::hestal::library::FreeHostString;

extern "C" {

void FreeBuffer(char* buffer) { FreeHostString(buffer); }

void FreeEventData(EventData* event) {
  if (event == nullptr) return;
  FreeHostString(event->type);
  FreeHostString(event->appid);
  FreeHostString(event->extensionid);
  FreeHostString(event->data);
  FreeHostString(event->message);
}

void FreeStatusData(StatusData* status) {
  if (status != nullptr) FreeHostString(status->message);
}

void FreeUpdateExtensionsData(UpdateExtensionsData* data) {
  if (data == nullptr) return;
  FreeHostString(data->etag);
  FreeHostString(data->message);
}

}  // extern "C"
