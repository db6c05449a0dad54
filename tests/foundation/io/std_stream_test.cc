#include "foundation/io/std_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/sys_error.h"
#include "platform/win32.h"
#include "support/std_error_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "support/forked_child.h"
#include "support/scratch_folder.h"
#endif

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

#ifndef _WIN32
// A thread of the parent's blocked in the middle of a write, holding the
// stream's lock, when the host forks: the child has no such thread, and its
// own lines must not wait for it. The parent's standard error is a FIFO that
// no one reads, so the write blocks once the FIFO is full.
TEST(StdStreamTest, AForkedChildWritesWhileAParentThreadWasInTheMiddleOfAWrite) {
  test_agent::ScratchFolder folder("stream fork");
  const std::string fifo = (folder.Path() / "stderr").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  base::AutoReleaseScope pool;
  HANDLE full = ::CreateFileW(data::StringWithUTF8(fifo.c_str())->GetUTF16(), GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  test_agent::StdErrorFile childError;
  ASSERT_TRUE(childError.IsRedirected());
  HANDLE childFile = childError.File();
  ASSERT_TRUE(::SetStdHandle(STD_ERROR_HANDLE, full));

  const std::string block(1 << 20, 'p');
  std::thread writer([&] { StdStream::StandardError()->Write(block.data(), 1 << 20); });
  ASSERT_TRUE(test_agent::WaitUntil("the FIFO to fill", [&] {
    int waiting = 0;
    return ioctl(reader, FIONREAD, &waiting) == 0 && waiting >= fcntl(reader, F_GETPIPE_SZ);
  }));
  const pid_t child = test_agent::ForkChild([childFile] {
    if (!::SetStdHandle(STD_ERROR_HANDLE, childFile)) return 2;
    return StdStream::StandardError()->Write("child\n", 6) == 6 ? 0 : 3;
  });
  ASSERT_GE(child, 0);
  EXPECT_TRUE(test_agent::AwaitChildEnd(child).ExitedWith(0));

  // Lets the parent's write end.
  std::vector<char> drain(1 << 16);
  std::size_t drained = 0;
  while (drained < block.size()) {
    const ssize_t got = read(reader, drain.data(), drain.size());
    if (got > 0) drained += static_cast<std::size_t>(got);
  }
  writer.join();
  ASSERT_TRUE(::SetStdHandle(STD_ERROR_HANDLE, childFile));
  ::CloseHandle(full);
  close(reader);
  EXPECT_EQ(childError.Contents(), "child\n");
}
#endif  // _WIN32

}  // namespace
}  // namespace io
}  // namespace rzfoundation
