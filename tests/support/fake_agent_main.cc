// A stand-in for the agent in the tests of its launch. It serves the named
// pipe given on its command line, after an optional delay, and answers the
// commands of fake_agent_protocol.h, on the server pieces the agent uses
// (io::PipeListener). Each connection has a thread of its own. Without a new
// client for a minute the process ends by itself, so a failed test leaves
// nothing running for long.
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

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/channel.h"
#include "foundation/io/pipe_listener.h"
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

namespace io = rzfoundation::io;

struct Connection {
  rzfoundation::RZRef<io::IRZChannel> channel;
  std::string report;
};

unsigned WINAPI Serve(void* argument) {
  Connection connection = std::move(*static_cast<Connection*>(argument));
  delete static_cast<Connection*>(argument);
  io::IRZChannel* channel = connection.channel.Get();
  std::string& report = connection.report;
  try {
    char command = 0;
    while (channel->Read(&command, 1) == 1) {
      if (command == fake_agent::kQuitCommand) std::_Exit(0);
      if (command != fake_agent::kReportCommand) break;
      channel->Write(&report[0], static_cast<std::int64_t>(report.size()));
    }
  } catch (const rzfoundation::base::IRZException&) {
    // The client has gone.
  }
  channel->Close();
  return 0;
}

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
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::RZRef<io::PipeListener> listener;
  try {
    listener.Reset(io::PipeListener::Create(rzfoundation::data::StringWithUTF16(pipeName.c_str())));
  } catch (const rzfoundation::base::IRZException&) {
    return 3;
  }
  rzfoundation::RZRef<io::ListenerWake> wake(
      rzfoundation::IRZType::Retain(io::ListenerWake::Create()));
  io::PipeListener* const listeners[] = {listener.Get()};
  for (;;) {
    rzfoundation::base::AutoReleaseScope scope;
    if (io::PipeListener::Await(listeners, 1, wake.Get(), kIdleLimitMs) != 0) std::_Exit(0);
    io::IRZChannel* client = nullptr;
    try {
      client = listener->Accept();
    } catch (const rzfoundation::base::IRZException&) {
      std::_Exit(3);
    }
    if (client == nullptr) continue;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0, Serve, new Connection{rzfoundation::RetainRef(client), encoded}, 0, nullptr));
    if (thread == nullptr) std::_Exit(4);
    CloseHandle(thread);
  }
}
