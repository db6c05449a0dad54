// What the stand-in agent (fake_agent_main.cc) and its clients say to each
// other.
//
// A client sends one command byte at a time:
//   kReportCommand: the agent answers with its report, a 32-bit
//       little-endian byte count and then entries of UTF-16 code units, each
//       ended by a 0 unit: "arg=<argument>" for each argument after the
//       program, in order, "cwd=<current directory>", "pid=<process id>",
//       "env=<name>=<value>" for each variable it was started with and,
//       where the system has a process table, "fd=<descriptor>:<target>" for
//       each descriptor it was started with, "ppid=<parent>" and
//       "sid=<session>";
//   kQuitCommand: the process ends at once.
// Anything else, or a client that closes, ends that connection only.
#ifndef TESTS_SUPPORT_FAKE_AGENT_PROTOCOL_H_
#define TESTS_SUPPORT_FAKE_AGENT_PROTOCOL_H_

#include <string>

#include "platform/win32.h"

namespace fake_agent {

using Text = std::basic_string<WCHAR>;

constexpr char kReportCommand = 'r';
constexpr char kQuitCommand = 'q';

inline Text Widen(const std::string& text) { return Text(text.begin(), text.end()); }

}  // namespace fake_agent

#endif  // TESTS_SUPPORT_FAKE_AGENT_PROTOCOL_H_
