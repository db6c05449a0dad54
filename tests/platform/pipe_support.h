// Named pipes in the tests: names unique to the test process, the pipe
// folder of each test on Linux, and both ends: on Windows through the real
// API's pipe calls with overlapped records, on Linux through the layer's
// pipe sockets (platform/posix/pipe_sockets.h).
#ifndef TESTS_PLATFORM_PIPE_SUPPORT_H_
#define TESTS_PLATFORM_PIPE_SUPPORT_H_

#include <string>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "wide_text.h"

#ifndef _WIN32
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/pipe_sockets.h"
#endif

// "\\.\pipe\rz-test-<process id>-<tag>-<serial>": tests run in parallel
// processes.
inline WideText UniquePipeName(const std::string& tag) {
  static int serial = 0;
  return Widen("\\\\.\\pipe\\rz-test-" + std::to_string(GetCurrentProcessId()) + "-" + tag + "-" +
               std::to_string(++serial));
}

#ifdef _WIN32
constexpr DWORD kServerOpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
constexpr DWORD kServerPipeMode =
    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
constexpr DWORD kServerOutBufferSize = 1000;
constexpr DWORD kServerInBufferSize = 2000;

inline HANDLE CreateServer(const WideText& name, DWORD extraFlags = 0,
                           DWORD maxInstances = PIPE_UNLIMITED_INSTANCES,
                           LPSECURITY_ATTRIBUTES attributes = nullptr) {
  return CreateNamedPipeW(name.c_str(), kServerOpenMode | extraFlags, kServerPipeMode, maxInstances,
                          kServerOutBufferSize, kServerInBufferSize, 0, attributes);
}

// As the library opens its pipes.
inline HANDLE OpenClient(const WideText& name) {
  return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                     nullptr);
}

// An overlapped record with a manual-reset event, created signalled as the
// library creates them.
class Overlapped {
 public:
  Overlapped() { record_.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr); }
  ~Overlapped() { CloseHandle(record_.hEvent); }

  Overlapped(const Overlapped&) = delete;
  Overlapped& operator=(const Overlapped&) = delete;

  OVERLAPPED* get() { return &record_; }
  HANDLE event() const { return record_.hEvent; }
  bool IsSet() const { return WaitForSingleObject(record_.hEvent, 0) == WAIT_OBJECT_0; }

 private:
  OVERLAPPED record_ = {};
};
#else
// A server of the pipe name on the layer's listening socket, given up with
// the object.
class ListeningPipe {
 public:
  explicit ListeningPipe(const WideText& name)
      : fd_(PlatformListenPipeSocket(name.c_str(), &file_)) {}
  ~ListeningPipe() { Close(); }

  ListeningPipe(const ListeningPipe&) = delete;
  ListeningPipe& operator=(const ListeningPipe&) = delete;

  // False when the layer refused the name, with the last error set.
  bool Listens() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) PlatformClosePipeListener(fd_, &file_);
    fd_ = -1;
  }

 private:
  PlatformPipeSocketFile file_ = {};
  int fd_;
};

// The client end of the pipe name as the library opens it: the connected
// socket, or -1 with the last error set.
inline int OpenClientSocket(const WideText& name) { return PlatformOpenPipeSocket(name.c_str()); }
#endif

// True where the real API is Wine's, whose pipes differ from Windows in
// places.
inline bool RunsUnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// On Linux each test gets a fresh pipe folder (mode 0700) as RZ_PIPE_DIR,
// removed with what is left in it at the end; on Windows there is nothing
// to do.
class PipeTest : public ::testing::Test {
 protected:
#ifndef _WIN32
  void SetUp() override {
    const char* temp = getenv("TMPDIR");
    std::string pattern =
        std::string(temp != nullptr && *temp != 0 ? temp : "/tmp") + "/rzpipe-test-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    folder_ = pattern;
    setenv("RZ_PIPE_DIR", folder_.c_str(), 1);
  }

  void TearDown() override {
    unsetenv("RZ_PIPE_DIR");
    RemoveFolder(folder_);
  }

  // The folder with its files and folders, not following symbolic links.
  static void RemoveFolder(const std::string& path) {
    if (DIR* directory = opendir(path.c_str())) {
      while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = path + "/" + name;
        if (entry->d_type == DT_DIR) {
          RemoveFolder(child);
        } else {
          unlink(child.c_str());
        }
      }
      closedir(directory);
    }
    rmdir(path.c_str());
  }

  std::string folder_;
#endif
};

#endif  // TESTS_PLATFORM_PIPE_SUPPORT_H_
