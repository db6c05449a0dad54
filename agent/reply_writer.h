// ReplyWriter: the messages that answer one request, each a list [format,
// map] written and flushed on its own: any number of progress reports (2),
// then the result (0) or the error (1).
#ifndef AGENT_REPLY_WRITER_H_
#define AGENT_REPLY_WRITER_H_

#include <cstdint>

#include "agent/call_handler.h"
#include "foundation/io/serializer.h"

namespace kwex {
namespace hestal {
namespace agent {

class ReplyWriter final : public IProgressReporter {
 public:
  explicit ReplyWriter(rzfoundation::io::IRZSerializer* serializer)
      : serializer_(serializer), failed_(false) {}

  // {"taskname": taskName, "progress": progress}, without "taskname" when it
  // is null.
  void ReportProgress(rzfoundation::data::IRZString* taskName, double progress) override;
  void SendResult(rzfoundation::data::IRZMap* results);
  // {"errReason": reason, "errWhy": text}.
  void SendError(rzfoundation::data::IRZString* reason, rzfoundation::data::IRZString* text);
  // True once a message could not be written: the connection is lost.
  bool HasFailed() const { return failed_; }

 private:
  void Send(std::int32_t format, rzfoundation::data::IRZMap* map);

  rzfoundation::io::IRZSerializer* const serializer_;
  bool failed_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_REPLY_WRITER_H_
