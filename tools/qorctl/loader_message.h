// What the system's loader said when it last failed to load a library on
// this thread: dlerror's text on Linux, the text of GetLastError's code on
// Windows. One implementation per system (win/, posix/).
#ifndef TOOLS_QORCTL_LOADER_MESSAGE_H_
#define TOOLS_QORCTL_LOADER_MESSAGE_H_

#include <string>

namespace qorctl {

// Called at once after the load of path (UTF-8) failed, before any other
// call that may load a library.
std::string LoaderMessage(const std::string& path);

}  // namespace qorctl

#endif  // TOOLS_QORCTL_LOADER_MESSAGE_H_
