/*
 * Runs the decode command inside the test process on files the fixture writes, and checks its
 * status, output and error text. A test passes the path from File to Run, which captures both
 * streams, and the fixture's destructor deletes the file. One small list has to give the same tree
 * from hex text and from raw bytes; input that breaks off gives status 1 after what could be
 * decoded.
 */
#include "tools/qorctl/decode_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/captured_stream.h"

namespace qorctl {
namespace {

// The 20 bytes give the offsets in kListTree: the list's head takes 8, the int32 another 8 and the
// null the last 4. Spaces and newlines between digits are skipped.
const char kListHex[] = "00 00 00 06 00 00 00 02\n00 00 00 01 00 00 00 01 00 00 00 00\n";
const char kListTree[] =
    "       0  list of 2 elements\n"
    "       8    [0] int32 1\n"
    "      16    [1] null\n";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class DecodeCommandTest : public ::testing::Test {
 protected:
  ~DecodeCommandTest() override { std::remove(path_.c_str()); }

  // A file holding contents, named by the returned path.
  const std::string& File(const std::string& contents) {
    // Binary mode keeps the bytes as given on Windows too, where text mode would change newlines.
    // Closing the file flushes it before the command reads it.
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    return path_;
  }

  Outcome Run(std::vector<std::string> arguments, bool json = false) {
    CapturedStream out;
    CapturedStream err;
    const int status =
        kDecodeCommand.run(CommandLine{std::move(arguments), json}, out.File(), err.File());
    return Outcome{status, out.Text(), err.Text()};
  }

  // The test's name keeps the files apart when tests run at the same time. It is available here
  // because a fixture is built while its test is current.
  const std::string path_ = ::testing::TempDir() + "qorctl-decode-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                            ".bin";
};

TEST_F(DecodeCommandTest, TakesHexTextAsHex) {
  const Outcome outcome = Run({File(kListHex)});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, kListTree);
}

TEST_F(DecodeCommandTest, ReadsRawBytes) {
  // The length is given because the bytes start with a NUL, which would otherwise end the string
  // at once.
  const Outcome outcome = Run({File(std::string("\0\0\0\6\0\0\0\2\0\0\0\1\0\0\0\1\0\0\0\0", 20))});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, kListTree);
}

TEST_F(DecodeCommandTest, PrintsJson) {
  const Outcome outcome = Run({"--hex", File("00000000")}, true);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "{\"values\":[{\"offset\":0,\"type\":\"null\",\"value\":null}]}\n");
}

TEST_F(DecodeCommandTest, NamesTheBadCharacterOfHexInput) {
  const Outcome outcome = Run({File("00 00 0g"), "--hex"});
  EXPECT_EQ(outcome.status, 1);
  // Positions count from zero and include the spaces, so the g, the eighth character, is 7.
  EXPECT_EQ(outcome.err, "qorctl decode: character 7 of the input is not a hex digit\n");
}

TEST_F(DecodeCommandTest, RejectsAnOddNumberOfHexDigits) {
  const Outcome outcome = Run({File("00 00 0")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "qorctl decode: the hex input has an odd number of digits\n");
}

TEST_F(DecodeCommandTest, PrintsWhatCameBeforeAMalformedByte) {
  // These are 18 bytes: the value at 16 needs 4 and finds 2. Its type is itself cut, so the
  // message cannot name one.
  const Outcome outcome = Run({File("00 00 00 06 00 00 00 02 00 00 00 01 00 00 00 01 00 00")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            "       0  list of 2 elements\n"
            "       8    [0] int32 1\n");
  EXPECT_EQ(outcome.err,
            "qorctl decode: the stream ends at offset 18 inside the value at offset 16: expected "
            "2 more bytes\n");
}

// The document says where the stream broke; the failure object follows.
TEST_F(DecodeCommandTest, WithJsonEndsAMalformedStreamWithTheFailureObject) {
  const Outcome outcome = Run({File("00 00 00 01 00 00")}, true);
  EXPECT_EQ(outcome.status, 1);
  const std::string failure =
      "the stream ends at offset 6 inside the int32 at offset 0: expected 2 more bytes";
  // Skips the first line, the document, so the rest has to be exactly the failure object.
  EXPECT_EQ(outcome.out.substr(outcome.out.find('\n') + 1),
            "{\"command\":\"decode\",\"failure\":\"" + failure +
                "\",\"libraryError\":null,\"exitCode\":1}\n");
  EXPECT_EQ(outcome.err, "qorctl decode: " + failure + "\n");
}

TEST_F(DecodeCommandTest, ReportsAFileItCannotRead) {
  const Outcome outcome = Run({path_ + ".missing"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "qorctl decode: cannot read " + path_ + ".missing: check the path\n");
}

TEST_F(DecodeCommandTest, RejectsAWrongCommandLine) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--colour"}, std::vector<std::string>{"a", "b"}}) {
    // Status 2 sets a wrong command line apart from a file that cannot be read, which gives 1.
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("\nTry \"qorctl decode --help\".\n"), std::string::npos)
        << outcome.err;
  }
}

}  // namespace
}  // namespace qorctl
