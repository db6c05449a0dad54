/*
 * Checks the shared IRZEnvironment against the real process: variables, arguments, paths, current
 * directory and standard streams. All of these belong to the whole process, so tests that change
 * the user profile or the current directory put the old value back, and variables made for a test
 * are removed again. Streams cannot be restored, so reopening them is tested in child processes
 * that report through their exit code. The fixture's autorelease scope keeps the returned objects
 * alive for the length of a test.
 */
#include "foundation/system/environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/data/string_factory.h"
#include "foundation/system/paths.h"
#include "platform/win32.h"
#include "system_test_util.h"

namespace rzfoundation {
namespace system {
namespace {

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

std::string Utf8(const data::IRZString* string) {
  // "<null>" lets a null string be compared and printed like other text, and keeps it apart from
  // an empty one.
  return string != nullptr ? string->GetUTF8() : "<null>";
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first, because the unsigned subtraction would wrap round for a text
  // shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class EnvironmentTest : public ::testing::Test {
 protected:
  IRZEnvironment* Environment() { return IRZEnvironment::Shared(); }

 private:
  base::AutoReleaseScope pool_;
};

TEST_F(EnvironmentTest, SharedIsOneImmortalObject) {
  EXPECT_EQ(IRZEnvironment::Shared(), Environment());
  EXPECT_TRUE(Environment()->IsImmortal());
  EXPECT_EQ(Environment()->GetProcessId(), ::GetCurrentProcessId());
  // Compares pointers, not text, so it relies on equal literals being one object.
  EXPECT_EQ(Environment()->GetNullDevice(), RZ_LITERAL("NUL"));
}

TEST_F(EnvironmentTest, GetEnvGivesTheValueOrTheDefault) {
  const data::IRZString* name = Text("RZ_ENVIRONMENT_TEST_VARIABLE");
  data::IRZString* fallback = Text("fallback");
  // Named, so that it outlives the pointer which the table takes from it. Its 5000 characters
  // check that a long value comes back whole.
  const std::string longValue(5000, 'v');
  // A variable set to "" counts as defined and gives "", not the fallback. The last rows are the
  // undefined ones, so the loop also leaves the variable removed.
  const struct {
    const char* value;  // null: not defined
    data::IRZString* defaultValue;
    const char* expected;
  } cases[] = {
      {"value", fallback, "value"},
      {"caf\xC3\xA9 \xE2\x82\xAC", nullptr, "caf\xC3\xA9 \xE2\x82\xAC"},
      {longValue.c_str(), nullptr, longValue.c_str()},
      {"", fallback, ""},
      {nullptr, fallback, "fallback"},
      {nullptr, nullptr, "<null>"},
  };
  for (const auto& c : cases) {
    Environment()->SetEnv(name, c.value != nullptr ? Text(c.value) : nullptr);
    const data::IRZString* value = Environment()->GetEnv(name, c.defaultValue);
    EXPECT_EQ(Utf8(value), c.expected);
    if (c.value == nullptr) {
      // An undefined variable gives back the very object passed as default, null included.
      EXPECT_EQ(value, c.defaultValue);
    }
  }
}

TEST_F(EnvironmentTest, NullNamesAreRefused) {
  EXPECT_THROW(Environment()->GetEnv(nullptr, nullptr), base::RZNullPtr);
  EXPECT_THROW(Environment()->SetEnv(nullptr, Text("x")), base::RZNullPtr);
  EXPECT_THROW(Environment()->SetCurrentDirectory(nullptr), base::RZNullPtr);
}

TEST_F(EnvironmentTest, EnvironmentHoldsEveryVisibleVariable) {
  const data::IRZString* name = Text("RZ_ENVIRONMENT_TEST_LISTED");
  Environment()->SetEnv(name, Text("a=b"));
  data::IRZMutableMap* variables = Environment()->GetEnvironment();
  // Removed before the map is read: the entry must still be there, which shows that the map is a
  // copy of its moment and not a live view.
  Environment()->SetEnv(name, nullptr);
  EXPECT_EQ(Utf8(static_cast<data::IRZString*>(variables->Get(name))), "a=b");
  EXPECT_GT(variables->GetCount(), 1);
  for (data::IRZMap::Iterator* entries = variables->NewIterator(); entries->HasNext();) {
    const std::string name = Utf8(static_cast<data::IRZString*>(entries->Next().key));
    // Windows keeps entries whose names begin with "=", such as those for the current folder of a
    // drive; they must not appear in the map.
    EXPECT_FALSE(name.empty() || name[0] == '=') << name;
  }
}

TEST_F(EnvironmentTest, ArgumentsAreTheCommandLineComputedOnce) {
  const data::IRZList* arguments = Environment()->GetArguments();
  // The same pointer on the second call shows that the list is kept and not built again.
  EXPECT_EQ(Environment()->GetArguments(), arguments);
  const std::vector<std::string> argv = ::testing::internal::GetArgvs();
  // Stops the test when the counts differ, so that the loop never asks for an item past the end of
  // the list.
  ASSERT_EQ(arguments->GetCount(), static_cast<std::int32_t>(argv.size()));
  for (std::size_t i = 0; i < argv.size(); ++i) {
    EXPECT_EQ(Utf8(static_cast<data::IRZString*>(arguments->ItemAt(static_cast<int>(i)))), argv[i]);
  }
}

TEST_F(EnvironmentTest, ExecutablePathNamesTheTestProgram) {
  const std::string name = Utf8(PathFileName(Environment()->GetExecutablePath()));
  // Compares only the start of the name, which leaves the file extension open.
  EXPECT_EQ(name.rfind("system_tests", 0), 0u) << name;
}

TEST_F(EnvironmentTest, HomeDirectoryIsUserProfileOrTheNullDevice) {
  const data::IRZString* variable = Text("USERPROFILE");
  // Null when USERPROFILE is not defined; the last SetEnv then removes the variable, which is
  // again the state found here.
  RZRef<data::IRZString> saved(IRZType::Retain(Environment()->GetEnv(variable, nullptr)));
  Environment()->SetEnv(variable, Text("C:\\Users\\tester"));
  EXPECT_EQ(Utf8(Environment()->GetHomeDirectory()), "C:\\Users\\tester");
  Environment()->SetEnv(variable, nullptr);
  EXPECT_EQ(Environment()->GetHomeDirectory(), RZ_LITERAL("NUL"));
  Environment()->SetEnv(variable, saved.Get());
}

TEST_F(EnvironmentTest, UserTempAndApplicationDataAreThere) {
  EXPECT_FALSE(Utf8(Environment()->GetUserName()).empty());
  const std::string temp = Utf8(Environment()->GetTempPath());
  // The separator at the end is part of the contract: SetThenGetGivesTheFolderBack removes exactly
  // one character because of it.
  EXPECT_TRUE(EndsWith(temp, "\\") || EndsWith(temp, "/")) << temp;
  const std::string folder = Utf8(Environment()->GetAppDataDirectory(nullptr));
  EXPECT_FALSE(folder.empty());
  const std::string sub = Utf8(Environment()->GetAppDataDirectory(Text("Vendor/App")));
  // The slash in "Vendor/App" must come back as a backslash, joined to the folder by another one.
  EXPECT_TRUE(EndsWith(sub, "\\Vendor\\App")) << sub;
}

class CurrentDirectoryTest : public EnvironmentTest {
 protected:
  // Taken before each test, since the current directory is shared by the whole process and a
  // change would reach later tests.
  void SetUp() override { saved_.Reset(IRZType::Retain(Environment()->GetCurrentDirectory())); }
  void TearDown() override { Environment()->SetCurrentDirectory(saved_.Get()); }

