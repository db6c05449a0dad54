// The stand-in agent (fake_agent_main.cc) from the tests' side: where it is,
// what it answers, and how a test makes sure it has ended; and the pipe
// transfers that both sides make.
//
// A client sends one command byte at a time:
//   kReportCommand: the agent answers with its report, a 32-bit
//       little-endian byte count and then entries of UTF-16 code units, each
//       ended by a 0 unit: "arg=<argument>" for each argument after the
//       program, in order, "cwd=<current directory>", "pid=<process id>" and,
//       where the system has a process table, "fd=<descriptor>:<target>" for
//       each descriptor it was started with, "ppid=<parent>" and
//       "sid=<session>";
//   kQuitCommand: the process ends at once.
// Anything else, or a client that closes, ends that connection only.
#ifndef TESTS_SUPPORT_FAKE_AGENT_CLIENT_H_
#define TESTS_SUPPORT_FAKE_AGENT_CLIENT_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace fake_agent {

using Text = std::basic_string<WCHAR>;

constexpr char kReportCommand = 'r';
constexpr char kQuitCommand = 'q';

inline Text Widen(const std::string& text) { return Text(text.begin(), text.end()); }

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

// The bytes one overlapped transfer on pipe moved, waited for; 0 when it
// failed.
inline DWORD Transfer(HANDLE pipe, HANDLE event, void* buffer, std::size_t length, bool write) {
  OVERLAPPED record = {};
  record.hEvent = event;
  DWORD count = 0;
  const auto size = static_cast<DWORD>(length);
  const BOOL done = write ? WriteFile(pipe, buffer, size, &count, &record)
                          : ReadFile(pipe, buffer, size, &count, &record);
  if (!done &&
      (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(pipe, &record, &count, TRUE))) {
    return 0;
  }
  return count;
}

// Transfers all length bytes; false when the pipe failed first.
inline bool TransferAll(HANDLE pipe, HANDLE event, void* buffer, std::size_t length, bool write) {
  auto* bytes = static_cast<char*>(buffer);
  for (std::size_t done = 0; done < length;) {
    const DWORD count = Transfer(pipe, event, bytes + done, length - done, write);
    if (count == 0) return false;
    done += count;
  }
  return true;
}

// A connection to a running agent over the system's calls.
class Client {
 public:
  explicit Client(const Text& pipeName)
      : pipe_(CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr)),
        event_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
  ~Client() {
    if (IsOpen()) CloseHandle(pipe_);
    CloseHandle(event_);
  }

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool IsOpen() const { return pipe_ != INVALID_HANDLE_VALUE; }

  // Empty when the agent did not answer.
  std::vector<Text> Report() {
    char command = kReportCommand;
    unsigned char length[4];
    if (!TransferAll(pipe_, event_, &command, 1, true) ||
        !TransferAll(pipe_, event_, length, 4, false)) {
      return {};
    }
    std::string bytes(DecodeLength(length), '\0');
    if (!TransferAll(pipe_, event_, &bytes[0], bytes.size(), false)) return {};
    return Decode(bytes);
  }

  // Returns once the agent has closed its end, as it does when it ends.
  bool Quit() {
    char command = kQuitCommand;
    if (!TransferAll(pipe_, event_, &command, 1, true)) return false;
    while (Transfer(pipe_, event_, &command, 1, false) > 0) {
    }
    return true;
  }

 private:
  const HANDLE pipe_;
  const HANDLE event_;
};

// A connection to the agent that serves pipeName, waiting a minute at most
// for one to start serving; null when none did.
inline std::unique_ptr<Client> Connect(const Text& pipeName) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    auto client = std::make_unique<Client>(pipeName);
    if (client->IsOpen()) return client;
    Sleep(100);
  }
  return nullptr;
}

// Ends the agent serving pipeName, once it serves; false when none did.
inline bool Stop(const Text& pipeName) {
  std::unique_ptr<Client> client = Connect(pipeName);
  return client != nullptr && client->Quit();
}

}  // namespace fake_agent

#endif  // TESTS_SUPPORT_FAKE_AGENT_CLIENT_H_
