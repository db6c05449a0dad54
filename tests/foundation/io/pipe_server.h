// PipeServer: the server end of a pipe of its own, for tests over real
// pipes, on the server pieces the agent uses (io::PipeListener, one client
// accepted onto its channel). Each server has a name no other test (nor another test process)
// uses, and where pipes live in a folder (RZ_PIPE_DIR) a fresh private
// folder of its own, removed with it.
#ifndef TESTS_FOUNDATION_IO_PIPE_SERVER_H_
#define TESTS_FOUNDATION_IO_PIPE_SERVER_H_

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/string.h"
#include "foundation/io/pipe_listener.h"
#include "foundation/thread/to_milliseconds.h"
#include "platform/win32.h"
#include "support/wait.h"

namespace rzfoundation {
namespace io {

class PipeServer {
 public:
  PipeServer() {
    static std::atomic<int> serial{0};
    const int number = ++serial;
    const auto process = static_cast<int>(::GetCurrentProcessId());
    const std::string tag = "rz-io-test-" + std::to_string(process) + "-" + std::to_string(number);
    folder_ = std::filesystem::temp_directory_path() / tag;
    std::filesystem::create_directory(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    SetPipeFolder(folder_);
    name_.Reset(data::CreateStringWithFormat("\\\\.\\pipe\\%s", tag.c_str()));
    listener_.Reset(PipeListener::Create(name_.Get()));
    wake_.Reset(IRZType::Retain(ListenerWake::Create()));
  }
  ~PipeServer() {
    Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  // Where the pipe's folder is told to the system: tests that name other
  // folders restore it through this.
  static void SetPipeFolder(const std::filesystem::path& folder) {
    ::SetEnvironmentVariableW(PLATFORM_WIDE("RZ_PIPE_DIR"),
                              reinterpret_cast<const WCHAR*>(folder.u16string().c_str()));
  }

  const data::IRZString* Name() const { return name_.Get(); }
  const std::filesystem::path& Folder() const { return folder_; }
  // Whether the system keeps its pipes in that folder.
  bool LivesInFolder() const { return !std::filesystem::is_empty(folder_); }
  // The accepted connection's handle (its descriptor on Linux).
  HANDLE Handle() const { return channel_ ? channel_->GetHandle() : INVALID_HANDLE_VALUE; }

  // Takes the connection of a client that has opened the pipe.
  void Accept() {
    PipeListener* const listeners[] = {listener_.Get()};
    const auto patience = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(test_agent::kPatience).count());
    ASSERT_EQ(PipeListener::Await(listeners, 1, wake_.Get(), patience), 0) << "no client came";
    channel_.Reset(IRZType::Retain(listener_->Accept()));
    EXPECT_TRUE(channel_) << "the client left";
  }

  void Write(const std::string& bytes) {
    ASSERT_TRUE(channel_);
    EXPECT_NO_THROW(channel_->Write(bytes.data(), static_cast<std::int64_t>(bytes.size())));
  }

  // Exactly length bytes, or what came before the client closed.
  std::string Read(std::size_t length) {
    std::string bytes(length, '\0');
    std::size_t filled = 0;
    try {
      while (channel_ && filled < length) {
        const std::int64_t read =
            channel_->Read(&bytes[filled], static_cast<std::int64_t>(length - filled));
        if (read == 0) break;
        filled += static_cast<std::size_t>(read);
      }
    } catch (const base::IRZException&) {
      // What came before the failure.
    }
    bytes.resize(filled);
    return bytes;
  }

  // Ends the connection, what was sent staying readable for the client, and
  // gives up the name.
  void Close() {
    if (channel_) channel_->Close();
    channel_.Reset();
    listener_.Reset();
  }

 private:
  std::filesystem::path folder_;
  RZRef<data::IRZString> name_;
  RZRef<PipeListener> listener_;
  RZRef<ListenerWake> wake_;
  RZRef<IRZChannel> channel_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_IO_PIPE_SERVER_H_
