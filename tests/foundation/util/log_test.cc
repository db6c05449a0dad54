#include "foundation/util/log.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/data/string.h"
#include "foundation/io/channel.h"
#include "foundation/util/std_stream_log.h"
#include "platform/win32.h"
#include "support/std_error_file.h"
#include "support/wait.h"

namespace rzfoundation {
namespace util {
namespace {

// Keeps every write apart, so a test sees how a line reached the channel.
class RecordingChannel final : public io::IRZChannel {
 public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void* buffer, std::int64_t length) override {
    // The bytes are copied because the buffer belongs to the caller. Returning the full length
    // reports the write as complete.
    writes.emplace_back(static_cast<const char*>(buffer), static_cast<std::size_t>(length));
    return length;
  }
  void Flush() override { ++flushes; }
  void Close() override {}
  void* GetHandle() const override { return nullptr; }

  std::vector<std::string> writes;
  int flushes = 0;
};

// 3 February 2024, 7:05:09 local time.
std::tm FixedTime() {
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 1 mean February 2024. kStamp spells out
  // this same time, and the two must change together.
  std::tm time = {};
  time.tm_year = 124;
  time.tm_mon = 1;
  time.tm_mday = 3;
  time.tm_hour = 7;
  time.tm_min = 5;
  time.tm_sec = 9;
  return time;
}

const char kStamp[] = "2024-02-03 07:05:09 : ";

// Any local time stamp.
const char kStampPattern[] = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d : ";

class LogTest : public ::testing::Test {
 protected:
  RZRef<StdStreamLog> MakeLog(std::int32_t threshold) {
    // FixedTime replaces the real clock, which makes the stamp predictable.
    return RZRef<StdStreamLog>(new StdStreamLog(threshold, channel_.Get(), FixedTime));
  }

  RecordingChannel& Channel() { return *channel_; }

