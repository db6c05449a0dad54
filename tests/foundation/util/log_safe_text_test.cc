#include "foundation/util/log_safe_text.h"

#include <gtest/gtest.h>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/literal.h"
#include "foundation/data/string.h"
#include "support/peer_texts.h"

namespace rzfoundation {
namespace util {
namespace {

class LogSafeTextTest : public ::testing::TestWithParam<test_agent::PeerText> {
 private:
  base::AutoReleaseScope pool_;
};

TEST_P(LogSafeTextTest, EscapesAndBounds) {
  const test_agent::PeerText& text = GetParam();
  EXPECT_EQ(LogSafeText(test_agent::PeerString(text))->GetUTF8(), text.logged);
}

INSTANTIATE_TEST_SUITE_P(Texts, LogSafeTextTest, ::testing::ValuesIn(test_agent::PeerTexts()),
                         [](const ::testing::TestParamInfo<test_agent::PeerText>& info) {
                           return std::string(info.param.name);
                         });

class LogSafeTextEdgeTest : public ::testing::Test {
 private:
  base::AutoReleaseScope pool_;
};

TEST_F(LogSafeTextEdgeTest, KeepsATextOfTheLimitWhole) {
  const std::u16string limit(kLogSafeTextLimit, u'y');
  EXPECT_EQ(LogSafeText(test_agent::PeerString({"Limit", limit, ""}))->GetUTF8(),
            std::string(kLogSafeTextLimit, 'y'));
  const std::u16string over(kLogSafeTextLimit + 1, u'y');
  EXPECT_EQ(LogSafeText(test_agent::PeerString({"Over", over, ""}))->GetUTF8(),
            std::string(kLogSafeTextLimit, 'y') + "... (1 more characters)");
}

TEST_F(LogSafeTextEdgeTest, EscapesTheOtherControlsAndSeparators) {
  const std::u16string controls = u"\t\x1f\u0085\u2029";
  EXPECT_STREQ(LogSafeText(test_agent::PeerString({"Controls", controls, ""}))->GetUTF8(),
               "\\t\\x1F\\x85\\u2029");
}

TEST_F(LogSafeTextEdgeTest, LeavesANullTextNull) { EXPECT_EQ(LogSafeText(nullptr), nullptr); }

}  // namespace
}  // namespace util
}  // namespace rzfoundation
