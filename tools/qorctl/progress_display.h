// ProgressDisplay: the agent's progress reports as a redrawn bar (for a
// terminal), as one line each (for logs), or not at all.
#ifndef TOOLS_QORCTL_PROGRESS_DISPLAY_H_
#define TOOLS_QORCTL_PROGRESS_DISPLAY_H_

#include <cstdio>

#include "foundation/ncomm/listener.h"

namespace qorctl {

// "bar" when standard error is a terminal, "lines" otherwise.
const char* DefaultProgressStyle();

class ProgressDisplay final : public rzfoundation::ncomm::INCListener {
 public:
  enum Style { kBar, kLines, kNone };

  ProgressDisplay(Style style, std::FILE* out);

  // progress is a fraction of the whole task: 1 is done.
  void OnProgress(rzfoundation::ncomm::INCRequest* request, rzfoundation::data::IRZString* taskName,
                  double progress) override;
  // Ends a bar that is still drawn, so that later output starts on a line
  // of its own.
  void Finish();

 private:
  const Style style_;
  std::FILE* const out_;
  bool barDrawn_ = false;
};

}  // namespace qorctl

#endif  // TOOLS_QORCTL_PROGRESS_DISPLAY_H_
