// The log as a test reads it: what calls wrote to standard error, and the
// ERROR lines in it.
#ifndef TESTS_SUPPORT_LOG_CAPTURE_H_
#define TESTS_SUPPORT_LOG_CAPTURE_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace test_agent {

// What calls wrote to standard error.
inline std::string CaptureLog(const std::function<void()>& calls) {
  ::testing::internal::CaptureStderr();
  calls();
  return ::testing::internal::GetCapturedStderr();
}

// How often part stands in text.
inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

inline int CountErrorLines(const std::string& log) { return CountOf(log, " : ERROR "); }

// log has one ERROR line and holds logged; it has none when logged is null.
inline void ExpectLogged(const std::string& log, const char* logged) {
  EXPECT_EQ(CountErrorLines(log), logged != nullptr ? 1 : 0) << log;
  if (logged != nullptr) {
    EXPECT_NE(log.find(logged), std::string::npos) << log;
  }
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_LOG_CAPTURE_H_
