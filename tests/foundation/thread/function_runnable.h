// A runnable that runs a function, for tests of threads.
#ifndef TESTS_FOUNDATION_THREAD_FUNCTION_RUNNABLE_H_
#define TESTS_FOUNDATION_THREAD_FUNCTION_RUNNABLE_H_

#include <functional>
#include <utility>

#include "foundation/thread/runnable.h"

namespace rzfoundation {
namespace testing {

class FunctionRunnable : public thread::IRZRunnable {
 public:
  explicit FunctionRunnable(std::function<void()> body) : body_(std::move(body)) {}

  void Run() override { body_(); }

 private:
  std::function<void()> body_;
};

}  // namespace testing
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_THREAD_FUNCTION_RUNNABLE_H_
