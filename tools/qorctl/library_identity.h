// Which client library a process has loaded: its file and the version it
// carries, found from the address of one of its exports. The version comes
// from the library itself, not from its name: the version resource of the
// DLL on Windows, the ELF note (owner "hestalclient", type 1) of the shared
// object on Linux. One implementation per system (win/, posix/).
#ifndef TOOLS_QORCTL_LIBRARY_IDENTITY_H_
#define TOOLS_QORCTL_LIBRARY_IDENTITY_H_

#include <string>

namespace qorctl {

struct LibraryIdentity {
  // The file as it was loaded, UTF-8.
  std::string path;
  std::string version;
};

// The library that holds exportAddress; false with the reason in *error
// when its file or version cannot be read.
bool IdentifyLibrary(const void* exportAddress, LibraryIdentity* identity, std::string* error);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_LIBRARY_IDENTITY_H_
