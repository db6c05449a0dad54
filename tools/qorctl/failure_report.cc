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
  const std::string libraryError = LibraryError();
  std::fprintf(err_, "qorctl %s: %s\nTry \"qorctl %s --help\".\n", name_, message.c_str(), name_);
  return Quote(message, libraryError, 2);
}

int FailureReport::Failure(const std::string& message) const {
  const std::string libraryError = LibraryError();
  std::fprintf(err_, "qorctl %s: %s\n", name_, message.c_str());
  return Quote(message, libraryError, 1);
}

std::string FailureReport::LibraryError() const {
  return json_ && capture_ != nullptr ? capture_->LastErrorLine() : "";
}

int FailureReport::Quote(const std::string& message, const std::string& libraryError,
                         int exitCode) const {
  if (json_) {
    WriteFailureObject(out_, name_, message, libraryError.empty() ? nullptr : libraryError.c_str(),
                       exitCode);
  }
  return exitCode;
}

}  // namespace qorctl
