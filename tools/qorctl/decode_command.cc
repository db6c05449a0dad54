#include "tools/qorctl/decode_command.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/system/sys_error.h"
#include "foundation/system/win32_calls.h"
#include "platform/win32.h"
#include "tools/qorctl/arguments.h"
#include "tools/qorctl/failure_report.h"
#include "tools/qorctl/stream_decoder.h"
#include "tools/qorctl/tree_output.h"

namespace qorctl {

namespace {

const char kHelp[] =
    "usage: qorctl decode [FILE|-] [--hex] [--json]\n"
    "\n"
    "Prints the values of a captured byte stream in the agent's wire format,\n"
    "one after another until the end: each value with its byte offset, its\n"
    "type and its value; lists and maps with the items inside them indented.\n"
    "A stream that starts with the 8-byte \"RZNC\" opening is shown with it.\n"
    "\n"
    "  FILE    the captured bytes; - or nothing for standard input\n"
    "  --hex   the input is hexadecimal text (\"00 00 00 04 ...\"); taken as\n"
    "          hex anyway when it holds nothing but hex digits and spaces\n"
    "  --json  the tree as one JSON document\n"
    "\n"
    "A malformed stream is printed up to its first malformed byte; the error\n"
    "names that byte's offset and what was expected there, and the exit code\n"
    "is 1.\n";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cast matters: isspace is undefined for negative values, which a plain char can hold for
// bytes from 0x80 up.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Empty or blank text is not hex, because at least one digit must have been seen.
bool LooksLikeHex(const std::string& text) {
  bool digits = false;
  for (char c : text) {
    if (HexDigit(c) >= 0) {
      digits = true;
    } else if (!IsSpace(c)) {
      return false;
    }
  }
  return digits;
}

// The bytes that text spells, or an explanation naming the bad character.
bool ParseHex(const std::string& text, std::string* bytes, std::string* error) {
  // Holds the first digit of a pair until the second arrives; -1 means that none is waiting. For
  // "4f" it becomes 4, and then 4 << 4 | 15 gives the byte 0x4f.
  int high = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Spaces are skipped even inside a pair, so "4 f" is still one byte. They do count in the
    // character position that the error names, which starts at 0.
    if (IsSpace(text[i])) continue;
    const int digit = HexDigit(text[i]);
    if (digit < 0) {
      *error = "character " + std::to_string(i) + " of the input is not a hex digit";
      return false;
    }
    if (high < 0) {
      high = digit;
    } else {
      bytes->push_back(static_cast<char>(high << 4 | digit));
      high = -1;
    }
  }
  // A digit still waiting at the end has no partner to form a byte with.
  if (high >= 0) {
    *error = "the hex input has an odd number of digits";
    return false;
  }
  return true;
}

bool ReadAll(std::FILE* file, std::string* bytes) {
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, count);
  // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
  return std::ferror(file) == 0;
}

// Through the system's handle: the C runtime may hand standard input over in
// text mode, which would change the bytes.
bool ReadStandardInput(std::string* bytes) {
  void* input = rzfoundation::win32::GetStdHandle(static_cast<std::int32_t>(STD_INPUT_HANDLE));
  // A process may have no standard input at all; that counts as empty input, not as a failure.
  if (input == nullptr) return true;
  char buffer[65536];
  try {
    // A read of 0 bytes ends the loop, as does the exception handled below. What was read before
    // either stays in bytes.
    while (const std::uint32_t count =
               rzfoundation::win32::ReadFile(input, buffer, sizeof buffer, nullptr)) {
      bytes->append(buffer, count);
    }
  } catch (const rzfoundation::system::RZSysError& failure) {
    // A pipe reports that its writer has finished as broken.
    return failure.Code() == ERROR_BROKEN_PIPE;
  }
  return true;
}

int Decode(const CommandLine& line, std::FILE* out, std::FILE* err) {
  const FailureReport report("decode", line, out, err);
  Arguments arguments;
  std::string error;
  if (!arguments.Parse(line.arguments, {{"hex", false}}, &error) ||
      arguments.Operands().size() > 1) {
    return report.Usage(error.empty() ? "one input at most" : error);
  }
  const std::string path = arguments.Operands().empty() ? "-" : arguments.Operands()[0];

  rzfoundation::base::AutoReleaseScope pool;
  std::string input;
  if (path == "-") {
    if (!ReadStandardInput(&input)) {
      return report.Failure("cannot read standard input");
    }
  } else {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const bool read = file != nullptr && ReadAll(file, &input);
    if (file != nullptr) std::fclose(file);
    if (!read) {
      return report.Failure("cannot read " + path + ": check the path");
    }
  }
  std::string bytes;
  if (arguments.Has("hex") || LooksLikeHex(input)) {
    if (!ParseHex(input, &bytes, &error)) {
      return report.Failure(error);
    }
  } else {
    bytes = std::move(input);
  }

  std::unique_ptr<TreeOutput> output =
      line.json ? CreateJsonTreeOutput(out) : CreateTextTreeOutput(out);
  StreamDecoder decoder(bytes, output.get());
  if (decoder.Decode()) return 0;
  return report.Failure(decoder.Failure());
}

}  // namespace

const Command kDecodeCommand = {"decode", "print a captured byte stream as a value tree", kHelp,
                                Decode};

}  // namespace qorctl
