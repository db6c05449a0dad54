// SettableAnswer: the results an agent answers every request with, those
// the test set last. The agent's threads share them, so they outlive the
// test's part.
#ifndef TESTS_SUPPORT_SETTABLE_ANSWER_H_
#define TESTS_SUPPORT_SETTABLE_ANSWER_H_

#include <memory>
#include <mutex>
#include <vector>

#include "foundation/base/ref.h"
#include "foundation/data/map.h"
#include "support/agent_messages.h"
#include "support/agent_script.h"

namespace test_agent {

class SettableAnswer {
 public:
  // Retains results for the requests from now on.
  void Set(rzfoundation::data::IRZMap* results) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->results = rzfoundation::RetainRef(results);
  }

  // The greeting, then every request answered with the results.
  Script Serving() const {
    return Script().Greet().Serve([shared = shared_](IRZType*) {
      std::lock_guard<std::mutex> lock(shared->mutex);
      return std::vector<IRZType*>{Result(shared->results.Get())};
    });
  }

 private:
  struct Shared {
    std::mutex mutex;
    RZRef<rzfoundation::data::IRZMap> results;
  };

  const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_SETTABLE_ANSWER_H_
