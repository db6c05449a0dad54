/*
 * Raises errors from Win32 and Posix codes and checks the exception class, category, code and
 * message that result. Catch turns the exception into plain values, which the tables list per
 * code. For most Win32 checks the expected text is asked from the system through SystemText, so
 * those tests do not depend on its wording. The Posix texts and the emulated Win32 texts are
 * written out instead. The same number can occur in both code spaces, so the category is what
 * tells them apart.
 */
#include "foundation/system/sys_error.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "platform/win32.h"
#include "system_test_util.h"

namespace rzfoundation {
namespace system {
namespace {

// What the system itself says for a code, as the error messages carry it.
std::string SystemText(DWORD code) {
  WCHAR text[512];
  // The result is the length without the terminator, and 0 when there is no text for the code.
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0x400, text, 512, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  // This must match the placeholder that the raised message carries for a code without text.
  if (length == 0) return "N/A";
  std::string ascii;
  // Narrowing by cast keeps only ASCII characters intact, so the comparison relies on the system's
  // texts being ASCII.
  for (DWORD i = 0; i < length; ++i) ascii += static_cast<char>(text[i]);
  return ascii;
}

TEST(SysErrorTest, Win32CodesChooseTheirClass) {
  base::AutoReleaseScope pool;
  struct Case {
    std::uint32_t code;
    const char* className;
    const char* category;
  };
  // Several codes share a class, such as 2, 3 and 206, while 231 has no class of its own and stays
  // a plain RZSysError.
  const Case cases[] = {
      {2, "rzfoundation::io::RZFileNotFound", "Win32"},
      {3, "rzfoundation::io::RZFileNotFound", "Win32"},
      {206, "rzfoundation::io::RZFileNotFound", "Win32"},
      {5, "rzfoundation::system::RZAccessDenied", "Win32"},
      {80, "rzfoundation::io::RZFileExists", "Win32"},
      {183, "rzfoundation::io::RZFileExists", "Win32"},
      {112, "rzfoundation::io::RZDiskFull", "Win32"},
      {231, "rzfoundation::system::RZSysError", "Win32"},
      // A time-out keeps only its message.
      {10060, "rzfoundation::io::RZTimeOut", ""},
  };
  for (const Case& c : cases) {
    const Raised raised = Catch([&] { RaiseSystemError("CreateFile", c.code); });
    EXPECT_EQ(raised.className, c.className) << c.code;
    EXPECT_EQ(raised.category, c.category) << c.code;
    EXPECT_EQ(raised.message,
              "CreateFile() failed <" + std::to_string(c.code) + ": " + SystemText(c.code) + ">")
        << c.code;
    // Catch reports an empty category and code 0 for an exception that is not an RZSysError, so
    // the code is compared only when there is a category.
    if (*c.category != '\0') {
      EXPECT_EQ(raised.code, static_cast<std::int32_t>(c.code));
    }
  }
}

TEST(SysErrorTest, FormattedMessageGetsTheCodeAndText) {
  base::AutoReleaseScope pool;
  // The caller's format supplies everything up to "failed"; only the part in angle brackets is
  // appended. %S takes the wide string.
  const Raised raised =
      Catch([] { RaiseSystemErrorFormat(2, "CreateFile('%S') failed", PLATFORM_WIDE("x.txt")); });
  EXPECT_EQ(raised.className, "rzfoundation::io::RZFileNotFound");
  EXPECT_EQ(raised.message, "CreateFile('x.txt') failed <2: " + SystemText(2) + ">");
}

TEST(SysErrorTest, UnknownCodeHasNoSystemText) {
  base::AutoReleaseScope pool;
  // 0x20001234 is 536875572 in decimal, as the message prints it. Bit 29 is reserved for
  // application codes, so the system has no text for it.
  const Raised raised = Catch([] { RaiseSystemError("ReadFile", 0x20001234); });
  EXPECT_EQ(raised.className, "rzfoundation::system::RZSysError");
  EXPECT_EQ(raised.message, "ReadFile() failed <536875572: N/A>");
}

#if !defined(_WIN32)
// Against the emulation the texts are those of the system the library is
// written for.
TEST(SysErrorTest, EmulatedTextsAreTheSystemsOwn) {
  base::AutoReleaseScope pool;
  // SystemText would ask the same emulation that the library asks, so a wrong text would go
  // unnoticed there; literals are needed to pin the wording.
  EXPECT_EQ(Catch([] { RaiseSystemError("CreateFile", 2); }).message,
            "CreateFile() failed <2: The system cannot find the file specified.>");
  EXPECT_EQ(Catch([] { RaiseSystemError("CreateFile", 183); }).message,
            "CreateFile() failed <183: Cannot create a file when that file already exists.>");
  EXPECT_EQ(Catch([] { RaiseSystemError("CreateFile", 231); }).message,
            "CreateFile() failed <231: All pipe instances are busy.>");
  EXPECT_EQ(Catch([] { RaiseSystemError("ReadFile", 109); }).message,
            "ReadFile() failed <109: The pipe has been ended.>");
}
#endif

TEST(SysErrorTest, PosixCodesChooseTheirClassAndText) {
  base::AutoReleaseScope pool;
  struct Case {
    std::int32_t code;
    const char* className;
    const char* message;
  };
  // Codes 20 and 2 share a class. Zero, a number beyond the known codes and a negative one must
  // not fail in the text lookup: they give "N/A", and -3 keeps its sign.
  const Case cases[] = {
      {20, "rzfoundation::io::RZFileNotFound", "open('x') failed <20: Not a directory>"},
      {2, "rzfoundation::io::RZFileNotFound", "open('x') failed <2: No such file or directory>"},
      {13, "rzfoundation::system::RZAccessDenied", "open('x') failed <13: Permission denied>"},
      {17, "rzfoundation::io::RZFileExists", "open('x') failed <17: File exists>"},
      {28, "rzfoundation::io::RZDiskFull", "open('x') failed <28: No space left on device>"},
      {0, "rzfoundation::system::RZSysError", "open('x') failed <0: N/A>"},
      {100000, "rzfoundation::system::RZSysError", "open('x') failed <100000: N/A>"},
      {-3, "rzfoundation::system::RZSysError", "open('x') failed <-3: N/A>"},
  };
  for (const Case& c : cases) {
    const Raised raised = Catch([&] { RaisePosixError(c.code, "open('%s') failed", "x"); });
    EXPECT_EQ(raised.className, c.className) << c.code;
    EXPECT_EQ(raised.category, "Posix") << c.code;
    EXPECT_EQ(raised.code, c.code);
    EXPECT_EQ(raised.message, c.message) << c.code;
  }
}

}  // namespace
}  // namespace system
}  // namespace rzfoundation
