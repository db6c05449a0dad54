/*
 * Checks the text of a captured BackTrace with and without symbol hooks. The fixture captures a
 * real trace, a test may install stub hooks through SymbolLookup, and Described turns the trace
 * into UTF-8 for comparison. The hooks are shared state, so they are cleared after each test.
 */
#include "foundation/util/stack_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/data/string.h"
#include "foundation/data/utf16_builder.h"

namespace rzfoundation {
namespace util {
namespace {

std::string Described(const BackTrace& trace) {
  data::UTF16BuilderT<255> text;
  trace.Describe(text);
  RZRef<data::IRZString> string(text.TakeString(text.GetLength()));
  return string->GetUTF8();
}

std::string Address(void* frame) {
  // A null frame has its own text instead of sixteen zeros.
  if (frame == nullptr) return "(null)";
  char text[32];
  std::snprintf(text, sizeof text, "0X%016llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(frame)));
  return text;
}

// Gives the same name for whatever address is asked, so the expected text does not depend on the
// build's symbols.
bool KnownSymbol(void*, char* name, std::size_t size) {
  std::snprintf(name, size, "Frame");
  return true;
}

bool KnownLine(void*, char* file, std::size_t size, std::int32_t* line) {
  std::snprintf(file, size, "frame.cc");
  *line = 12;
  return true;
}

bool UnknownLine(void*, char*, std::size_t, std::int32_t*) { return false; }

class StackTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { trace_.Reset(BackTrace::Capture()); }
  // Hooks left installed would add names to the test that expects bare addresses.
  void TearDown() override { SymbolLookup::Install({nullptr, nullptr}); }

  base::AutoReleaseScope pool_;
  RZRef<BackTrace> trace_;
};

TEST_F(StackTraceTest, WithoutHooksEachFrameIsItsNumberAndAddress) {
  // An empty trace would let the comparison below pass without checking a frame.
  ASSERT_GT(trace_->GetFrameCount(), 0);
  std::string expected;
  for (int i = 0; i < trace_->GetFrameCount(); ++i) {
    char number[16];
    // Frames are numbered from 1 and right-aligned to four places, so frame 0 prints as "   1 ".
    std::snprintf(number, sizeof number, "%4d ", i + 1);
    expected += number + Address(trace_->GetFrame(i)) + "\r\n";
  }
  EXPECT_EQ(Described(*trace_), expected);
}

TEST_F(StackTraceTest, KnownFramesShowSymbolFileAndLine) {
  SymbolLookup::Install({&KnownSymbol, &KnownLine});
  const std::string text = Described(*trace_);
  // Comparing the first line is enough to see the format; the + 2 keeps its CR LF.
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2),
            "   1 " + Address(trace_->GetFrame(0)) + " Frame (frame.cc:12)\r\n");
}

// The symbol name is known here, yet it is dropped too: the long form needs both lookups to
// succeed.
TEST_F(StackTraceTest, AFailedLineLookupFallsBackToTheShortForm) {
  SymbolLookup::Install({&KnownSymbol, &UnknownLine});
  const std::string text = Described(*trace_);
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), "   1 " + Address(trace_->GetFrame(0)) + "\r\n");
}

}  // namespace
}  // namespace util
}  // namespace rzfoundation
