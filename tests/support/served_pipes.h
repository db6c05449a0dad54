// A test whose agents serve both pipes of the user: the main pipe answers
// invocations (invocation_agent.h), the control pipe answers every call
// with "status" 0 and "message" "answered", and every event poll with the
// events set for it or, without any, not before the test ends, so that an
// event thread waits on its poll instead of polling again and again.
#ifndef TESTS_SUPPORT_SERVED_PIPES_H_
#define TESTS_SUPPORT_SERVED_PIPES_H_

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/base/ref.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_map.h"
#include "hestalclient.h"
#include "support/agent_messages.h"
#include "support/invocation_agent.h"
#include "support/requests_received.h"
#include "support/test_agent.h"
#include "support/wait.h"

namespace test_agent {

class ServedPipesTest : public InvocationTest {
 private:
  // The polls' answers, shared with the agent's threads, which may outlive
  // the test's part; declared first, since the agents use them.
  class Polls {
   public:
    void Queue(IRZType* events) {
      std::lock_guard<std::mutex> lock(mutex_);
      queued_.push_back(rzfoundation::RetainRef(events));
      changed_.notify_all();
    }
    void Release() {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
      queued_.clear();
      changed_.notify_all();
    }
    std::vector<IRZType*> Answer(IRZType* request) {
      namespace data = rzfoundation::data;
      IRZType* call = rzfoundation::CheckedCast<data::IRZList>(request)->ItemAt(0);
      data::IRZMutableMap* results = data::MutableMapWithCapacity(3);
      results->Put(RZ_LITERAL("status"), data::Int::CreateAutoreleased(0));
      if (!call->Equals(RZ_LITERAL("kwex.waitforevent"))) {
        results->Put(RZ_LITERAL("message"), RZ_LITERAL("answered"));
        return {Result(results)};
      }
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, kPatience, [this] { return released_ || !queued_.empty(); });
      if (!queued_.empty()) {
        results->Put(RZ_LITERAL("event"), queued_.front().Get());
        queued_.pop_front();
      }
      return {Result(results)};
    }

   private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RZRef<IRZType>> queued_;
    bool released_ = false;
  };

  const std::shared_ptr<Polls> polls_ = std::make_shared<Polls>();

 protected:
  ServedPipesTest()
      : mainAgent_(mainPipe_, Script().Greet().Serve(AnswerInvocation)),
        controlAgent_(ServeControlPipe(Script().Greet().Serve(
            [polls = polls_](IRZType* request) { return polls->Answer(request); }))) {}

  // The library lets go of the agents before they end.
  ~ServedPipesTest() override {
    Terminate2();
    Terminate();
    polls_->Release();
  }

  // The next event poll is answered with events (a list of maps, retained).
  void AnswerNextPoll(IRZType* events) { polls_->Queue(events); }

  // Requests received by both agents.
  std::size_t RequestCount() const {
    return RequestsReceived(mainAgent_).size() + RequestsReceived(controlAgent_).size();
  }

  // The last request agent received, autoreleased, once it has received
  // more than before; null, with a failure, when that never happens.
  static IRZType* AwaitRequestAfter(const TestAgent& agent, std::size_t before) {
    std::vector<Received> requests;
    const ::testing::AssertionResult arrived = WaitUntil("a request after the others", [&] {
      requests = RequestsReceived(agent);
      return requests.size() > before;
    });
    EXPECT_TRUE(arrived);
    if (!arrived) return nullptr;
    return IRZType::AutoRelease(IRZType::Retain(requests.back().value.Get()));
  }

  TestAgent mainAgent_;
  TestAgent& controlAgent_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_SERVED_PIPES_H_
