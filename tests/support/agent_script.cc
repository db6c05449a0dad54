/*
 * Builds a script purely as data: nothing is read, sent or waited for here. Each basic call makes
 * a Step of one kind, fills the field that kind needs and passes it to Add, while the composite
 * calls are made of those basic ones. Steps stand in the order of the calls.
 */
#include "support/agent_script.h"

#include <utility>

#include "foundation/data/map_factory.h"
#include "support/agent_messages.h"

namespace test_agent {

Script& Script::ReceiveBytes(std::size_t count) {
  Step step(Step::kReceiveBytes);
  step.count = count;
  return Add(std::move(step));
}

Script& Script::SendBytes(std::string bytes) {
  Step step(Step::kSendBytes);
  step.bytes = std::move(bytes);
  return Add(std::move(step));
}

Script& Script::ReceiveValue() { return Add(Step(Step::kReceiveValue)); }

Script& Script::SendValue(IRZType* value) {
  Step step(Step::kSendValue);
  // The step holds its own reference, so an autoreleased value outlives the pool it came from.
  step.value = rzfoundation::RetainRef(value);
  return Add(std::move(step));
}

Script& Script::Delay(double seconds) {
  Step step(Step::kDelay);
  step.seconds = seconds;
  return Add(std::move(step));
}

Script& Script::WaitForSignal() { return Add(Step(Step::kWaitForSignal)); }

Script& Script::Close() { return Add(Step(Step::kClose)); }

Script& Script::Serve(Responder responder) {
  Step step(Step::kServe);
  step.responder = std::move(responder);
  return Add(std::move(step));
}

// Four steps; the first reads as many bytes as the tag sent back has.
Script& Script::Greet(IRZType* reply) {
  const std::string tag = StreamTag();
  return ReceiveBytes(tag.size())
      .SendBytes(tag)
      .ReceiveValue()
      .SendValue(reply != nullptr ? reply
                                  : rzfoundation::data::MapWithKeysAndValues(nullptr, nullptr));
}

Script& Script::Answer(const std::vector<IRZType*>& messages) {
  ReceiveValue();
  // Two messages make three steps with the read; an empty list leaves only the read.
  for (IRZType* message : messages) SendValue(message);
  return *this;
}

Script& Script::Add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

}  // namespace test_agent