 private:
  // Holds a retained reference and is destroyed before the base fixture's autorelease scope.
  RZRef<data::IRZString> saved_;
};

TEST_F(CurrentDirectoryTest, SetThenGetGivesTheFolderBack) {
  data::IRZString* temp = Environment()->GetTempPath();
  Environment()->SetCurrentDirectory(temp);
  const std::string current = Utf8(Environment()->GetCurrentDirectory());
  std::string expected = Utf8(temp);
  // Drops the separator that GetTempPath leaves at the end, as the current directory is expected
  // without it.
  expected.pop_back();
  EXPECT_EQ(current, expected);
}

TEST_F(CurrentDirectoryTest, MissingFolderIsNotFound) {
  const data::IRZString* missing =
      PathCombine(Environment()->GetTempPath(), Text("rz-no-such-folder"));
  // The old directory is still restored by TearDown, whether or not this call fails as expected.
  const Raised raised = Catch([&] { Environment()->SetCurrentDirectory(missing); });
  EXPECT_EQ(raised.className, "rzfoundation::io::RZFileNotFound");
  EXPECT_EQ(raised.code, 2);
  // Checks the message only up to the code 2, because the text after it comes from the system and
  // may vary with its language.
  EXPECT_EQ(raised.message.rfind("SetCurrentDirectory('" + Utf8(missing) + "') failed <2: ", 0), 0u)
      << raised.message;
}

// Runs in the test process itself, so the nulls have to be refused before a stream is touched;
// otherwise the output of later tests would be lost.
TEST_F(EnvironmentTest, ReopenRefusesNulls) {
  EXPECT_THROW(Environment()->ReopenStdout(nullptr, Text("w")), base::RZNullPtr);
  EXPECT_THROW(Environment()->ReopenStdin(Text("NUL"), nullptr), base::RZNullPtr);
  EXPECT_THROW(Environment()->ReopenStderr(nullptr, nullptr), base::RZNullPtr);
}

// The standard streams cannot be given back once reopened: each case runs in
// a child process, which exits with 0 when all went as expected.
TEST(EnvironmentDeathTest, StdoutReopenedIntoAFileAndOnTheNullDevice) {
  // The process id in the file name keeps parallel runs apart. Reopening stdout on the null device
  // closes the file and so writes out the buffered "redirected"; only then can stdin read it. The
  // text read must be exactly "redirected", which also shows that "silenced" did not reach the
  // file. A failed step gives exit code 1.
  EXPECT_EXIT(
      {
        base::AutoReleaseScope pool;
        IRZEnvironment* environment = IRZEnvironment::Shared();
        const data::IRZString* file =
            PathCombine(environment->GetTempPath(),
                        data::StringWithFormat("rz-reopen-%u.txt", environment->GetProcessId()));
        environment->ReopenStdout(file, Text("w"));
        std::fputs("redirected", stdout);
        environment->ReopenStdout(environment->GetNullDevice(), Text("w"));
        const bool silenced = std::fputs("silenced", stdout) >= 0 && std::fflush(stdout) == 0;
        environment->ReopenStdin(file, Text("r"));
        char text[32] = {};
        const bool read = std::fgets(text, sizeof text, stdin) != nullptr;
        std::exit(silenced && read && std::string(text) == "redirected" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(EnvironmentDeathTest, StdoutIntoAMissingFolderIsNotFound) {
  // The failure comes from the C runtime, so code 2 is an errno value of category "Posix", unlike
  // the Windows code 2 of SetCurrentDirectory; both map to the same exception class.
  EXPECT_EXIT(
      {
        base::AutoReleaseScope pool;
        IRZEnvironment* environment = IRZEnvironment::Shared();
        const data::IRZString* path =
            PathCombine(environment->GetTempPath(), Text("rz-no-such-folder\\out.txt"));
        const Raised raised = Catch([&] { environment->ReopenStdout(path, Text("w")); });
        const std::string expected = "_wfreopen('" + Utf8(path) + "', 'w', stdout) failed <2: ";
        std::exit(raised.className == "rzfoundation::io::RZFileNotFound" &&
                          raised.category == "Posix" && raised.code == 2 &&
                          raised.message.rfind(expected, 0) == 0
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace system
}  // namespace rzfoundation
