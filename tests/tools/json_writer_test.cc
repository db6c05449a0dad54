/*
 * Checks the JSON output from the bottom up: string escaping and UTF-8 checks, the text of
 * doubles, and then the writer that joins them into whole documents. The writer puts in commas and
 * colons itself, so callers only state the structure, and Finish ends a top-level value with a
 * newline.
 */
#include "tools/qorctl/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tools/captured_stream.h"

namespace qorctl {
namespace {

struct EscapeCase {
  std::string text;
  // The expected text, with the quotes around it.
  std::string json;
};

class JsonStringTest : public ::testing::TestWithParam<EscapeCase> {};

// One backslash escape or replacement per byte is what the table expects, so the cases spell out
// exact bytes.
TEST_P(JsonStringTest, Escapes) {
  std::string json;
  AppendJsonString(GetParam().text, &json);
  EXPECT_EQ(json, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonStringTest,
    ::testing::Values(
        EscapeCase{"", "\"\""}, EscapeCase{"plain text", "\"plain text\""},
        EscapeCase{"say \"hi\"", "\"say \\\"hi\\\"\""}, EscapeCase{"C:\\dir", "\"C:\\\\dir\""},
        EscapeCase{"a/b", "\"a/b\""}, EscapeCase{"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        EscapeCase{std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        EscapeCase{"\x7f", "\"\\u007f\""},
        // Well-formed UTF-8 of every length passes unchanged.
        EscapeCase{"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                   "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        EscapeCase{"\xef\xbf\xbf", "\"\xef\xbf\xbf\""},
        EscapeCase{"\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        // Each byte outside a well-formed sequence is replaced.
        EscapeCase{"a\xff"
                   "b",
                   "\"a\xef\xbf\xbd"
                   "b\""},
        EscapeCase{"\x80", "\"\xef\xbf\xbd\""}, EscapeCase{"\xc3", "\"\xef\xbf\xbd\""},
        EscapeCase{"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        EscapeCase{"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        EscapeCase{"\xe0\x80\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        EscapeCase{"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        EscapeCase{"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        EscapeCase{"\xc3(", "\"\xef\xbf\xbd(\""}));

TEST(WellFormedUtf8LengthTest, StopsAtTheFirstBadByte) {
  EXPECT_EQ(WellFormedUtf8Length(""), 0u);
  EXPECT_EQ(WellFormedUtf8Length("ab\xc3\xa9"), 4u);
  // The literal is split because "\xffcd" would be read as one long hex escape. The bytes after
  // the bad one do not count, though they are well formed.
  EXPECT_EQ(WellFormedUtf8Length("ab\xc3\xa9\xff"
                                 "cd"),
            4u);
  // The sequence that breaks off counts for nothing, so the length stays at the 2 of "ab".
  EXPECT_EQ(WellFormedUtf8Length("ab\xe2\x82"), 2u);
}

TEST(ShortestDoubleTextTest, ReadsBackAsTheSameValue) {
  EXPECT_EQ(ShortestDoubleText(1.5), "1.5");
  EXPECT_EQ(ShortestDoubleText(0.1), "0.1");
  EXPECT_EQ(ShortestDoubleText(-2), "-2");
  EXPECT_EQ(ShortestDoubleText(1e100), "1e+100");
  // The neighbouring double 0.3 has a shorter text, so all 17 digits are needed here.
  EXPECT_EQ(ShortestDoubleText(0.30000000000000004), "0.30000000000000004");
}

class JsonWriterTest : public ::testing::Test {
 protected:
  // Must stand before writer_, which is built on its file.
  CapturedStream out_;
  JsonWriter writer_{out_.File()};
};

TEST_F(JsonWriterTest, SeparatesMembersAndElements) {
  writer_.BeginObject();
  writer_.Key("name").String("x\n");
  // -9007199254740993 lies just beyond 2^53 in size, so a detour through a double would change its
  // last digit.
  writer_.Key("list").BeginArray().Int(1).Int(-9007199254740993).Bool(true).Null().EndArray();
  writer_.Key("empty").BeginObject().EndObject();
  writer_.Key("nested").BeginArray().BeginArray().EndArray().BeginObject().Key("k").Double(0.5);
  writer_.EndObject().EndArray();
  writer_.EndObject().Finish();
  EXPECT_EQ(out_.Text(),
            "{\"name\":\"x\\n\",\"list\":[1,-9007199254740993,true,null],\"empty\":{},"
            "\"nested\":[[],{\"k\":0.5}]}\n");
}

// NaN and the infinities have no JSON number, and null keeps the document valid and the array's
// length unchanged.
TEST_F(JsonWriterTest, WritesNumbersJsonCannotSpellAsNull) {
  writer_.BeginArray();
  writer_.Double(std::numeric_limits<double>::quiet_NaN());
  writer_.Double(std::numeric_limits<double>::infinity());
  writer_.Double(-std::numeric_limits<double>::infinity());
  writer_.EndArray().Finish();
  EXPECT_EQ(out_.Text(), "[null,null,null]\n");
}

TEST_F(JsonWriterTest, EscapesKeys) {
  // Keys take the same path as strings: the quote is escaped and the stray byte replaced.
  writer_.BeginObject().Key("a\"b\xff").Int(1).EndObject().Finish();
  EXPECT_EQ(out_.Text(), "{\"a\\\"b\xef\xbf\xbd\":1}\n");
}

TEST_F(JsonWriterTest, WritesTopLevelValuesAsLines) {
  writer_.Int(1);
  // Finish also readies the writer for another value, which starts without a comma.
  writer_.Finish();
  writer_.String("two");
  writer_.Finish();
  EXPECT_EQ(out_.Text(), "1\n\"two\"\n");
}

}  // namespace
}  // namespace qorctl
