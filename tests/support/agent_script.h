// Script: what a test agent does on one connection, step by step. Scripts
// are built by chaining:
//
//   Script().Greet().Answer({Progress("copy", 0.5), Result(results)});
#ifndef TESTS_SUPPORT_AGENT_SCRIPT_H_
#define TESTS_SUPPORT_AGENT_SCRIPT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "foundation/base/ref.h"
#include "foundation/base/type.h"

namespace test_agent {

using rzfoundation::IRZType;
using rzfoundation::RZRef;

// The messages that answer one request, autoreleased; they are sent in
// order.
using Responder = std::function<std::vector<IRZType*>(IRZType* request)>;

class Script {
 public:
  struct Step {
    enum Kind {
      kReceiveBytes,
      kSendBytes,
      kReceiveValue,
      kSendValue,
      kDelay,
      kWaitForSignal,
      kClose,
      kServe,
    };
    explicit Step(Kind kind) : kind(kind) {}

    Kind kind;
    std::size_t count = 0;
    std::string bytes;
    RZRef<IRZType> value;
    double seconds = 0;
    Responder responder;
  };

  // Reads exactly count bytes.
  Script& ReceiveBytes(std::size_t count);
  Script& SendBytes(std::string bytes);
  // Reads one serialized value.
  Script& ReceiveValue();
  // Retains value.
  Script& SendValue(IRZType* value);
  Script& Delay(double seconds);
  // Goes on once the test has let the agent's signal go.
  Script& WaitForSignal();
  // Closes the agent's end at once, after what was sent; nothing after it
  // runs.
  Script& Close();
  // Answers every request with what responder returns, until the client
  // sends the closing value or goes away; nothing after it runs.
  Script& Serve(Responder responder);

  // Reads the client's tag and protocol and answers with the right ones,
  // then reads its handshake and answers with reply (retained; an empty map
  // when null).
  Script& Greet(IRZType* reply = nullptr);
  // Reads one request, then sends messages in order.
  Script& Answer(const std::vector<IRZType*>& messages);

  const std::vector<Step>& Steps() const { return steps_; }

 private:
  Script& Add(Step step);

  std::vector<Step> steps_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_AGENT_SCRIPT_H_
