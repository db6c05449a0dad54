// FailureReport: how a command says that it failed. Standard error gets
// "qorctl NAME: message", which names what failed and what to try; with
// --json, standard output also gets one JSON object, as its last line, so
// that a script need not read standard error:
//
//   {"command":"invoke","failure":"the library returned NULL: ...",
//    "libraryError":"2027-01-02 10:00:00 : ERROR ...","exitCode":1}
//
// "libraryError" is the last ERROR line that the library logged while the
// command ran, as logged without its line end, or null.
#ifndef TOOLS_QORCTL_FAILURE_REPORT_H_
#define TOOLS_QORCTL_FAILURE_REPORT_H_

#include <cstdio>
#include <string>

#include "tools/qorctl/command.h"

namespace qorctl {

class StandardErrorCapture;

class FailureReport {
 public:
  // name is the command as the user typed it ("identity token").
  FailureReport(const char* name, const CommandLine& line, std::FILE* out, std::FILE* err)
      : name_(name), json_(line.json), out_(out), err_(err) {}

  // A command line the command cannot use: the message and the help hint;
  // exit code 2.
  int Usage(const std::string& message) const;
  // The work failed; exit code 1.
  int Failure(const std::string& message) const;

  // Where the library's ERROR lines are read from from now on; borrowed,
  // and outlives the report's use.
  void QuoteLibraryErrorsFrom(StandardErrorCapture* capture) { capture_ = capture; }

 private:
  // The last ERROR line so far, taken before the report's own line goes
  // to standard error, so that it is the one that standard error shows
  // above that line; empty without --json.
  std::string LibraryError() const;
  // With --json, the object; exitCode.
  int Quote(const std::string& message, const std::string& libraryError, int exitCode) const;

  const char* const name_;
  const bool json_;
  std::FILE* const out_;
  std::FILE* const err_;
  StandardErrorCapture* capture_ = nullptr;
};

// The JSON object of a failure on out; command and libraryError may be
// null.
void WriteFailureObject(std::FILE* out, const char* command, const std::string& failure,
                        const char* libraryError, int exitCode);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_FAILURE_REPORT_H_
