#include "tools/qorctl/error_capture.h"

#include <chrono>

namespace qorctl {
namespace {

// How soon a piece written to standard error is seen where it went before.
constexpr auto kCopyInterval = std::chrono::milliseconds(50);

}  // namespace

StandardErrorCapture::StandardErrorCapture() : open_(file_.Open()) {
  if (open_) forwarder_ = std::thread(&StandardErrorCapture::Forward, this);
}

StandardErrorCapture::~StandardErrorCapture() {
  if (!open_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  forwarder_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    CopyNewText();
  }
  file_.Close();
}

std::string StandardErrorCapture::LastErrorLine() {
  if (!open_) return "";
  std::lock_guard<std::mutex> lock(mutex_);
  CopyNewText();
  return lastErrorLine_;
}

void StandardErrorCapture::Forward() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    CopyNewText();
    stopping_.wait_for(lock, kCopyInterval, [this] { return stop_; });
  }
}

void StandardErrorCapture::CopyNewText() {
  char buffer[4096];
  while (const std::size_t count = file_.Read(buffer, sizeof buffer)) {
    file_.WriteToOriginal(buffer, count);
    partialLine_.append(buffer, count);
    std::size_t start = 0;
    for (std::size_t end; (end = partialLine_.find('\n', start)) != std::string::npos;
         start = end + 1) {
      std::string line = partialLine_.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(" : ERROR ") != std::string::npos) lastErrorLine_ = std::move(line);
    }
    partialLine_.erase(0, start);
  }
}

}  // namespace qorctl
