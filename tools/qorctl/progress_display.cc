/*
 * Prints progress reports in the style fixed at construction. OnProgress redraws one line for a
 * bar and leaves it without a line end, noting that in barDrawn_; Finish then supplies the line
 * end, and does nothing for the other styles or when called again.
 */
#include "tools/qorctl/progress_display.h"

#include <algorithm>
#include <string>

#include "foundation/data/string.h"
#include "platform/win32.h"
#include "tools/qorctl/json_writer.h"

namespace qorctl {

namespace {

constexpr int kBarWidth = 30;

}  // namespace

ProgressDisplay::ProgressDisplay(Style style, std::FILE* out) : style_(style), out_(out) {}

void ProgressDisplay::OnProgress(rzfoundation::ncomm::INCRequest*,
                                 rzfoundation::data::IRZString* taskName, double progress) {
  const char* task = taskName != nullptr ? taskName->GetUTF8() : "";
  const char* gap = taskName != nullptr ? " " : "";
  switch (style_) {
    case kNone:
      return;
    case kLines:
      std::fprintf(out_, "progress %s%s%s\n", ShortestDoubleText(progress).c_str(), gap, task);
      break;
    case kBar: {
      // Keeps both repeat counts below from going negative, as filled stays within 0 to 30.
      const double fraction = std::clamp(progress, 0.0, 1.0);
      // Adding 0.5 rounds to the nearest cell: 0.25 gives 7.5 + 0.5 = 8 of 30.
      const int filled = static_cast<int>(fraction * kBarWidth + 0.5);
      // The line is cleared to its end, as a shorter task name follows a
      // longer one.
      std::fprintf(out_, "\r[%s%s] %3d%%%s%s\x1b[K", std::string(filled, '#').c_str(),
                   std::string(kBarWidth - filled, ' ').c_str(),
                   static_cast<int>(fraction * 100 + 0.5), gap, task);
      barDrawn_ = true;
      break;
    }
  }
  // The bar has no newline, so a buffered stream might otherwise hold it back.
  std::fflush(out_);
}

void ProgressDisplay::Finish() {
  if (!barDrawn_) return;
  std::fputc('\n', out_);
  barDrawn_ = false;
}

const char* DefaultProgressStyle() {
  return GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR ? "bar" : "lines";
}

}  // namespace qorctl
