// The client library loaded at run time, as a host loads it, with its
// sixteen exports resolved by name.
#ifndef TOOLS_QORCTL_CLIENT_LIBRARY_H_
#define TOOLS_QORCTL_CLIENT_LIBRARY_H_

#include <string>

#include "hestalclient.h"

namespace qorctl {

struct ClientExports {
  decltype(&::Invoke) Invoke;
  decltype(&::InvokeAsync) InvokeAsync;
  decltype(&::FreeBuffer) FreeBuffer;
  decltype(&::Terminate) Terminate;
  decltype(&::Terminate2) Terminate2;
  decltype(&::RegisterForEvents) RegisterForEvents;
  decltype(&::DispatchEvent) DispatchEvent;
  decltype(&::CheckForUpdates) CheckForUpdates;
  decltype(&::VUQConnect) VUQConnect;
  decltype(&::VUQDisconnect) VUQDisconnect;
  decltype(&::VUQFetchAccessToken) VUQFetchAccessToken;
  decltype(&::VUQFetchAccounts) VUQFetchAccounts;
  decltype(&::VUQSetProxyCredentials) VUQSetProxyCredentials;
  decltype(&::FreeEventData) FreeEventData;
  decltype(&::FreeStatusData) FreeStatusData;
  decltype(&::FreeUpdateExtensionsData) FreeUpdateExtensionsData;
};

// The library built with qorctl: in the folder of the running program (the
// build's bin/, or bin/ of a Windows installation), else where an
// installation puts it relative to that folder (lib/ on Linux).
std::string DefaultLibraryPath();

// Loads the library at path (UTF-8) and resolves every export into
// *exports; false when it cannot be loaded or lacks an export, with the
// reason, naming the path and what to try, in *error. The library stays
// loaded for the life of the process: a thread of InvokeAsync may still be
// leaving it after its callback has returned.
bool LoadClientLibrary(const std::string& path, ClientExports* exports, std::string* error);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_CLIENT_LIBRARY_H_
