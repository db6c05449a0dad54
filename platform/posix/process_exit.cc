#include "platform/process_exit.h"

extern "C" int PlatformOtherThreadsStopped(void) { return 0; }
