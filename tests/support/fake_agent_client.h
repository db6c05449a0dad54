// The stand-in agent (fake_agent_main.cc) from the tests' side: where it is,
// how to read its report, and how a test makes sure it has ended.
#ifndef TESTS_SUPPORT_FAKE_AGENT_CLIENT_H_
#define TESTS_SUPPORT_FAKE_AGENT_CLIENT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/fake_agent_protocol.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>

#include "platform/posix/pipe_sockets.h"
#endif
#include "support/wait.h"

namespace fake_agent {

// The agent beside the running test program, written with backslashes.
inline Text Path() {
  WCHAR buffer[MAX_PATH];
  Text path(buffer, GetModuleFileNameW(nullptr, buffer, MAX_PATH));
  for (WCHAR& unit : path) {
    if (unit == '/') unit = '\\';
  }
  return path.substr(0, path.rfind('\\') + 1) + Widen(RZ_FAKE_AGENT_NAME);
}

// "\\.\pipe\rz-agent-<process id>-<tag>-<serial>": tests run in parallel
// processes.
inline Text UniquePipeName(const std::string& tag) {
  static std::atomic<int> serial{0};
  return Widen("\\\\.\\pipe\\rz-agent-" + std::to_string(GetCurrentProcessId()) + "-" + tag + "-" +
               std::to_string(++serial));
}

// The entries of a report without its byte count.
inline std::vector<Text> Decode(const std::string& bytes) {
  std::vector<Text> entries(1);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<WCHAR>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit != 0) {
      entries.back().push_back(unit);
    } else {
      entries.emplace_back();
    }
  }
  entries.pop_back();
  return entries;
}

// The byte count at the head of a report.
inline std::uint32_t DecodeLength(const unsigned char bytes[4]) {
  return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
}

// The values of the entries named key, in order.
inline std::vector<Text> Values(const std::vector<Text>& report, const std::string& key) {
  const Text prefix = Widen(key + "=");
  std::vector<Text> values;
  for (const Text& entry : report) {
    if (entry.compare(0, prefix.size(), prefix) == 0) values.push_back(entry.substr(prefix.size()));
  }
  return values;
}

// A connection to a running agent over the system's calls: an overlapped
// pipe handle on Windows, the pipe's connected socket on Linux.
class Client {
 public:
#ifdef _WIN32
  explicit Client(const Text& pipeName)
      : pipe_(CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr)),
        event_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
  ~Client() {
    if (IsOpen()) CloseHandle(pipe_);
    CloseHandle(event_);
  }

  bool IsOpen() const { return pipe_ != INVALID_HANDLE_VALUE; }
#else
  explicit Client(const Text& pipeName) : fd_(PlatformOpenPipeSocket(pipeName.c_str())) {}
  ~Client() {
    if (IsOpen()) close(fd_);
  }

  bool IsOpen() const { return fd_ >= 0; }
#endif

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Empty when the agent did not answer.
  std::vector<Text> Report() {
    char command = kReportCommand;
    unsigned char length[4];
    if (!TransferAll(&command, 1, true) || !TransferAll(length, 4, false)) return {};
    std::string bytes(DecodeLength(length), '\0');
    if (!TransferAll(&bytes[0], bytes.size(), false)) return {};
    return Decode(bytes);
  }

  // Returns once the agent has closed its end, as it does when it ends.
  bool Quit() {
    char command = kQuitCommand;
    if (!TransferAll(&command, 1, true)) return false;
    while (Transfer(&command, 1, false) > 0) {
    }
    return true;
  }

 private:
  // The bytes one transfer moved, waited for; 0 when it failed or the agent
  // closed its end.
  std::size_t Transfer(void* buffer, std::size_t length, bool write) {
#ifdef _WIN32
    OVERLAPPED record = {};
    record.hEvent = event_;
    DWORD count = 0;
    const auto size = static_cast<DWORD>(length);
    const BOOL done = write ? WriteFile(pipe_, buffer, size, &count, &record)
                            : ReadFile(pipe_, buffer, size, &count, &record);
    if (!done && (GetLastError() != ERROR_IO_PENDING ||
                  !GetOverlappedResult(pipe_, &record, &count, TRUE))) {
      return 0;
    }
    return count;
#else
    const ssize_t count =
        write ? send(fd_, buffer, length, MSG_NOSIGNAL) : recv(fd_, buffer, length, 0);
    return count < 0 ? 0 : static_cast<std::size_t>(count);
#endif
  }

  // Transfers all length bytes; false when the pipe failed first.
  bool TransferAll(void* buffer, std::size_t length, bool write) {
    auto* bytes = static_cast<char*>(buffer);
    for (std::size_t done = 0; done < length;) {
      const std::size_t count = Transfer(bytes + done, length - done, write);
      if (count == 0) return false;
      done += count;
    }
    return true;
  }

#ifdef _WIN32
  const HANDLE pipe_;
  const HANDLE event_;
#else
  const int fd_;
#endif
};

// A connection to the agent that serves pipeName, once one serves it; null,
// with a failure, when none comes to.
inline std::unique_ptr<Client> Connect(const Text& pipeName) {
  std::unique_ptr<Client> client;
  EXPECT_TRUE(test_agent::WaitUntil("an agent to serve its pipe", [&] {
    client = std::make_unique<Client>(pipeName);
    return client->IsOpen();
  }));
  if (!client->IsOpen()) client.reset();
  return client;
}

// Ends the agent serving pipeName, once it serves; false when none did.
inline bool Stop(const Text& pipeName) {
  std::unique_ptr<Client> client = Connect(pipeName);
  return client != nullptr && client->Quit();
}

}  // namespace fake_agent

#endif  // TESTS_SUPPORT_FAKE_AGENT_CLIENT_H_
