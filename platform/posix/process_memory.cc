// GetProcessMemoryInfo from /proc: the resident set of statm and the
// high-water mark of status.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/errno_map.h"
#include "platform/posix/win32_api.h"

namespace {

// The value of the "name:" line of /proc/self/status, in kB.
bool StatusKilobytes(const char* name, SIZE_T* kilobytes) {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == nullptr) return false;
  const size_t nameLength = strlen(name);
  char line[256];
  bool found = false;
  while (!found && fgets(line, sizeof(line), status) != nullptr) {
    unsigned long long value = 0;
    found = strncmp(line, name, nameLength) == 0 && line[nameLength] == ':' &&
            sscanf(line + nameLength + 1, "%llu", &value) == 1;
    if (found) *kilobytes = value;
  }
  fclose(status);
  return found;
}

bool ResidentBytes(SIZE_T* bytes) {
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr) return false;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  const bool read = fscanf(statm, "%llu %llu", &size, &resident) == 2;
  fclose(statm);
  if (read) *bytes = resident * static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
  return read;
}

}  // namespace

BOOL WINAPI GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD size) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (counters == nullptr || size < sizeof(PROCESS_MEMORY_COUNTERS)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  PROCESS_MEMORY_COUNTERS filled = {};
  filled.cb = sizeof(filled);
  SIZE_T peakKilobytes = 0;
  // A file that reads but holds no figure leaves errno 0: a general failure.
  errno = 0;
  if (!ResidentBytes(&filled.WorkingSetSize) || !StatusKilobytes("VmHWM", &peakKilobytes)) {
    platform::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  filled.PeakWorkingSetSize = peakKilobytes * 1024;
  *counters = filled;
  return TRUE;
}
