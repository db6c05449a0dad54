// A stand-in for the agent in the tests of its launch. It serves the named
// pipe given on its command line, after an optional delay, and answers the
// commands of fake_agent_protocol.h. Each connection has a thread of its own
// and two free instances listen. Without a new client for a minute the
// process ends by itself, so a failed test leaves nothing running for long.
//
//   fake_agent <pipe name> [<delay in milliseconds> [<more arguments>...]]
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/pipe_security.h"
#include "platform/win32.h"
#include "support/fake_agent_protocol.h"

namespace {

using fake_agent::Text;
using fake_agent::Widen;

constexpr DWORD kIdleLimitMs = 60 * 1000;

void Append(std::vector<Text>* report, const std::string& key, const Text& value) {
  report->push_back(Widen(key + "=") + value);
}

// What only the system's process table shows, where there is one: the
// descriptors the process was started with, its parent and its session.
// And the environment it was started with: as the process table shows it
// (/proc/<pid>/environ), or where there is none, the process's environment
// block before the process changed anything in it.
void AppendProcessTable(std::vector<Text>* report) {
#ifndef _WIN32
  const std::string ownFolder = "/proc/" + std::to_string(GetCurrentProcessId()) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    // The iteration's own descriptor.
    if (error || target == ownFolder) continue;
    Append(report, "fd", Widen(entry.path().filename().string() + ":" + target.string()));
  }
  std::ifstream environment("/proc/self/environ", std::ios::binary);
  for (std::string variable; std::getline(environment, variable, '\0');) {
    Append(report, "env", Widen(variable));
  }
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return;
  // After the parenthesised name: state, parent, group, session.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string state, parent, group, session;
  fields >> state >> parent >> group >> session;
  Append(report, "ppid", Widen(parent));
  Append(report, "sid", Widen(session));
#else
  LPWCH block = GetEnvironmentStringsW();
  if (block == nullptr) return;
  for (LPWCH variable = block; *variable != 0; variable += Text(variable).size() + 1) {
    Append(report, "env", variable);
  }
  FreeEnvironmentStringsW(block);
#endif
}

// The report in its wire form: a 32-bit little-endian byte count, then the
// entries as UTF-16 code units, each ended by a 0 unit.
std::string Encode(const std::vector<Text>& report) {
  std::string units;
  for (const Text& entry : report) {
    for (WCHAR unit : entry) {
      units.push_back(static_cast<char>(unit & 0xFF));
      units.push_back(static_cast<char>(unit >> 8));
    }
    units.append(2, '\0');
  }
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((units.size() >> shift) & 0xFF));
  }
  return bytes + units;
}

struct Connection {
  HANDLE pipe;
  std::string report;
};

unsigned WINAPI Serve(void* argument) {
  Connection connection = std::move(*static_cast<Connection*>(argument));
  delete static_cast<Connection*>(argument);
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  std::string& report = connection.report;
  char command = 0;
  while (fake_agent::TransferAll(connection.pipe, event, &command, 1, false)) {
    if (command == fake_agent::kQuitCommand) std::_Exit(0);
    if (command != fake_agent::kReportCommand ||
        !fake_agent::TransferAll(connection.pipe, event, &report[0], report.size(), true)) {
      break;
    }
  }
  CloseHandle(event);
  CloseHandle(connection.pipe);
  return 0;
}

// One instance of the pipe waiting for its client.
class Listener {
 public:
  Listener() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  HANDLE event() const { return event_; }

  // A new instance, waiting; false when the system refused it.
  bool Listen(const Text& name) {
    pipe_ = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, PlatformOwnerOnlySecurity());
    if (pipe_ == INVALID_HANDLE_VALUE) return false;
    record_ = {};
    record_.hEvent = event_;
    ResetEvent(event_);
    connectedAtOnce_ = ConnectNamedPipe(pipe_, &record_) || GetLastError() == ERROR_PIPE_CONNECTED;
    if (connectedAtOnce_) return SetEvent(event_) != FALSE;
    return GetLastError() == ERROR_IO_PENDING;
  }

  // Once the event is set: the connected instance, handed over, or
  // INVALID_HANDLE_VALUE when the client went before it was connected.
  HANDLE TakeClient() {
    DWORD ignored = 0;
    HANDLE pipe = pipe_;
    pipe_ = INVALID_HANDLE_VALUE;
    if (connectedAtOnce_ || GetOverlappedResult(pipe, &record_, &ignored, FALSE)) return pipe;
    CloseHandle(pipe);
    return INVALID_HANDLE_VALUE;
  }

 private:
  const HANDLE event_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  OVERLAPPED record_ = {};
  bool connectedAtOnce_ = false;
};

// Two instances listen, so that a client coming just after another still
// finds a free one.
constexpr int kListeners = 2;

}  // namespace

int main() {
  // Before the process opens anything of its own.
  std::vector<Text> report;
  AppendProcessTable(&report);

  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 2) return 2;
  const Text pipeName = arguments[1];
  const Text delay = count > 2 ? arguments[2] : Text();
  for (int i = 1; i < count; ++i) Append(&report, "arg", arguments[i]);
  LocalFree(arguments);
  const std::u16string directory = std::filesystem::current_path().u16string();
  Append(&report, "cwd", Text(directory.begin(), directory.end()));
  Append(&report, "pid", Widen(std::to_string(GetCurrentProcessId())));
  const std::string encoded = Encode(report);

  Sleep(static_cast<DWORD>(
      std::strtoul(std::string(delay.begin(), delay.end()).c_str(), nullptr, 10)));
  Listener listeners[kListeners];
  HANDLE events[kListeners];
  for (int i = 0; i < kListeners; ++i) {
    if (!listeners[i].Listen(pipeName)) return 3;
    events[i] = listeners[i].event();
  }
  for (;;) {
    const DWORD ready = WaitForMultipleObjects(kListeners, events, FALSE, kIdleLimitMs);
    if (ready >= kListeners) std::_Exit(0);
    const HANDLE client = listeners[ready].TakeClient();
    if (!listeners[ready].Listen(pipeName)) std::_Exit(3);
    if (client == INVALID_HANDLE_VALUE) continue;
    HANDLE thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, Serve, new Connection{client, encoded}, 0, nullptr));
    if (thread == nullptr) std::_Exit(4);
    CloseHandle(thread);
  }
}
