#include "foundation/io/pipe_channel.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/socket.h>

#include <cerrno>
#endif

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/read_fully.h"
#include "foundation/system/sys_error.h"
#include "pipe_server.h"
#include "raised_message.h"
#include "support/wait.h"

namespace rzfoundation {
namespace io {
namespace {

constexpr std::uint32_t kBothWays = PipeChannel::kReadMode | PipeChannel::kWriteMode;

void* InvalidHandle() { return reinterpret_cast<void*>(~std::uintptr_t{0}); }

// The code and message of the system error that call raises.
template <class Call>
std::pair<std::int32_t, std::string> RaisedSystemError(Call call) {
  try {
    call();
  } catch (const system::RZSysError& error) {
    return {error.Code(), error.Message()->GetUTF8()};
  }
  ADD_FAILURE() << "nothing raised";
  return {0, ""};
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

class PipeChannelTest : public ::testing::Test {
 protected:
  // A client end, connected.
  PipeChannel* Connect() {
    PipeChannel* pipe = PipeChannel::Open(server_.Name(), kBothWays);
    server_.Accept();
    return pipe;
  }

  std::string ReadExactly(PipeChannel* pipe, std::size_t length) {
    std::string bytes(length, '\0');
    ReadFully(pipe, &bytes[0], static_cast<std::int64_t>(length));
    return bytes;
  }

  // A thread that runs action once a read of pipe waits for its transfer;
  // it runs action also when no read came to wait, so that the read still
  // ends. The caller joins it and then checks readWaited_.
  std::thread WhileReading(PipeChannel* pipe, std::function<void()> action) {
    return std::thread([this, pipe, action] {
      readWaited_ = test_agent::WaitUntil("a read to wait", [pipe] { return pipe->IsReading(); });
      action();
    });
  }

  base::AutoReleaseScope pool_;
  PipeServer server_;
  ::testing::AssertionResult readWaited_ = ::testing::AssertionSuccess();
};

TEST_F(PipeChannelTest, CarriesBytesBothWays) {
  PipeChannel* pipe = Connect();
  EXPECT_TRUE(pipe->GetName()->Equals(server_.Name()));
  EXPECT_NE(pipe->GetHandle(), InvalidHandle());
  EXPECT_EQ(pipe->GetTimeout(), 0);

  EXPECT_EQ(pipe->Write("request", 7), 7);
  pipe->Flush();
  EXPECT_EQ(server_.Read(7), "request");
  server_.Write("response");
  EXPECT_EQ(ReadExactly(pipe, 8), "response");
}

TEST_F(PipeChannelTest, TheModeChoosesTheDirections) {
  for (std::uint32_t mode : {PipeChannel::kReadMode, PipeChannel::kWriteMode}) {
    SCOPED_TRACE(mode);
    const bool reading = mode == PipeChannel::kReadMode;
    PipeServer server;
    PipeChannel* pipe = PipeChannel::Open(server.Name(), mode);
    server.Accept();
    char byte = 'm';
    const auto [code, message] = RaisedSystemError([&] {
      if (reading) {
        pipe->Write(&byte, 1);
      } else {
        pipe->Read(&byte, 1);
      }
    });
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(StartsWith(message, reading ? "WriteFile() failed <5: " : "ReadFile() failed <5: "))
        << message;
    if (reading) {
      server.Write("r");
      EXPECT_EQ(pipe->Read(&byte, 1), 1);
      EXPECT_EQ(byte, 'r');
    } else {
      EXPECT_EQ(pipe->Write(&byte, 1), 1);
      EXPECT_EQ(server.Read(1), "m");
    }
  }
}

TEST_F(PipeChannelTest, ReadsAfterTheServerClosedGiveTheRestThenZero) {
  PipeChannel* pipe = Connect();
  server_.Write("ab");
  server_.Close();
  EXPECT_EQ(ReadExactly(pipe, 2), "ab");
  char byte;
  EXPECT_EQ(pipe->Read(&byte, 1), 0);
  EXPECT_EQ(pipe->Read(&byte, 1), 0);
  EXPECT_EQ(RaisedMessage<RZEndOfFile>([&] { ReadFully(pipe, &byte, 1); }), "<End Of File>");
}

TEST_F(PipeChannelTest, AWaitingReadEndsWhenTheServerCloses) {
  PipeChannel* pipe = Connect();
  std::thread closer = WhileReading(pipe, [&] { server_.Close(); });
  char byte;
  const std::int64_t read = pipe->Read(&byte, 1);
  closer.join();
  EXPECT_TRUE(readWaited_);
  EXPECT_EQ(read, 0);
}

TEST_F(PipeChannelTest, WriteToAClosedServerFails) {
  PipeChannel* pipe = Connect();
  server_.Close();
  const auto [code, message] = RaisedSystemError([&] { pipe->Write("x", 1); });
  // A broken pipe, or on Windows a pipe "being closed".
  EXPECT_TRUE(code == 109 || code == 232) << code;
  EXPECT_TRUE(StartsWith(message, "WriteFile() failed <" + std::to_string(code) + ": ")) << message;
}

// Far more than a pipe buffers, so that a write waits for the reader.
constexpr std::size_t kLargeWrite = 4 << 20;

// 0.0005 seconds is a wait of 0 milliseconds, which times out at once.
TEST_F(PipeChannelTest, TimeOutClosesThePipe) {
  const std::string large(kLargeWrite, 'w');
  for (bool reading : {true, false}) {
    for (double seconds : {0.0005, 0.05}) {
      SCOPED_TRACE(reading ? "read" : "write");
      SCOPED_TRACE(seconds);
      PipeServer server;
      PipeChannel* pipe = PipeChannel::Open(server.Name(), kBothWays);
      server.Accept();
      EXPECT_EQ(pipe->SetTimeout(seconds), pipe);
      char byte;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(RaisedMessage<RZTimeOut>([&] {
                  if (reading) {
                    pipe->Read(&byte, 1);
                  } else {
                    pipe->Write(large.data(), static_cast<std::int64_t>(large.size()));
                  }
                }),
                "Pipe operation timed out");
      const std::chrono::milliseconds wait(static_cast<int>(seconds * 1000));
      EXPECT_GE(std::chrono::steady_clock::now() - start, wait / 2);
      EXPECT_EQ(pipe->GetHandle(), InvalidHandle());

      const auto [readCode, readMessage] = RaisedSystemError([&] { pipe->Read(&byte, 1); });
      EXPECT_EQ(readCode, 6);
      EXPECT_TRUE(StartsWith(readMessage, "ReadFile() failed <6: ")) << readMessage;
      const auto [writeCode, writeMessage] = RaisedSystemError([&] { pipe->Write("x", 1); });
      EXPECT_EQ(writeCode, 6);
      EXPECT_TRUE(StartsWith(writeMessage, "WriteFile() failed <6: ")) << writeMessage;
    }
  }
}

TEST_F(PipeChannelTest, AWaitingReadGetsWhatArrives) {
  PipeChannel* pipe = Connect();
  pipe->SetTimeout(60);
  EXPECT_FALSE(pipe->IsReading());
  std::thread writer = WhileReading(pipe, [&] { server_.Write("late"); });
  const std::string received = ReadExactly(pipe, 4);
  writer.join();
  EXPECT_TRUE(readWaited_);
  EXPECT_EQ(received, "late");
  EXPECT_FALSE(pipe->IsReading());
}

TEST_F(PipeChannelTest, AWaitingWriteEndsWhenAllIsRead) {
  PipeChannel* pipe = Connect();
  pipe->SetTimeout(60);
  std::string large(kLargeWrite, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] { received = server_.Read(large.size()); });
  const std::int64_t written = pipe->Write(large.data(), static_cast<std::int64_t>(large.size()));
  reader.join();
  EXPECT_EQ(written, static_cast<std::int64_t>(large.size()));
  EXPECT_TRUE(received == large);
}

// A write's time-out bounds all of its waits together: a reader that keeps
// taking a little in time, but too little for the whole in the time-out,
// does not keep it going.
TEST_F(PipeChannelTest, AWriteThatMovesSlowlyEndsAtItsTimeOut) {
  constexpr double kTimeout = 0.5;
  constexpr std::size_t kChunk = 16 << 10;
  PipeChannel* pipe = Connect();
  pipe->SetTimeout(kTimeout);
  const std::string large(kLargeWrite, 'w');
  std::size_t received = 0;
  std::thread reader([&] {
    // Some 1.6 MB a second, in steps far shorter than the time-out.
    for (std::size_t count = kChunk; count == kChunk; received += count) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      count = server_.Read(kChunk).size();
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RaisedMessage<RZTimeOut>(
                [&] { pipe->Write(large.data(), static_cast<std::int64_t>(large.size())); }),
            "Pipe operation timed out");
  const auto waited = std::chrono::steady_clock::now() - start;
  reader.join();
  EXPECT_GE(waited, std::chrono::milliseconds(static_cast<int>(kTimeout * 1000)) / 2);
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, large.size());
  EXPECT_EQ(pipe->GetHandle(), InvalidHandle());
}

// The look at the pipe takes nothing and does not wait; a server that has
// gone is a broken pipe.
TEST_F(PipeChannelTest, PeekTellsWhatWaitsWithoutWaiting) {
  PipeChannel* pipe = Connect();
  EXPECT_EQ(pipe->Peek(), 0);
  server_.Write("abc");
  EXPECT_EQ(pipe->Peek(), 3);
  EXPECT_EQ(ReadExactly(pipe, 3), "abc");
  EXPECT_EQ(pipe->Peek(), 0);
  server_.Close();
  const auto [brokenCode, brokenMessage] = RaisedSystemError([&] { pipe->Peek(); });
  EXPECT_EQ(brokenCode, 109);
  EXPECT_TRUE(StartsWith(brokenMessage, "PeekNamedPipe() failed <109: ")) << brokenMessage;
  pipe->Close();
  const auto [closedCode, closedMessage] = RaisedSystemError([&] { pipe->Peek(); });
  EXPECT_EQ(closedCode, 6);
  EXPECT_TRUE(StartsWith(closedMessage, "PeekNamedPipe() failed <6: ")) << closedMessage;
}

TEST_F(PipeChannelTest, DataInTimeIsNoTimeOut) {
  PipeChannel* pipe = Connect();
  pipe->SetTimeout(60);
  server_.Write("in time");
  EXPECT_EQ(ReadExactly(pipe, 7), "in time");
  EXPECT_EQ(pipe->Write("ok", 2), 2);
  EXPECT_EQ(server_.Read(2), "ok");
}

// Closing from another thread ends the wait of a read under way. Windows
// cancels the transfer (995); Wine and our Linux layer complete it as if the
// server had gone, which the read reports as the end of the stream. The
// close comes only once the read waits, so the read never meets the closed
// handle (6).
TEST_F(PipeChannelTest, CloseFromAnotherThreadEndsAWaitingRead) {
  PipeChannel* pipe = Connect();
  std::thread closer = WhileReading(pipe, [pipe] { pipe->Close(); });
  char byte;
  std::int64_t read = -1;
  std::int32_t code = 0;
  try {
    read = pipe->Read(&byte, 1);
  } catch (const system::RZSysError& error) {
    code = error.Code();
    EXPECT_TRUE(
        StartsWith(error.Message()->GetUTF8(), "ReadFile() failed <" + std::to_string(code) + ": "))
        << error.Message()->GetUTF8();
  }
  closer.join();
  EXPECT_TRUE(readWaited_);
  EXPECT_TRUE(code == 995 || (code == 0 && read == 0)) << code << " " << read;
  EXPECT_EQ(pipe->GetHandle(), InvalidHandle());
}

TEST_F(PipeChannelTest, KeepsItsOwnCopyOfAMutableName) {
  data::IRZMutableString* name = data::MutableCopy(server_.Name());
  PipeChannel* pipe = PipeChannel::Open(name, kBothWays);
  name->Append(RZ_LITERAL("-changed"));
  EXPECT_TRUE(pipe->GetName()->Equals(server_.Name()));
}

TEST_F(PipeChannelTest, ReadFullyOfNothingDoesNotRead) {
  PipeChannel* pipe = Connect();
  pipe->Close();
  ReadFully(pipe, nullptr, 0);
}

TEST_F(PipeChannelTest, CloseTwiceClosesOnce) {
  PipeChannel* pipe = Connect();
  pipe->Close();
  pipe->Close();
  EXPECT_EQ(pipe->GetHandle(), InvalidHandle());
}

// The sizes of the client end's buffers as the system tells them: of the
// pipe on Windows, of the socket behind it on Linux.
void SystemBufferSizes(PipeChannel* pipe, DWORD* outSize, DWORD* inSize) {
#if defined(_WIN32)
  ASSERT_TRUE(::GetNamedPipeInfo(pipe->GetHandle(), nullptr, outSize, inSize, nullptr));
#else
  const auto fd = static_cast<int>(reinterpret_cast<std::intptr_t>(pipe->GetHandle()));
  for (const auto& [option, size] : {std::pair{SO_SNDBUF, outSize}, std::pair{SO_RCVBUF, inSize}}) {
    int value = 0;
    socklen_t length = sizeof value;
    ASSERT_EQ(getsockopt(fd, SOL_SOCKET, option, &value, &length), 0) << errno;
    *size = static_cast<DWORD>(value);
  }
#endif
}

TEST_F(PipeChannelTest, BufferSizesAreTheSystems) {
  PipeServer server;
  PipeChannel* pipe = PipeChannel::Open(server.Name(), kBothWays);
  DWORD outSize = 0;
  DWORD inSize = 0;
  SystemBufferSizes(pipe, &outSize, &inSize);
  EXPECT_EQ(pipe->GetOutputBufferSize(), outSize);
  EXPECT_EQ(pipe->GetInputBufferSize(), inSize);
  EXPECT_EQ(pipe->WithOutputBuffer(), pipe);
  EXPECT_EQ(pipe->WithInputBuffer(), pipe);
  pipe->Close();
  const auto [code, message] = RaisedSystemError([&] { pipe->GetOutputBufferSize(); });
  EXPECT_EQ(code, 6);
  EXPECT_TRUE(StartsWith(message, "GetNamedPipeInfo() failed <6: ")) << message;
}

TEST_F(PipeChannelTest, SetTimeoutChecks) {
  PipeChannel* pipe = Connect();
  const struct {
    double seconds;
    const char* message;
  } refused[] = {
      {-1, "timeout < 0"},
      {-0.0001, "timeout < 0"},
      {-std::numeric_limits<double>::infinity(), "timeout < 0"},
      {std::nan(""), "timeout is not a number"},
  };
  pipe->SetTimeout(7);
  for (const auto& c : refused) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(RaisedMessage<base::RZIllegalArgument>([&] { pipe->SetTimeout(c.seconds); }),
              c.message);
    EXPECT_EQ(pipe->GetTimeout(), 7);
  }
  for (double seconds : {0.0, 0.0005, 3e6, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(pipe->SetTimeout(seconds), pipe);
    EXPECT_EQ(pipe->GetTimeout(), seconds);
  }
}

TEST_F(PipeChannelTest, MissingPipe) {
  RZRef<data::IRZString> name(
      data::CreateStringWithFormat("%@-missing", static_cast<const IRZType*>(server_.Name())));
  try {
    PipeChannel::Open(name.Get(), kBothWays);
    ADD_FAILURE() << "opened";
  } catch (const RZFileNotFound& error) {
    EXPECT_EQ(error.Code(), 2);
    const std::string expected = std::string("CreateFile('") + name->GetUTF8() + "') failed <2: ";
    EXPECT_TRUE(StartsWith(error.Message()->GetUTF8(), expected)) << error.Message()->GetUTF8();
  }
}

// Where pipes live in a folder, one that others may enter, or a link to
// one, may hold a server of another user: the open is refused before a byte
// is sent, as the open of a pipe that is not ours.
TEST_F(PipeChannelTest, RefusesAPipeFolderThatIsNotPrivate) {
  if (!server_.LivesInFolder()) GTEST_SKIP() << "pipes live in no folder here";
  namespace fs = std::filesystem;
  const fs::path link = server_.Folder().string() + "-link";
  fs::create_directory_symlink(server_.Folder(), link);
  const struct {
    fs::perms permissions;
    bool throughLink;
    bool opens;
  } cases[] = {
      {fs::perms::owner_all, false, true},
      {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false, false},
      {fs::perms::owner_all | fs::perms::others_exec, false, false},
      {fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all, false, false},
      {fs::perms::owner_all, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.permissions));
    SCOPED_TRACE(c.throughLink);
    fs::permissions(server_.Folder(), c.permissions, fs::perm_options::replace);
    PipeServer::SetPipeFolder(c.throughLink ? link : server_.Folder());
    if (c.opens) {
      PipeChannel::Open(server_.Name(), kBothWays)->Close();
      continue;
    }
    try {
      PipeChannel::Open(server_.Name(), kBothWays);
      ADD_FAILURE() << "opened";
    } catch (const system::RZAccessDenied& error) {
      EXPECT_EQ(error.Code(), 5);
      // The refusal names the folder and what is wrong with it.
      const fs::path named = c.throughLink ? link : server_.Folder();
      const std::string expected = std::string("CreateFile('") + server_.Name()->GetUTF8() +
                                   "') failed: the pipe folder '" + named.string() + "' " +
                                   (c.throughLink ? "is a symbolic link" : "has mode 07");
      EXPECT_TRUE(StartsWith(error.Message()->GetUTF8(), expected)) << error.Message()->GetUTF8();
      EXPECT_NE(std::string(error.Message()->GetUTF8()).find(" <5: "), std::string::npos);
    }
  }
  fs::remove(link);
}

TEST_F(PipeChannelTest, NullName) {
  EXPECT_THROW(PipeChannel::Open(nullptr, kBothWays), base::RZNullPtr);
}

}  // namespace
}  // namespace io
}  // namespace rzfoundation
