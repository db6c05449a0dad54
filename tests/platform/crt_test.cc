/*
 * Holds three platform helpers against the C runtime's own answers: error texts against strerror,
 * local time through mktime, heap block sizes against the size requested. Loops trace their value,
 * so a failure names its case.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "gtest/gtest.h"
#include "platform/crt.h"

namespace {

TEST(ErrnoTextTest, KnownErrorsHaveTheRuntimesText) {
  for (int code : {ENOENT, EACCES, EEXIST, ENOTDIR, ENOSPC}) {
    SCOPED_TRACE(code);
    const char* text = PlatformErrnoText(code);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, strerror(code));
  }
}

TEST(ErrnoTextTest, CodesOutsideTheTableHaveNone) {
  for (int code : {0, -1, 100000}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(PlatformErrnoText(code), nullptr);
  }
}

TEST(LocalTimeTest, ConvertsBackAndForth) {
  for (int64_t seconds : {int64_t{86400}, int64_t{1700000000}}) {
    SCOPED_TRACE(seconds);
    struct tm local = {};
    ASSERT_TRUE(PlatformLocalTime(seconds, &local));
    // mktime reads the fields as local time, so the round trip holds in any time zone.
    EXPECT_EQ(static_cast<int64_t>(mktime(&local)), seconds);
  }
}

TEST(BlockSizeTest, AtLeastWhatWasAskedFor) {
  for (size_t size :
       {size_t{1}, size_t{16}, size_t{24}, size_t{100}, size_t{1000}, size_t{70000}}) {
    SCOPED_TRACE(size);
    void* block = malloc(size);
    ASSERT_NE(block, nullptr);
    // An allocator may round up, so the request is only a lower bound.
    EXPECT_GE(PlatformBlockSize(block), size);
    void* grown = realloc(block, 2 * size);
    ASSERT_NE(grown, nullptr);
    EXPECT_GE(PlatformBlockSize(grown), 2 * size);
    free(grown);
  }
}

}  // namespace
