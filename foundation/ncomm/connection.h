// Connection: one open pipe to the agent, the serializer that speaks over
// it, and what the service's pool needs to know to reuse it. A connection is
// used by one thread at a time; the only other thread that may touch it is
// one that disposes the service by force (CloseChannel).
#ifndef FOUNDATION_NCOMM_CONNECTION_H_
#define FOUNDATION_NCOMM_CONNECTION_H_

#include <atomic>
#include <cstdint>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZMap;
class IRZString;
}  // namespace data

namespace io {
class IRZBufferedReader;
class IRZSerializer;
class IRZTimeoutChannel;
}  // namespace io

namespace ncomm {

class Connection final : public IRZType {
 public:
  // Autoreleased; holds channel, reader (the serializer's input over the
  // channel) and serializer and keeps an immutable copy of agentInfo, the
  // agent's handshake reply. requestLimit is the number of requests after
  // which the connection retires, 0 for none. Null arguments raise
  // RZNullPtr.
  static Connection* Create(io::IRZTimeoutChannel* channel, io::IRZBufferedReader* reader,
                            io::IRZSerializer* serializer, const data::IRZMap* agentInfo,
                            std::int32_t requestLimit);

  // Seconds for every later wait, 0 for none. A channel that refuses the
  // value keeps its old time-out: the exchange then fails, if at all, where
  // it waits.
  void SetTimeout(double seconds);
  // One value, flushed. Whatever fails leaves the stream out of step, so the
  // connection stops being reusable before the failure propagates.
  void Send(const IRZType* value);
  // The next value, autoreleased; a failure as with Send.
  IRZType* Receive();
  // Sends the closing null value, ignoring a pipe that is gone already, and
  // lets go of the serializer and the channel; the pipe closes with their
  // last references. Later calls do nothing.
  void Close();

  // Counts a request of call about to start; the one that reaches the
  // request limit is the connection's last.
  void CountRequest(const data::IRZString* call);
  bool IsReusable() const;
  // Whether the connection has carried a call whose answer holds a secret:
  // any later message on it may be a piece of that answer.
  bool HasCarriedSecret() const;
  // Whether the connection may go back to the pool: it is reusable and its
  // reader holds no byte beyond the last answer. Anything else makes it
  // unreusable. Looks at the reader only, never at the pipe.
  bool CheckNothingUnread();
  // Whether the stream is in step for another request: CheckNothingUnread,
  // and no byte of the agent's waits in the pipe and the agent has not
  // closed its end. Anything else makes it unreusable. One look at the pipe
  // that does not wait.
  bool CheckInStep();
  // Makes a transfer under way on the thread using the connection fail, and
  // keeps the connection from going back to the pool.
  void CloseChannel();

 private:
  // Takes over the count of agentInfo and retains the others.
  Connection(io::IRZTimeoutChannel* channel, io::IRZBufferedReader* reader,
             io::IRZSerializer* serializer, data::IRZMap* agentInfo, std::int32_t requestLimit);
  ~Connection() override;

  io::IRZTimeoutChannel* channel_;
  io::IRZBufferedReader* reader_;
  io::IRZSerializer* serializer_;
  data::IRZMap* const agentInfo_;
  const std::int32_t requestLimit_;
  std::atomic<bool> reusable_;
  std::int32_t requestCount_;
  bool carriedSecret_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_CONNECTION_H_
