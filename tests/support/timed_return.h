// How long a call that must return soon took: it runs on a thread of its
// own, so that a test that fails still ends once the call does, and the
// time is printed for the record. The bound checked is the patience, never
// a figure of the product.
#ifndef TESTS_SUPPORT_TIMED_RETURN_H_
#define TESTS_SUPPORT_TIMED_RETURN_H_

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>

#include "support/wait.h"

namespace test_agent {

// Success once call has returned within the patience, with the time it took
// printed after what; a failure otherwise, which still waits for the call.
template <class Call>
::testing::AssertionResult ReturnsWithinPatience(const char* what, Call call) {
  const auto start = std::chrono::steady_clock::now();
  std::future<void> returned = std::async(std::launch::async, call);
  if (returned.wait_for(kPatience) != std::future_status::ready) {
    return GaveUpWaiting(what, kPatience);
  }
  returned.get();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::cout << what << " returned after " << took.count() << " ms\n";
  return ::testing::AssertionSuccess();
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_TIMED_RETURN_H_
