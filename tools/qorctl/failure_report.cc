#include "tools/qorctl/failure_report.h"

#include "tools/qorctl/error_capture.h"
#include "tools/qorctl/record.h"

namespace qorctl {

void WriteFailureObject(std::FILE* out, const char* command, const std::string& failure,
                        const char* libraryError, int exitCode) {
  Record()
      .Text("command", command)
      .Text("failure", failure)
      .Text("libraryError", libraryError)
      .Number("exitCode", exitCode)
      .Write(out, true);
}

int FailureReport::Usage(const std::string& message) const {
  std::fprintf(err_, "qorctl %s: %s\nTry \"qorctl %s --help\".\n", name_, message.c_str(), name_);
  return Quote(message, 2);
}

int FailureReport::Failure(const std::string& message) const {
  std::fprintf(err_, "qorctl %s: %s\n", name_, message.c_str());
  return Quote(message, 1);
}

int FailureReport::Quote(const std::string& message, int exitCode) const {
  if (json_) {
    const std::string libraryError = capture_ != nullptr ? capture_->LastErrorLine() : "";
    WriteFailureObject(out_, name_, message, libraryError.empty() ? nullptr : libraryError.c_str(),
                       exitCode);
  }
  return exitCode;
}

}  // namespace qorctl
