// No process forks on Windows: there is nothing to run around a fork.
#include "platform/fork_hook.h"

int PlatformAddForkHandlers(void (* /*prepare*/)(void), void (* /*parent*/)(void),
                            void (* /*child*/)(void)) {
  return 0;
}
