// CapturedStream: a temporary file that a command writes to, read back as
// text.
#ifndef TESTS_TOOLS_CAPTURED_STREAM_H_
#define TESTS_TOOLS_CAPTURED_STREAM_H_

#include <cstdio>
#include <string>

namespace qorctl {

class CapturedStream {
 public:
  CapturedStream() : file_(std::tmpfile()) {}
  ~CapturedStream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* File() const { return file_; }

  // Everything written so far.
  std::string Text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, count);
    return text;
  }

 private:
  std::FILE* const file_;
};

}  // namespace qorctl

#endif  // TESTS_TOOLS_CAPTURED_STREAM_H_
