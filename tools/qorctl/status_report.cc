#include "tools/qorctl/status_report.h"

#include "tools/qorctl/record.h"

namespace qorctl {

std::string AgentStatusFailure(const char* exportName, int status) {
  return std::string("the agent answered ") + exportName + " with status " +
         std::to_string(status) + "; its message says why.";
}

int ReportStatus(const LibraryCall& call, const char* exportName, StatusData* status,
                 const char* shownMessage) {
  Record()
      .Number("status", status->status)
      .Text("message", shownMessage != nullptr ? shownMessage : status->message)
      .Number("error", status->error)
      .Write(call.out, call.line.json);
  call.library.FreeStatusData(status);
  if (status->error != 0) {
    return call.report.Failure(std::string(exportName) +
                               " failed inside the library; see the ERROR line above for why.");
  }
  if (status->status != 0) {
    return call.report.Failure(AgentStatusFailure(exportName, status->status));
  }
  return 0;
}

}  // namespace qorctl
