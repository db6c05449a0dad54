#include "tools/qorctl/version_command.h"

#include "hestalclient_version.h"
#include "tools/qorctl/library_command.h"
#include "tools/qorctl/library_identity.h"
#include "tools/qorctl/record.h"

namespace qorctl {
namespace {

constexpr char kName[] = "--version";

int Run(const CommandLine& line, std::FILE* out, std::FILE* err) {
  return RunWithLibrary(kName, line, {}, 0, out, err, [](const LibraryCall& call) {
    LibraryIdentity identity;
    std::string error;
    if (!IdentifyLibrary(reinterpret_cast<const void*>(call.library.Invoke), &identity, &error)) {
      return call.report.Failure(error);
    }
    Record()
        .Text("qorctl", HESTALCLIENT_VERSION_STRING)
        .Text("library", identity.version)
        .Text("path", identity.path)
        .Write(call.out, call.line.json);
    return 0;
  });
}

}  // namespace

const Command kVersionCommand = {
    kName, "the versions of qorctl and of the library it loads, and the library's path",
    "usage: qorctl --version\n"
    "\n"
    "Loads the client library and prints qorctl's own version, the version the\n"
    "library carries (the version resource of the DLL, the version note of the\n"
    "shared object) and the path of the library as it was loaded.\n"
    "\n"
    "  --library=PATH the client library to load (default: beside qorctl, or\n"
    "                 in the library folder of its installation)\n"
    "  --json         one JSON object\n",
    Run};

}  // namespace qorctl
