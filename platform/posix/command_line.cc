// The process's command line as Windows would have it, built from the real
// arguments, and its splitting into arguments by the Windows rules.
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/posix/command_line.h"

namespace platform {
namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

void AppendBackslashes(size_t count, Utf16String* out) { out->append(count, u'\\'); }

void AppendArgument(const Utf16String& argument, Utf16String* out) {
  bool quoted = argument.empty() || argument.find_first_of(u" \t") != Utf16String::npos;
  if (quoted) out->push_back(u'"');
  size_t backslashes = 0;
  for (WCHAR c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    AppendBackslashes(c == u'"' ? 2 * backslashes + 1 : backslashes, out);
    out->push_back(c);
    backslashes = 0;
  }
  AppendBackslashes(quoted ? 2 * backslashes : backslashes, out);
  if (quoted) out->push_back(u'"');
}

std::vector<Utf16String> ProcessArguments() {
  std::vector<Utf16String> arguments;
  FILE* file = fopen("/proc/self/cmdline", "rb");
  if (file == nullptr) return arguments;
  std::string text;
  char chunk[4096];
  size_t read;
  while ((read = fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, read);
  fclose(file);
  for (size_t start = 0; start < text.size(); start += strlen(&text[start]) + 1) {
    arguments.emplace_back();
    ToUtf16(&text[start], &arguments.back());
  }
  return arguments;
}

// The program: up to the closing quote when quoted, else to the first
// blank; nothing in it is escaped.
const WCHAR* ParseProgram(const WCHAR* p, Utf16String* out) {
  if (*p == u'"') {
    for (++p; *p != 0 && *p != u'"'; ++p) out->push_back(*p);
    return *p == u'"' ? p + 1 : p;
  }
  for (; *p != 0 && !IsBlank(*p); ++p) out->push_back(*p);
  return p;
}

// One argument after the program: 2n backslashes before a double quote
// stand for n and the quote toggles quoting, 2n + 1 for n and a literal
// quote; two quotes inside quotes give one; other backslashes are literal.
const WCHAR* ParseArgument(const WCHAR* p, Utf16String* out) {
  bool quoting = false;
  size_t backslashes = 0;
  for (; *p != 0 && (quoting || !IsBlank(*p)); ++p) {
    if (*p == u'\\') {
      ++backslashes;
      continue;
    }
    if (*p != u'"') {
      AppendBackslashes(backslashes, out);
      out->push_back(*p);
    } else if (backslashes % 2 == 1) {
      AppendBackslashes(backslashes / 2, out);
      out->push_back(u'"');
    } else {
      AppendBackslashes(backslashes / 2, out);
      if (quoting && p[1] == u'"') {
        out->push_back(u'"');
        ++p;
      } else {
        quoting = !quoting;
      }
    }
    backslashes = 0;
  }
  AppendBackslashes(backslashes, out);
  return p;
}

void AppendArguments(const WCHAR* p, std::vector<Utf16String>* arguments) {
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == 0) return;
    arguments->emplace_back();
    p = ParseArgument(p, &arguments->back());
  }
}

std::vector<Utf16String> SplitCommandLine(const WCHAR* line) {
  std::vector<Utf16String> arguments(1);
  AppendArguments(ParseProgram(line, &arguments[0]), &arguments);
  return arguments;
}

// The arguments in one LocalAlloc block: the pointer array, ended by a
// null, then the NUL-terminated texts.
LPWSTR* PackArguments(const std::vector<Utf16String>& arguments) {
  size_t units = 0;
  for (const Utf16String& argument : arguments) units += argument.size() + 1;
  size_t pointers = (arguments.size() + 1) * sizeof(LPWSTR);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, pointers + units * sizeof(WCHAR)));
  if (block == nullptr) return nullptr;
  auto* text = reinterpret_cast<LPWSTR>(reinterpret_cast<char*>(block) + pointers);
  for (size_t i = 0; i < arguments.size(); ++i) {
    block[i] = text;
    text += arguments[i].copy(text, arguments[i].size());
    *text++ = 0;
  }
  block[arguments.size()] = nullptr;
  return block;
}

}  // namespace

std::vector<Utf16String> SplitArguments(const WCHAR* text) {
  std::vector<Utf16String> arguments;
  AppendArguments(text, &arguments);
  return arguments;
}

Utf16String JoinCommandLine(const std::vector<Utf16String>& arguments) {
  Utf16String line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      line.append(u"\"").append(arguments[0]).append(u"\"");
    } else {
      line.push_back(u' ');
      AppendArgument(arguments[i], &line);
    }
  }
  return line;
}

}  // namespace platform

LPWSTR WINAPI GetCommandLineW(void) {
  static std::once_flag built;
  static platform::Utf16String* line;  // kept for the whole process
  std::call_once(built, [] {
    line = new platform::Utf16String(platform::JoinCommandLine(platform::ProcessArguments()));
  });
  return &(*line)[0];
}

// An empty command line stands for the executable alone.
LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR commandLine, int* argumentCount) {
  if (argumentCount == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::vector<platform::Utf16String> arguments;
    if (commandLine == nullptr || *commandLine == 0) {
      WCHAR executable[MAX_PATH];
      DWORD length = GetModuleFileNameW(nullptr, executable, MAX_PATH);
      arguments.emplace_back(executable, length < MAX_PATH ? length : MAX_PATH - 1);
    } else {
      arguments = platform::SplitCommandLine(commandLine);
    }
    LPWSTR* block = platform::PackArguments(arguments);
    if (block != nullptr) *argumentCount = static_cast<int>(arguments.size());
    return block;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
