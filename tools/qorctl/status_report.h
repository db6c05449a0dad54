// The outcome of the calls that fill a StatusData: printed, given back with
// FreeStatusData, and turned into the exit code.
#ifndef TOOLS_QORCTL_STATUS_REPORT_H_
#define TOOLS_QORCTL_STATUS_REPORT_H_

#include "tools/qorctl/library_command.h"

namespace qorctl {

// Prints status, message (message as shown, when not null, in its place)
// and error, then frees the record. 0 when the call went through with
// status 0, else 1 with what failed reported. exportName is the export.
int ReportStatus(const LibraryCall& call, const char* exportName, StatusData* status,
                 const char* shownMessage = nullptr);

// What a status other than 0 means here, for the failure message.
std::string AgentStatusFailure(const char* exportName, int status);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_STATUS_REPORT_H_
