#include "foundation/system/sys_error.h"

#include <cstdarg>

#include "foundation/base/ref.h"
#include "foundation/data/utf16_builder.h"
#include "platform/crt.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace system {

namespace {

constexpr DWORD kMessageCapacity = 512;

// The system's own text for a Win32 code, without its line end; "N/A" when
// the system has none.
class SystemText {
 public:
  explicit SystemText(std::uint32_t code) {
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                    MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text_,
                                    kMessageCapacity, nullptr);
    while (length > 0 && (text_[length - 1] == '\r' || text_[length - 1] == '\n')) --length;
    if (length == 0) {
      static const WCHAR kUnknown[] = {'N', '/', 'A'};
      length = 3;
      for (DWORD i = 0; i < length; ++i) text_[i] = kUnknown[i];
    }
    text_[length] = 0;
  }

  const UniChar* Get() const { return text_; }

 private:
  WCHAR text_[kMessageCapacity + 1];
};

template <class Error>
[[noreturn]] void Throw(data::UTF16Builder& text, const char* category, std::int32_t code) {
  RZRef<data::IRZString> message(text.TakeString(text.GetLength()));
  throw Error(message.Get(), category, code);
}

[[noreturn]] void ThrowWin32(data::UTF16Builder& text, std::uint32_t code) {
  static const char kCategory[] = "Win32";
  const auto signedCode = static_cast<std::int32_t>(code);
  switch (code) {
    case 2:    // file not found
    case 3:    // path not found
    case 15:   // invalid drive
    case 18:   // no more files
    case 53:   // bad network path
    case 67:   // bad network name
    case 161:  // bad path name
    case 206:  // file name too long
      Throw<io::RZFileNotFound>(text, kCategory, signedCode);
    case 5:  // access denied
      Throw<RZAccessDenied>(text, kCategory, signedCode);
    case 80:   // file exists
    case 183:  // already exists
      Throw<io::RZFileExists>(text, kCategory, signedCode);
    case 112:  // disk full
      Throw<io::RZDiskFull>(text, kCategory, signedCode);
    case 10060: {  // network operation timed out
      RZRef<data::IRZString> message(text.TakeString(text.GetLength()));
      throw io::RZTimeOut(message.Get());
    }
    default:
      Throw<RZSysError>(text, kCategory, signedCode);
  }
}

}  // namespace

void RaiseSystemError(const char* callName, std::uint32_t code) {
  SystemText system(code);
  data::UTF16BuilderT<255> text;
  text.AppendFormat("%s() failed <%d: %S>", callName, code, system.Get());
  ThrowWin32(text, code);
}

void RaiseSystemErrorFormat(std::uint32_t code, const char* format, ...) {
  SystemText system(code);
  data::UTF16BuilderT<255> text;
  va_list arguments;
  va_start(arguments, format);
  text.AppendFormatV(format, arguments);
  va_end(arguments);
  text.AppendFormat(" <%d: %S>", code, system.Get());
  ThrowWin32(text, code);
}

void RaisePosixError(std::int32_t code, const char* format, ...) {
  static const char kCategory[] = "Posix";
  const char* runtimeText = PlatformErrnoText(code);
  data::UTF16BuilderT<255> text;
  va_list arguments;
  va_start(arguments, format);
  text.AppendFormatV(format, arguments);
  va_end(arguments);
  text.AppendFormat(" <%d: %s>", code, runtimeText != nullptr ? runtimeText : "N/A");
  switch (code) {
    case 2:   // no such file or directory
    case 20:  // not a directory
      Throw<io::RZFileNotFound>(text, kCategory, code);
    case 13:  // permission denied
      Throw<RZAccessDenied>(text, kCategory, code);
    case 17:  // file exists
      Throw<io::RZFileExists>(text, kCategory, code);
    case 28:  // no space left on device
      Throw<io::RZDiskFull>(text, kCategory, code);
    default:
      Throw<RZSysError>(text, kCategory, code);
  }
}

}  // namespace system
}  // namespace rzfoundation
