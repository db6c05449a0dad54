/*
 * Checks the translation of errno values into Win32 error codes, both as a returned value and as
 * the thread's last error.
 */
#ifndef _WIN32

#include <errno.h>

#include "gtest/gtest.h"
#include "platform/posix/errno_map.h"

namespace {

TEST(ErrnoMapTest, ErrorNumbersBecomeWin32Codes) {
  // EACCES and EPERM share one code, so the mapping cannot be reversed. EXDEV and 0 stand for
  // numbers without a counterpart, which become ERROR_GEN_FAILURE and not success.
  const struct {
    int errnum;
    DWORD code;
  } cases[] = {
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EEXIST, ERROR_ALREADY_EXISTS},
      {ENOSPC, ERROR_DISK_FULL},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EBADF, ERROR_INVALID_HANDLE},
      {EPIPE, ERROR_BROKEN_PIPE},
      {ETIMEDOUT, WSAETIMEDOUT},
      {EXDEV, ERROR_GEN_FAILURE},
      {0, ERROR_GEN_FAILURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errnum);
    EXPECT_EQ(platform::Win32ErrorFromErrno(c.errnum), c.code);
  }
}

TEST(ErrnoMapTest, SetsTheLastError) {
  platform::SetLastErrorFromErrno(ENAMETOOLONG);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace

#endif  // _WIN32
