// Terminate2: shuts the connection manager down. It has no frame of its own:
// the manager opens its own pools and catches its own exceptions.
#include "hestalclient.h"
#include "library/hestal.h"

extern "C" {

void Terminate2(void) {
  if (kwex::hestal::library::QORHestal* manager = kwex::hestal::library::QORHestal::Shared()) {
    manager->Shutdown();
  }
}

}  // extern "C"
