#include "foundation/io/std_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/system/sys_error.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {
namespace {

TEST(StdStreamTest, IsOneImmortalChannelOnStandardError) {
  StdStream* stream = StdStream::StandardError();
  EXPECT_EQ(StdStream::StandardError(), stream);
  EXPECT_TRUE(stream->IsImmortal());
  EXPECT_EQ(stream->GetHandleNumber(), -12);
  EXPECT_EQ(stream->GetHandle(), ::GetStdHandle(STD_ERROR_HANDLE));
}

TEST(StdStreamTest, WritesAreAppendedAtTheEndOfARedirectedHandle) {
  StdStream* stream = StdStream::StandardError();
  ::testing::internal::CaptureStderr();
  const std::int64_t first = stream->Write("abc", 3);
  // Rewinding must not let the next write overwrite what is there.
  ::SetFilePointer(stream->GetHandle(), 0, nullptr, FILE_BEGIN);
  const std::int64_t second = stream->Write("de", 2);
  stream->Flush();
  const std::int64_t empty = stream->Write(nullptr, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "abcde");
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(empty, 0);
}

TEST(StdStreamTest, BadBufferIsRefused) {
  base::AutoReleaseScope pool;
  StdStream* stream = StdStream::StandardError();
  EXPECT_THROW(stream->Write(nullptr, 1), base::RZNullPtr);
  EXPECT_THROW(stream->Write("x", -1), base::RZIllegalArgument);
}

// In a child process: the test program's own standard error goes away. The
// closed handle is either refused by the system (code 6) or gone, and then
// nothing is written.
TEST(StdStreamDeathTest, NothingIsWrittenAfterClose) {
  EXPECT_EXIT(
      {
        base::AutoReleaseScope pool;
        StdStream::StandardError()->Close();
        try {
          std::exit(StdStream::StandardError()->Write("x", 1) == 0 ? 0 : 1);
        } catch (const system::RZSysError& error) {
          const std::string message = error.Message()->GetUTF8();
          std::exit(error.Code() == 6 && message.rfind("WriteFile() failed <6: ", 0) == 0 ? 0 : 2);
        }
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace io
}  // namespace rzfoundation