 private:
  base::AutoReleaseScope pool_;
  // Members are destroyed in reverse order, so this reference goes before the pool does.
  RZRef<RecordingChannel> channel_{new RecordingChannel};
};

// Numbers without a level, here -2 and 7, give an empty name rather than null, so the result can
// be printed directly.
TEST(LogLevelTest, NamesOfEveryLevelAndOutside) {
  const struct {
    std::int32_t level;
    const char* name;
  } cases[] = {{-2, ""},
               {kLogOff, "OFF"},
               {kLogFatal, "FATAL"},
               {kLogError, "ERROR"},
               {kLogWarn, "WARN"},
               {kLogInfo, "INFO"},
               {kLogDebug, "DEBUG"},
               {kLogTrace, "TRACE"},
               {kLogAll, "ALL"},
               {7, ""}};
  for (const auto& c : cases) EXPECT_STREQ(LogLevelName(c.level), c.name) << c.level;
}

// The name is padded to five characters and followed by a space: "WARN" gets two spaces, "ALL"
// three, and the nameless level 9 leaves six.
TEST_F(LogTest, LineIsStampedPaddedAndEndsInCrLfInOneWrite) {
  const struct {
    std::int32_t level;
    const char* expected;
  } cases[] = {
      {kLogFatal, "FATAL answer 42\r\n"}, {kLogError, "ERROR answer 42\r\n"},
      {kLogWarn, "WARN  answer 42\r\n"},  {kLogInfo, "INFO  answer 42\r\n"},
      {kLogDebug, "DEBUG answer 42\r\n"}, {kLogAll, "ALL   answer 42\r\n"},
      {9, "      answer 42\r\n"},
  };
  // The threshold has to be at least 9, or the nameless level would be filtered out.
  RZRef<StdStreamLog> log = MakeLog(10);
  for (const auto& c : cases) {
    Channel().writes.clear();
    LogF(log.Get(), c.level, "answer %d", 42);
    ASSERT_EQ(Channel().writes.size(), 1u) << c.level;
    EXPECT_EQ(Channel().writes[0], kStamp + std::string(c.expected));
  }
  // The flush count is not reset between cases, so seven lines must have caused seven flushes, one
  // for each line.
  EXPECT_EQ(Channel().flushes, 7);
}

// A line is written when its level is not above the threshold, by number alone: -5 has no name but
// passes at kLogInfo, while 7 lies above even kLogAll and is dropped.
TEST_F(LogTest, LevelIsWrittenUpToTheThreshold) {
  const struct {
    std::int32_t threshold;
    std::int32_t level;
    bool written;
  } cases[] = {
      {kLogOff, kLogFatal, false}, {kLogFatal, kLogFatal, true}, {kLogFatal, kLogError, false},
      {kLogInfo, kLogWarn, true},  {kLogInfo, kLogInfo, true},   {kLogInfo, kLogDebug, false},
      {kLogAll, kLogAll, true},    {kLogAll, 7, false},          {kLogInfo, -5, true},
  };
  for (const auto& c : cases) {
    RZRef<StdStreamLog> log = MakeLog(c.threshold);
    Channel().writes.clear();
    LogF(log.Get(), c.level, "text");
    log->LogObject(c.level, RZ_LITERAL("object"));
    // Each case logs once through LogF and once through LogObject, so both paths must agree: two
    // writes or none.
    EXPECT_EQ(Channel().writes.size(), c.written ? 2u : 0u)
        << "threshold " << c.threshold << ", level " << c.level;
  }
}

// Line feeds are converted in the format string, not in what the arguments expand to. The "\n"
// before "Trace" turns into CR LF, while the one inside "one\ntwo" stays a bare LF.
TEST_F(LogTest, FormatLineFeedsBecomeCrLfArgumentLineFeedsStay) {
  RZRef<StdStreamLog> log = MakeLog(kLogInfo);
  LogF(log.Get(), kLogError, "%s\nTrace: %@", "one\ntwo", RZ_LITERAL("frames"));
  ASSERT_EQ(Channel().writes.size(), 1u);
  EXPECT_EQ(Channel().writes[0], kStamp + std::string("ERROR one\ntwo\r\nTrace: frames\r\n"));
}

TEST_F(LogTest, LogObjectWritesTheDescription) {
  RZRef<StdStreamLog> log = MakeLog(kLogInfo);
  log->LogObject(kLogWarn, RZ_LITERAL("described"));
  ASSERT_EQ(Channel().writes.size(), 1u);
  EXPECT_EQ(Channel().writes[0], kStamp + std::string("WARN  described\r\n"));
}

TEST_F(LogTest, LineBeyondTheInlineSpaceStillGoesInOneWrite) {
  RZRef<StdStreamLog> log = MakeLog(kLogInfo);
  // A line of this length must still arrive whole, since a log that split it would fail the count
  // of one write.
  const std::string text(5000, 'x');
  LogF(log.Get(), kLogInfo, "%s", text.c_str());
  ASSERT_EQ(Channel().writes.size(), 1u);
  EXPECT_EQ(Channel().writes[0], kStamp + std::string("INFO  ") + text + "\r\n");
}

// The threshold is neither clamped nor checked. Since 42 has no name, the description shows
// nothing between the two spaces after the equals sign.
TEST_F(LogTest, LevelCanBeSetToAnyValue) {
  RZRef<StdStreamLog> log = MakeLog(kLogInfo);
  log->SetLevel(42);
  EXPECT_EQ(log->GetLevel(), 42);
  EXPECT_NE(std::string(data::StringWithFormat("%@", log.Get())->GetUTF8()).find("{ level =  }"),
            std::string::npos);
}

TEST_F(LogTest, NullStreamIsRefused) {
  EXPECT_THROW(StdStreamLog(kLogInfo, nullptr), base::RZNullPtr);
}

TEST(GlobalLogTest, IsOneImmortalLogAtInfo) {
  base::AutoReleaseScope pool;
  IRZLog* log = GlobalLog();
  EXPECT_EQ(GlobalLog(), log);
  EXPECT_TRUE(log->IsImmortal());
  EXPECT_EQ(log->GetLevel(), kLogInfo);
  const std::string described = data::StringWithFormat("%@", log)->GetUTF8();
  // A match at position 0 tests the prefix. The object's address follows it and varies, so the
  // test checks the start and the end and skips the middle.
  EXPECT_EQ(described.rfind("<rzfoundation::util::StdStreamLog ", 0), 0u) << described;
  const std::string suffix = "> { level = INFO }";
  // Without this check the unsigned subtraction below could wrap around for a short text, and
  // substr would throw.
  ASSERT_GE(described.size(), suffix.size());
  EXPECT_EQ(described.substr(described.size() - suffix.size()), suffix);
}

TEST(GlobalLogTest, IsLoggedFollowsTheThreshold) {
  IRZLog* log = GlobalLog();
  EXPECT_TRUE(IsLogged(kLogFatal));
  EXPECT_TRUE(IsLogged(kLogInfo));
  EXPECT_FALSE(IsLogged(kLogDebug));
  log->SetLevel(kLogDebug);
  EXPECT_TRUE(IsLogged(kLogDebug));
  EXPECT_FALSE(IsLogged(kLogTrace));
  log->SetLevel(kLogOff);
  EXPECT_FALSE(IsLogged(kLogFatal));
  log->SetLevel(kLogInfo);
}

TEST(GlobalLogTest, WritesLocalTimeStampedLinesToStandardError) {
  base::AutoReleaseScope pool;
  ::testing::internal::CaptureStderr();
  LogError("first %d", 1);
  LogAt(kLogDebug, "not written");
  LogFatal("second");
  LogAt(kLogWarn, "third");
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The exact line end is the channel tests' concern: a captured handle is
  // read back in text mode on Windows, where CR LF arrives as LF.
  const std::string stamp = kStampPattern;
  const std::string end = "\r?\n";
  EXPECT_TRUE(std::regex_match(log, std::regex(stamp + "ERROR first 1" + end + stamp +
                                               "FATAL second" + end + stamp + "WARN  third" + end)))
      << ::testing::PrintToString(log);
}

// A host that sends standard error to a file of its own opens it without
// append. Threads that log at once must each write at the end as it is
// after the other's line: every line arrives whole, none in another's
// place.
TEST(GlobalLogTest, LinesOfThreadsLoggingAtOnceAllReachARedirectedFile) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 150;
  test_agent::StdErrorFile file;
  ASSERT_TRUE(file.IsRedirected()) << ::GetLastError();
  // The threads start together, so that their lines really meet.
  std::mutex mutex;
  std::condition_variable changed;
  int ready = 0;
  bool started = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        ++ready;
        changed.notify_all();
        changed.wait(lock, [&] { return started; });
      }
      for (int i = 0; i < kLinesEach; ++i) LogError("thread %d line %d", t, i);
    });
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(test_agent::AwaitCondition(changed, lock, "every thread to be ready",
                                           [&] { return ready == kThreads; }));
    started = true;
  }
  changed.notify_all();
  for (std::thread& thread : threads) thread.join();
  const std::string log = file.Contents();

  const std::regex whole(kStampPattern + std::string("ERROR thread (\\d+) line (\\d+)"));
  std::set<std::pair<int, int>> found;
  int lines = 0;
  int broken = 0;
  std::string firstBroken;
  for (std::size_t at = 0; at < log.size(); ++lines) {
    std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 2;
    std::smatch match;
    if (!std::regex_match(line, match, whole)) {
      if (broken++ == 0) firstBroken = line;
      continue;
    }
    found.emplace(std::stoi(match[1]), std::stoi(match[2]));
  }
  EXPECT_EQ(lines, kThreads * kLinesEach);
  EXPECT_EQ(broken, 0) << "the first: " << ::testing::PrintToString(firstBroken);
  EXPECT_EQ(found.size(), static_cast<std::size_t>(kThreads * kLinesEach));
  EXPECT_TRUE(log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0)
      << "the last line ends";
}

}  // namespace
}  // namespace util
}  // namespace rzfoundation
