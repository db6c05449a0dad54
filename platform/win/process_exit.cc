#include "platform/process_exit.h"

#include <atomic>

#include "platform/win/process_exit_notice.h"

namespace {

std::atomic<bool> otherThreadsStopped{false};

}  // namespace

extern "C" int PlatformOtherThreadsStopped(void) { return otherThreadsStopped.load() ? 1 : 0; }

void NoteProcessDetach(bool processExits) {
  if (processExits) otherThreadsStopped.store(true);
}
