// PipeServer: the server end of a pipe of its own, for tests over real
// pipes. Each server has a name no other test (nor another test process)
// uses, and where pipes live in a folder (RZ_PIPE_DIR) a fresh private
// folder of its own, removed with it.
#ifndef TESTS_FOUNDATION_IO_PIPE_SERVER_H_
#define TESTS_FOUNDATION_IO_PIPE_SERVER_H_

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/string.h"
#include "platform/win32.h"

namespace rzfoundation {
namespace io {

class PipeServer {
 public:
  explicit PipeServer(DWORD outBufferSize = 4096, DWORD inBufferSize = 4096) {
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
    event_ = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    handle_ = ::CreateNamedPipeW(Text(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, outBufferSize,
                                 inBufferSize, 0, nullptr);
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << ::GetLastError();
  }
  ~PipeServer() {
    Close();
    ::CloseHandle(event_);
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
  HANDLE Handle() const { return handle_; }

  // Completes the connection of a client that has opened the pipe.
  void Accept() {
    OVERLAPPED record = Record();
    if (::ConnectNamedPipe(handle_, &record)) return;
    DWORD code = ::GetLastError();
    if (code == ERROR_IO_PENDING) code = Finish(&record, nullptr);
    EXPECT_TRUE(code == ERROR_SUCCESS || code == ERROR_PIPE_CONNECTED) << code;
  }

  void Write(const std::string& bytes) {
    OVERLAPPED record = Record();
    DWORD written = 0;
    DWORD code =
        ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &record)
            ? ERROR_SUCCESS
            : ::GetLastError();
    if (code == ERROR_IO_PENDING) code = Finish(&record, &written);
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(written, bytes.size());
  }

  // Exactly length bytes, or what came before the client closed.
  std::string Read(std::size_t length) {
    std::string bytes(length, '\0');
    std::size_t filled = 0;
    while (filled < length) {
      OVERLAPPED record = Record();
      DWORD read = 0;
      DWORD code =
          ::ReadFile(handle_, &bytes[filled], static_cast<DWORD>(length - filled), &read, &record)
              ? ERROR_SUCCESS
              : ::GetLastError();
      if (code == ERROR_IO_PENDING) code = Finish(&record, &read);
      if (code != ERROR_SUCCESS || read == 0) break;
      filled += read;
    }
    bytes.resize(filled);
    return bytes;
  }

  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  const WCHAR* Text() const { return name_->GetUTF16(); }

  OVERLAPPED Record() const {
    OVERLAPPED record = {};
    record.hEvent = event_;
    return record;
  }

  // The code of a pending transfer once it has completed.
  DWORD Finish(OVERLAPPED* record, DWORD* transferred) {
    DWORD count = 0;
    const BOOL done = ::GetOverlappedResult(handle_, record, &count, TRUE);
    if (transferred != nullptr) *transferred = count;
    return done ? ERROR_SUCCESS : ::GetLastError();
  }

  std::filesystem::path folder_;
  RZRef<data::IRZString> name_;
  HANDLE event_;
  HANDLE handle_;
};

}  // namespace io
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_IO_PIPE_SERVER_H_
