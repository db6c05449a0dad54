#include "tools/qorctl/identity_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "tools/qorctl/library_command.h"
#include "tools/qorctl/secret_input.h"
#include "tools/qorctl/status_report.h"

namespace qorctl {
namespace {

int ReportMissingSecret(const LibraryCall& call, const char* variable) {
  return call.report.Usage(std::string("no secret: set ") + variable +
                           " or write it as the first line of standard input.");
}

int Connect(const LibraryCall& call) {
  StatusData status = call.library.VUQConnect(call.arguments.Operands()[0].c_str(),
                                              call.arguments.Has("product-cycle"));
  return ReportStatus(call, "VUQConnect", &status);
}

int Disconnect(const LibraryCall& call) {
  const auto& operands = call.arguments.Operands();
  StatusData status = call.library.VUQDisconnect(operands[0].c_str(), operands[1].c_str());
  return ReportStatus(call, "VUQDisconnect", &status);
}

int FetchToken(const LibraryCall& call) {
  std::string secret;
  if (!ReadSecret(kClientSecretVariable, &secret)) {
    return ReportMissingSecret(call, kClientSecretVariable);
  }
  const auto& operands = call.arguments.Operands();
  StatusData status = call.library.VUQFetchAccessToken(
      operands[0].c_str(), operands[1].c_str(), operands[2].c_str(), secret.c_str(),
      operands[3].c_str(), operands[4].c_str(), operands[5].c_str());
  Erase(&secret);
  // Only a successful answer's message is a token; any other says what failed.
  std::string hidden;
  if (status.message != nullptr && status.status == 0 && status.error == 0 &&
      !call.arguments.Has("show-token")) {
    hidden = "<received, " + std::to_string(std::strlen(status.message)) + " characters>";
  }
  return ReportStatus(call, "VUQFetchAccessToken", &status,
                      hidden.empty() ? nullptr : hidden.c_str());
}

int FetchAccounts(const LibraryCall& call) {
  const auto& operands = call.arguments.Operands();
  StatusData status =
      call.library.VUQFetchAccounts(operands[0].c_str(), operands[1].c_str(), operands[2].c_str());
  return ReportStatus(call, "VUQFetchAccounts", &status);
}

int SetProxyCredentials(const LibraryCall& call) {
  std::string password;
  if (!ReadSecret(kProxyPasswordVariable, &password)) {
    return ReportMissingSecret(call, kProxyPasswordVariable);
  }
  const auto& operands = call.arguments.Operands();
  StatusData status = call.library.VUQSetProxyCredentials(operands[0].c_str(), operands[1].c_str(),
                                                          password.c_str());
  Erase(&password);
  return ReportStatus(call, "VUQSetProxyCredentials", &status);
}

struct Subcommand {
  const char* name;
  // The name used in messages, whereas name is the word matched on the command line.
  const char* fullName;
  std::vector<OptionSpec> options;
  // Does not count the subcommand's own name, which Run has removed by then. It has to cover the
  // highest operand index that run uses: FetchToken reads operands 0 to 5 and so needs 6.
  std::size_t operandCount;
  int (*run)(const LibraryCall& call);
};

const Subcommand kSubcommands[] = {
    {"connect", "identity connect", {{"product-cycle", false}}, 1, Connect},
    {"disconnect", "identity disconnect", {}, 2, Disconnect},
    {"token", "identity token", {{"show-token", false}}, 6, FetchToken},
    {"accounts", "identity accounts", {}, 3, FetchAccounts},
    {"proxy", "identity proxy", {}, 2, SetProxyCredentials},
};

int Run(const CommandLine& line, std::FILE* out, std::FILE* err) {
  const FailureReport report("identity", line, out, err);
  if (line.arguments.empty()) {
    return report.Usage("needs one of connect, disconnect, token, accounts, proxy");
  }
  for (const Subcommand& subcommand : kSubcommands) {
    if (line.arguments[0] != subcommand.name) continue;
    CommandLine rest = line;
    rest.arguments.erase(rest.arguments.begin());
    return RunWithLibrary(subcommand.fullName, rest, subcommand.options, subcommand.operandCount,
                          out, err, [&](const LibraryCall& call) {
                            const int code = subcommand.run(call);
                            call.library.Terminate2();
                            return code;
                          });
  }
  return report.Usage("unknown request \"" + line.arguments[0] +
                      "\"; it is one of connect, disconnect, token, accounts, proxy");
}

}  // namespace

const Command kIdentityCommand = {
    "identity", "drive the agent's identity service (VUQConnect and the other four)",
    "usage: qorctl identity connect SERVICE [--product-cycle]\n"
    "       qorctl identity disconnect SERVICE REF\n"
    "       qorctl identity token SERVICE REF CLIENT_ID USER_GUID SERVICE_GUID SCOPE\n"
    "                             [--show-token]\n"
    "       qorctl identity accounts SERVICE REF CLIENT_ID\n"
    "       qorctl identity proxy SERVICE USER\n"
    "\n"
    "Each calls one identity export (VUQConnect, VUQDisconnect,\n"
    "VUQFetchAccessToken, VUQFetchAccounts, VUQSetProxyCredentials) and prints\n"
    "the status, the message and the error flag of its StatusData. connect's\n"
    "message is the reference REF that the others take.\n"
    "\n"
    "Secrets never come from the command line and are never printed: token\n"
    "reads the client secret from QORCTL_CLIENT_SECRET, else from the first line\n"
    "of standard input; proxy reads the password from QORCTL_PROXY_PASSWORD,\n"
    "else likewise. token prints the token's length only, unless --show-token:\n"
    "  printf '%s\\n' \"$SECRET\" | qorctl identity token SERVICE REF CLIENT_ID ...\n"
    "qorctl takes both variables out of its environment as it starts, so that\n"
    "an agent the library starts for it never inherits them.\n"
    "\n"
    "Exit code 1 when the call fails inside the library (error 1, with the\n"
    "library's ERROR line on standard error) or the agent answers a status\n"
    "other than 0.\n"
    "\n"
    "  --product-cycle connect's flag\n"
    "  --show-token    print the access token itself\n"
    "  --library=PATH  the client library to load (default: beside qorctl, or\n"
    "                  in the library folder of its installation)\n"
    "  --json          one JSON object\n"
    "\n"
    "example: qorctl identity connect my-service\n",
    Run};

}  // namespace qorctl
