// StandardErrorCapture: for its life, standard error goes to a file of the
// process's own, from which a thread copies each new piece on at once to
// where standard error went before, so that what a person sees stays the
// same while a failure report can quote the library's ERROR line. A file
// and not a pipe: an agent that the library starts may inherit standard
// error (Wine hands a child the parent's), and must be able to write to it
// after qorctl has ended.
#ifndef TOOLS_QORCTL_ERROR_CAPTURE_H_
#define TOOLS_QORCTL_ERROR_CAPTURE_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace qorctl {

// Standard error pointed at a new temporary file and back; the file goes
// when its last handle closes. One implementation per system (win/, posix/).
class CaptureFile {
 public:
  // Points standard error (the system's handle or descriptor, and the C
  // runtime's) at the file; false, leaving it as it was, when the file
  // cannot be made.
  bool Open();
  // Standard error back where it was, the file closed; after a true Open.
  void Close();
  // Up to size bytes of what was written to the file since the last Read;
  // 0 when nothing is new.
  std::size_t Read(char* buffer, std::size_t size);
  // To standard error as it was before Open.
  void WriteToOriginal(const char* bytes, std::size_t size);

 private:
  // The system's descriptors or handles: the file for reading, and a
  // duplicate of standard error as it was.
  std::intptr_t reader_ = -1;
  std::intptr_t original_ = -1;
  // How the C runtime treated standard error's line ends (Windows).
  int mode_ = 0;
};

class StandardErrorCapture {
 public:
  StandardErrorCapture();
  // Copies what is left on, then points standard error back.
  ~StandardErrorCapture();

  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // The last line written so far that holds " : ERROR ", without its line
  // end; empty when there is none, or when standard error could not be
  // captured.
  std::string LastErrorLine();

 private:
  void Forward();
  // Copies on what was written since the last call and notes its ERROR
  // lines; mutex_ held.
  void CopyNewText();

  CaptureFile file_;
  const bool open_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;          // guarded by mutex_
  std::string partialLine_;    // guarded by mutex_
  std::string lastErrorLine_;  // guarded by mutex_
  std::thread forwarder_;      // after the fields it reads
};

}  // namespace qorctl

#endif  // TOOLS_QORCTL_ERROR_CAPTURE_H_
