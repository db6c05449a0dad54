/*
 * Translates errno values into Win32 error codes by a linear search of a constant table, and can
 * store the result as the calling thread's last error.
 */
#include "platform/posix/errno_map.h"

#include <errno.h>

namespace platform {
namespace {

struct ErrnoMapping {
  int errnum;
  DWORD code;
};

// Several error numbers may share one code, so the translation cannot be reversed: EPERM and
// EACCES both give ERROR_ACCESS_DENIED.
constexpr ErrnoMapping kErrnoMappings[] = {
    {EPERM, ERROR_ACCESS_DENIED},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {EBADF, ERROR_INVALID_HANDLE},
    {EAGAIN, ERROR_NOT_ENOUGH_MEMORY},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EACCES, ERROR_ACCESS_DENIED},
    {EFAULT, ERROR_INVALID_ADDRESS},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOSPC, ERROR_DISK_FULL},
    {ESPIPE, ERROR_INVALID_FUNCTION},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOSYS, ERROR_INVALID_FUNCTION},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECANCELED, ERROR_OPERATION_ABORTED},
};

}  // namespace

DWORD Win32ErrorFromErrno(int errnum) {
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.errnum == errnum) return mapping.code;
  }
  // EINTR, for one, has no row and ends up here, which is why callers handle it before they
  // translate.
  return ERROR_GEN_FAILURE;
}

void SetLastErrorFromErrno(int errnum) { SetLastError(Win32ErrorFromErrno(errnum)); }

}  // namespace platform
