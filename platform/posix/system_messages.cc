// FormatMessageW over the English texts of the Windows system message table,
// for the codes this library can meet.
#include <initializer_list>

#include "platform/posix/win32_api.h"

namespace platform {
namespace {

struct SystemMessage {
  DWORD code;
  const char16_t* text;  // without the line break every system text ends in
};

// FormatMessageW appends the line break itself, so a row whose text already ended in one would
// come out with two. A percent sign in a text makes that row available only to callers who pass
// FORMAT_MESSAGE_IGNORE_INSERTS.
constexpr SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY,
     u"Not enough memory resources are available to process this command."},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {ERROR_INVALID_DRIVE, u"The system cannot find the drive specified."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning."},
    {ERROR_BAD_NETPATH, u"The network path was not found."},
    {ERROR_BAD_NET_NAME, u"The network name cannot be found."},
    {ERROR_FILE_EXISTS, u"The file exists."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended."},
    {ERROR_DISK_FULL, u"There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid."},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
    {ERROR_ENVVAR_NOT_FOUND, u"The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long."},
    {ERROR_PIPE_BUSY, u"All pipe instances are busy."},
    {ERROR_NO_DATA, u"The pipe is being closed."},
    {ERROR_PIPE_NOT_CONNECTED, u"No process is on the other end of the pipe."},
    {ERROR_MORE_DATA, u"More data is available."},
    {WAIT_TIMEOUT, u"The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, u"No more data is available."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_MR_MID_NOT_FOUND,
     u"The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_INVALID_ADDRESS, u"Attempt to access invalid address."},
    {ERROR_PIPE_CONNECTED, u"There is a process on other end of the pipe."},
    {ERROR_PIPE_LISTENING, u"Waiting for a process to open the other end of the pipe."},
    {ERROR_OPERATION_ABORTED,
     u"The I/O operation has been aborted because of either a thread exit or an application "
     u"request."},
    {ERROR_IO_INCOMPLETE, u"Overlapped I/O event is not in a signaled state."},
    {ERROR_IO_PENDING, u"Overlapped I/O operation is in progress."},
    {ERROR_NOT_FOUND, u"Element not found."},
    {ERROR_RESOURCE_LANG_NOT_FOUND,
     u"The specified resource language ID cannot be found in the image file."},
    {WSAETIMEDOUT,
     u"A connection attempt failed because the connected party did not properly respond after a "
     u"period of time, or established connection failed because connected host has failed to "
     u"respond."},
};

constexpr char16_t kLineBreak[] = u"\r\n";

// Scans from the top and returns the first match, so row order matters only if two rows share a
// code. The result points to a string literal and is not to be freed; null means the code has no
// row.
const char16_t* FindSystemMessage(DWORD code) {
  for (const SystemMessage& message : kSystemMessages) {
    if (message.code == code) return message.text;
  }
  return nullptr;
}

// Takes any percent sign for an insert, without looking at what follows it.
bool HasInserts(const char16_t* text) {
  for (; *text != 0; ++text) {
    if (*text == u'%') return true;
  }
  return false;
}

// Counts UTF-16 units without the terminating NUL, so kLineBreak counts as 2.
DWORD Length(const char16_t* text) {
  DWORD length = 0;
  while (text[length] != 0) ++length;
  return length;
}

}  // namespace
}  // namespace platform

// Only the system table in the neutral language, copied into the caller's
// buffer; inserts are not expanded, so a text with inserts needs
// FORMAT_MESSAGE_IGNORE_INSERTS.
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD languageId,
                            LPWSTR buffer, DWORD size, va_list* /*arguments*/) {
  // Masking out the one optional flag leaves a value that must be exactly
  // FORMAT_MESSAGE_FROM_SYSTEM. Thus FORMAT_MESSAGE_ALLOCATE_BUFFER is refused here, before
  // `buffer`, which would then be the address of a pointer, could be written as text.
  if ((flags & ~FORMAT_MESSAGE_IGNORE_INSERTS) != FORMAT_MESSAGE_FROM_SYSTEM) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Both neutral spellings pass, 0 and 0x0400; a specific language fails even if it is English,
  // such as 0x0409.
  if (languageId != 0 && languageId != MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  const char16_t* text = platform::FindSystemMessage(messageId);
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // Among the present rows this concerns only ERROR_MR_MID_NOT_FOUND. With the ignore flag its %1
  // and %2 are copied out as they stand.
  if ((flags & FORMAT_MESSAGE_IGNORE_INSERTS) == 0 && platform::HasInserts(text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD text_length = platform::Length(text);
  DWORD length = text_length + platform::Length(platform::kLineBreak);
  // Equality fails too, because `length` leaves out the NUL. "Access is denied." has 17 units and
  // the break 2, so `length` is 19 and `size` must be at least 20. The check precedes the copying,
  // so a buffer that is too small is left untouched.
  if (length >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD written = 0;
  // `part` is a copy of each pointer, so advancing it leaves `text` and kLineBreak alone;
  // `written` runs on across both parts, which places the break right after the text.
  for (const char16_t* part : {text, platform::kLineBreak}) {
    for (; *part != 0; ++part) buffer[written++] = *part;
  }
  // Here `written` equals `length`, and the size check above has kept this last element free for
  // the NUL.
  buffer[written] = 0;
  return length;
}
