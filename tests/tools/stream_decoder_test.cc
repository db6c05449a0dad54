/*
 * Runs StreamDecoder over byte strings written as hex and checks the printed tree, the verdict
 * and, for malformed input, the message and its offset. Bytes turns hex into raw bytes, and Decode
 * builds a new output and decoder for each call, so no state passes between cases. Two
 * parameterised suites take their rows from tables, one for streams that decode and one for
 * streams that fail. The remaining tests cover whole connections, JSON output and the nesting
 * limit. The number that begins each expected text row is the byte offset of that value in the
 * input, so changing the length of any input shifts the rows after it.
 */
#include "tools/qorctl/stream_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "tools/captured_stream.h"
#include "tools/qorctl/tree_output.h"

namespace qorctl {
namespace {

// "00 0a ff" as bytes.
std::string Bytes(const std::string& hex) {
  std::string bytes;
  // Comparing i + 1 with the size, instead of i with size - 1, keeps empty input from wrapping the
  // unsigned size. It also guarantees two characters for each pair: for "00 0a ff", i goes 0, 2,
  // 3, 5, 6, 8 and three bytes come out.
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    // Pairs must be unbroken hex digits, since std::stoi throws when it finds no number at the
    // start. "FF" parses as 255 and the cast keeps its low eight bits.
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// The outcome of one decode, held by value so that it outlives the decoder and the captured
// output. The tests compare failure and failureOffset only where wellFormed is false.
struct Decoded {
  bool wellFormed;
  std::string tree;
  std::string failure;
  std::size_t failureOffset;
};

Decoded Decode(const std::string& bytes, bool json = false) {
  // Declared first so that it is destroyed last, after the decoder and the output that work under
  // it.
  rzfoundation::base::AutoReleaseScope pool;
  CapturedStream out;
  // The decoder gets only a raw pointer to this output, so the output has to be declared before it
  // and outlive it.
  auto output = json ? CreateJsonTreeOutput(out.File()) : CreateTextTreeOutput(out.File());
  StreamDecoder decoder(bytes, output.get());
  // Decoding has to come before the text and failure are collected. The text is read while output
  // is still alive, so whatever a test expects, including the closing brackets of JSON, must be
  // written by the time this call returns.
  const bool wellFormed = decoder.Decode();
  return Decoded{wellFormed, out.Text(), decoder.Failure(), decoder.FailureOffset()};
}

struct ExampleCase {
  const char* hex;
  const char* tree;
};

class ByteExampleTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ByteExampleTest, PrintsTheValueTree) {
  const Decoded decoded = Decode(Bytes(GetParam().hex));
  EXPECT_TRUE(decoded.wellFormed) << decoded.failure;
  EXPECT_EQ(decoded.tree, GetParam().tree);
}

// Each value starts with a four-byte big-endian type id, and its payload follows. Text and data
// carry a length and are padded with zeros to a multiple of four, which moves the next offset: in
// the map row the key at 8 takes 4 + 4 + 3 bytes and one of padding, so its value sits at 20. The
// int64 row has 1 in its high word, giving 4294967296, and the date row holds 0x5DC, or 1500,
// milliseconds after the epoch, printed as 01.500 seconds.
INSTANTIATE_TEST_SUITE_P(
    SerializerExamples, ByteExampleTest,
    ::testing::Values(
        ExampleCase{"00 00 00 00", "       0  null\n"},
        ExampleCase{"00 00 00 02 00 00 00 01", "       0  bool true\n"},
        ExampleCase{"00 00 00 01 00 00 01 2C", "       0  int32 300\n"},
        ExampleCase{"00 00 00 01 FF FF FF FF", "       0  int32 -1\n"},
        ExampleCase{"00 00 00 08 00 00 00 01 00 00 00 00", "       0  int64 4294967296\n"},
        ExampleCase{"00 00 00 03 3F F8 00 00 00 00 00 00", "       0  double 1.5\n"},
        ExampleCase{"00 00 00 03 3F B9 99 99 99 99 99 9A", "       0  double 0.1\n"},
        ExampleCase{"00 00 00 04 00 00 00 03 70 69 64 00", "       0  string \"pid\"\n"},
        ExampleCase{"00 00 00 04 00 00 00 00", "       0  string \"\"\n"},
        ExampleCase{"00 00 00 05 00 00 00 05 01 02 03 04 05 00 00 00",
                    "       0  data (5 bytes) 01 02 03 04 05\n"},
        ExampleCase{"00 00 00 09 00 00 00 00 00 00 05 DC",
                    "       0  date 1970-01-01T00:00:01.500Z\n"},
        ExampleCase{"00 00 00 06 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00 00",
                    "       0  list of 2 elements\n"
                    "       8    [0] int32 1\n"
                    "      16    [1] null\n"},
        ExampleCase{"00 00 00 07 00 00 00 01 00 00 00 04 00 00 00 03 70 69 64 00 00 00 00 01 "
                    "00 00 00 07",
                    "       0  map of 1 entry\n"
                    "       8    key   string \"pid\"\n"
                    "      20    value int32 7\n"}));

// The wire type shows even where the value reads back as another kind.
INSTANTIATE_TEST_SUITE_P(
    WireTypes, ByteExampleTest,
    ::testing::Values(ExampleCase{"00 00 00 03 00 00 00 00 00 00 00 00", "       0  double 0\n"},
                      ExampleCase{"00 00 00 08 00 00 00 00 00 00 00 05", "       0  int64 5\n"},
                      ExampleCase{"00 00 00 02 00 00 01 00", "       0  bool true\n"},
                      ExampleCase{"00 00 00 06 00 00 00 00", "       0  list of 0 elements\n"},
                      ExampleCase{"00 00 00 04 00 00 00 02 0A 22 00 00",
                                  "       0  string \"\\n\\\"\"\n"},
                      ExampleCase{"00 00 00 09 FF FF FF FF FF FF FF FF",
                                  "       0  date 1969-12-31T23:59:59.999Z\n"},
                      // Both entries show; reading keeps the first.
                      ExampleCase{"00 00 00 07 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 01 "
                                  "00 00 00 00 00 00 00 01 00 00 00 02",
                                  "       0  map of 2 entries\n"
                                  "       8    key   null\n"
                                  "      12    value int32 1\n"
                                  "      20    key   null\n"
                                  "      24    value int32 2\n"},
                      ExampleCase{"", ""},
                      ExampleCase{"00 00 00 00 00 00 00 01 00 00 00 07 00 00 00 06 00 00 00 01 "
                                  "00 00 00 06 00 00 00 00",
                                  "       0  null\n"
                                  "       4  int32 7\n"
                                  "      12  list of 1 element\n"
                                  "      20    [0] list of 0 elements\n"}));

// Four letters and a big-endian 0x012C, which is 300. These eight bytes print as the stream
// opening, so the first value after them is at offset 8.
const char kTag[] = "52 5A 4E 43 00 00 01 2C";
// A map of four entries, 120 bytes long. Its strings need different padding: lengths 9 and 13 take
// three zeros, 7 and 3 take one, and 8 takes none. The int32 0x1234 is 4660, the same number that
// ends the client-id text.
const char kHandshake[] =
    "00 00 00 07 00 00 00 04 "
    "00 00 00 04 00 00 00 09 63 6C 69 65 6E 74 2D 69 64 00 00 00 "
    "00 00 00 04 00 00 00 0D 68 6F 73 74 2E 65 78 65 2D 34 36 36 30 00 00 00 "
    "00 00 00 04 00 00 00 07 76 65 72 73 69 6F 6E 00 "
    "00 00 00 01 00 00 01 2C "
    "00 00 00 04 00 00 00 03 70 69 64 00 "
    "00 00 00 01 00 00 12 34 "
    "00 00 00 04 00 00 00 08 70 72 6F 74 6F 63 6F 6C "
    "00 00 00 01 00 00 01 2C";
// A list of a string and a map of three string pairs, 140 bytes long. The count of 3 covers
// entries, not strings, so six strings follow it.
const char kRequest[] =
    "00 00 00 06 00 00 00 02 "
    "00 00 00 04 00 00 00 0A 71 6F 72 2E 69 6E 76 6F 6B 65 00 00 "
    "00 00 00 07 00 00 00 03 "
    "00 00 00 04 00 00 00 0B 71 6F 72 2E 72 65 71 75 65 73 74 00 "
    "00 00 00 04 00 00 00 01 78 00 00 00 "
    "00 00 00 04 00 00 00 0C 71 6F 72 2E 66 75 6E 63 74 69 6F 6E "
    "00 00 00 04 00 00 00 03 72 75 6E 00 "
    "00 00 00 04 00 00 00 0D 71 6F 72 2E 73 65 72 76 69 63 65 49 64 00 00 00 "
    "00 00 00 04 00 00 00 05 61 6C 70 68 61 00 00 00";
// A list of an int32 and a map with one entry. The two-byte text at the end still needs two zeros
// of padding; without them the stream would count as truncated.
const char kResponse[] =
    "00 00 00 06 00 00 00 02 "
    "00 00 00 01 00 00 00 00 "
    "00 00 00 07 00 00 00 01 "
    "00 00 00 04 00 00 00 08 72 65 73 70 6F 6E 73 65 "
    "00 00 00 04 00 00 00 02 6F 6B 00 00";

// The offsets follow from the lengths of the parts: 8 for the opening, plus 120 for the handshake,
// puts the request at 128, and its 140 bytes put the final null at 268. Values follow one another
// at the top level with no enclosing count. Rows inside the nested map are indented one step
// further than the list elements.
TEST(WorkedConnectionTest, LibraryToAgent) {
  const Decoded decoded =
      Decode(Bytes(std::string(kTag) + " " + kHandshake + " " + kRequest + " 00 00 00 00"));
  EXPECT_TRUE(decoded.wellFormed) << decoded.failure;
  EXPECT_EQ(decoded.tree,
            "       0  stream opening \"RZNC\", protocol 300\n"
            "       8  map of 4 entries\n"
            "      16    key   string \"client-id\"\n"
            "      36    value string \"host.exe-4660\"\n"
            "      60    key   string \"version\"\n"
            "      76    value int32 300\n"
            "      84    key   string \"pid\"\n"
            "      96    value int32 4660\n"
            "     104    key   string \"protocol\"\n"
            "     120    value int32 300\n"
            "     128  list of 2 elements\n"
            "     136    [0] string \"qor.invoke\"\n"
            "     156    [1] map of 3 entries\n"
            "     164      key   string \"qor.request\"\n"
            "     184      value string \"x\"\n"
            "     196      key   string \"qor.function\"\n"
            "     216      value string \"run\"\n"
            "     228      key   string \"qor.serviceId\"\n"
            "     252      value string \"alpha\"\n"
            "     268  null\n");
}

// An empty map is still eight bytes, a type id and a zero count, so the response list starts at
// 16. Its int32 at 24 also takes eight bytes, which puts the map at 32 and its first key at 40.
TEST(WorkedConnectionTest, AgentToLibrary) {
  const Decoded decoded =
      Decode(Bytes(std::string(kTag) + " 00 00 00 07 00 00 00 00 " + kResponse));
  EXPECT_TRUE(decoded.wellFormed) << decoded.failure;
  EXPECT_EQ(decoded.tree,
            "       0  stream opening \"RZNC\", protocol 300\n"
            "       8  map of 0 entries\n"
            "      16  list of 2 elements\n"
            "      24    [0] int32 0\n"
            "      32    [1] map of 1 entry\n"
            "      40      key   string \"response\"\n"
            "      56      value string \"ok\"\n");
}

// The response directly follows the opening here, so each offset in it is 8 lower than in
// AgentToLibrary: the list is at 8 instead of 16. Each map entry becomes one object that pairs a
// key with its value.
TEST(WorkedConnectionTest, AsJson) {
  const Decoded decoded = Decode(Bytes(std::string(kTag) + " " + kResponse), true);
  EXPECT_TRUE(decoded.wellFormed) << decoded.failure;
  EXPECT_EQ(decoded.tree,
            "{\"opening\":{\"offset\":0,\"tag\":\"RZNC\",\"protocol\":300},\"values\":["
            "{\"offset\":8,\"type\":\"list\",\"count\":2,\"elements\":["
            "{\"offset\":16,\"type\":\"int32\",\"value\":0},"
            "{\"offset\":24,\"type\":\"map\",\"count\":1,\"entries\":["
            "{\"key\":{\"offset\":32,\"type\":\"string\",\"value\":\"response\"},"
            "\"value\":{\"offset\":48,\"type\":\"string\",\"value\":\"ok\"}}]}]}]}\n");
}

struct MalformedCase {
  // Becomes the last part of the generated test name, so it must be unique in the table and use
  // only ASCII letters and digits, as GoogleTest requires.
  const char* name;
  const char* hex;
  // Where the failure is reported: the end of the input for a truncated stream, otherwise the
  // start of the bad field or, for bad text, the offending byte.
  std::size_t offset;
  const char* failure;
  // What is printed before the failure.
  const char* tree;
};

class MalformedStreamTest : public ::testing::TestWithParam<MalformedCase> {};

// The tree is compared as well, because values completed before the failure stay printed while the
// one that failed does not appear.
TEST_P(MalformedStreamTest, NamesTheFirstMalformedByte) {
  const Decoded decoded = Decode(Bytes(GetParam().hex));
  EXPECT_FALSE(decoded.wellFormed);
  EXPECT_EQ(decoded.failureOffset, GetParam().offset);
  EXPECT_EQ(decoded.failure, GetParam().failure);
  EXPECT_EQ(decoded.tree, GetParam().tree);
}

// In TruncatedPayload the string needs 8 header bytes and 4 padded text bytes; 10 are there, so 2
// are missing. Missing padding therefore counts as truncation. In BadText the text begins at 8 and
// its third byte is the invalid one, hence offset 10. The OversizedLength value is 2147483645, one
// above the limit: rounding it up to a multiple of four gives 2147483648, which no longer fits a
// signed 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedStreamTest,
    ::testing::Values(
        MalformedCase{"TruncatedPayload", "00 00 00 04 00 00 00 03 70 69", 10,
                      "the stream ends at offset 10 inside the string at offset 0: expected 2 "
                      "more bytes",
                      ""},
        MalformedCase{"TruncatedAfterHeader", "00 00 00 04 00 00 00 03", 8,
                      "the stream ends at offset 8 inside the string at offset 0: expected 4 "
                      "more bytes",
                      ""},
        MalformedCase{"TruncatedTypeId", "00 00 00 01 00 00 00 05 00 00", 10,
                      "the stream ends at offset 10 inside the value at offset 8: expected 2 "
                      "more bytes",
                      "       0  int32 5\n"},
        MalformedCase{"TruncatedInsideAList",
                      "00 00 00 06 00 00 00 03 00 00 00 01 00 00 00 01 00 00 00 08 00 00", 22,
                      "the stream ends at offset 22 inside the int64 at offset 16: expected 6 "
                      "more bytes",
                      "       0  list of 3 elements\n"
                      "       8    [0] int32 1\n"},
        MalformedCase{"MissingElement", "00 00 00 06 00 00 00 02 00 00 00 00", 12,
                      "the stream ends at offset 12 inside the value at offset 12: expected 4 "
                      "more bytes",
                      "       0  list of 2 elements\n"
                      "       8    [0] null\n"},
        MalformedCase{"UnknownTypeId", "00 00 00 06 00 00 00 02 00 00 00 00 00 00 00 0A", 12,
                      "malformed type id at offset 12 in the value at offset 12: "
                      "rzfoundation::io::Serializer::InternalDeserialize: Unknown type id: 10; "
                      "expected a type id from 0 to 9",
                      "       0  list of 2 elements\n"
                      "       8    [0] null\n"},
        MalformedCase{"UnknownTopLevelTypeId", "00 00 00 00 FF FF FF FF", 4,
                      "malformed type id at offset 4 in the value at offset 4: "
                      "rzfoundation::io::Serializer::InternalDeserialize: Unknown type id: -1; "
                      "expected a type id from 0 to 9",
                      "       0  null\n"},
        MalformedCase{"NegativeCount",
                      "00 00 00 07 00 00 00 01 00 00 00 00 00 00 00 06 FF FF FF FF", 16,
                      "malformed count at offset 16 in the list at offset 12: size < 0; "
                      "expected a count from 0 to 2147483647",
                      "       0  map of 1 entry\n"
                      "       8    key   null\n"},
        MalformedCase{"OversizedLength", "00 00 00 05 7F FF FF FD", 4,
                      "malformed length at offset 4 in the data at offset 0: length < 0; "
                      "expected a length of at most 2147483644",
                      ""},
        MalformedCase{"BadText", "00 00 00 04 00 00 00 05 61 62 FF 63 64 00 00 00", 10,
                      "malformed text at offset 10 in the string at offset 0: decode failed; "
                      "expected UTF-8",
                      ""}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(NestingTest, TooDeepIsReportedAtTheListBeyondTheLimit) {
  std::string hex;
  // One list more than the limit, so that only the innermost one is refused.
  const int lists = rzfoundation::io::Serializer::kMaxNesting + 1;
  for (int i = 0; i < lists; ++i) hex += "00 00 00 06 00 00 00 01 ";
  // A null fills the innermost list, leaving the depth as the only thing wrong with the stream.
  hex += "00 00 00 00";
  const Decoded decoded = Decode(Bytes(hex));
  EXPECT_FALSE(decoded.wellFormed);
  // Each level adds eight bytes, a type id and a count of 1, so the list at index n starts at 8 *
  // n. With a limit of 3 there would be four lists and the refused one would start at 24.
  const std::size_t offset = 8 * (lists - 1);
  EXPECT_EQ(decoded.failureOffset, offset);
  EXPECT_NE(decoded.failure.find("malformed type id at offset " + std::to_string(offset) +
                                 " in the list at offset " + std::to_string(offset)),
            std::string::npos)
      << decoded.failure;
  // Every list above the one too deep is printed.
  EXPECT_NE(decoded.tree.find(std::to_string(offset - 8) + "  "), std::string::npos);
  // A row begins with its offset and two spaces, so finding no such text shows that the refused
  // list was not printed.
  EXPECT_EQ(decoded.tree.find(std::to_string(offset) + "  "), std::string::npos);
}

// Open arrays and objects are closed before the error is added, so the output remains complete
// JSON even though the list announces 2 elements and shows one. There is no "opening" member
// because the input has no tag. The failure text goes into the expected string unescaped, which
// works because it holds no quotes or backslashes.
TEST(MalformedJsonTest, EndsWithTheError) {
  const Decoded decoded = Decode(Bytes("00 00 00 06 00 00 00 02 00 00 00 00 00 00 00 0A"), true);
  EXPECT_FALSE(decoded.wellFormed);
  EXPECT_EQ(decoded.tree,
            "{\"values\":[{\"offset\":0,\"type\":\"list\",\"count\":2,\"elements\":["
            "{\"offset\":8,\"type\":\"null\",\"value\":null}]}],"
            "\"error\":{\"offset\":12,\"message\":\"" +
                decoded.failure + "\"}}\n");
}

}  // namespace
}  // namespace qorctl
