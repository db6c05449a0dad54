// The installed package as a host meets it, after the test
// package_install_and_build_hosts has installed the build and built hosts
// against the installation alone: those hosts and the installed qorctl run
// against the installed agent, and on Windows the installed DLL's version
// resource reads back the project's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/system/environment.h"
#include "hestalclient_version.h"
#include "support/process_runner.h"
#include "support/reference_agent.h"

#ifdef _WIN32
#include "platform/win32.h"
#endif

namespace {

namespace fs = std::filesystem;
using test_agent::ChildProcess;

// <build>/package-test, beside the folder of the test programs.
fs::path PackageFolder() {
  rzfoundation::base::AutoReleaseScope pool;
  const fs::path tests =
      fs::u8path(rzfoundation::system::IRZEnvironment::Shared()->GetExecutablePath()->GetUTF8());
  return tests.parent_path().parent_path() / RZ_PACKAGE_TEST_FOLDER;
}

// A file of the installation, by its path below the prefix.
fs::path Installed(const std::string& relative) {
  return PackageFolder() / "prefix" / fs::u8path(relative);
}

// A program built against the installation, in its folder of package-test.
std::string Host(const char* folder, const char* program) {
  return (PackageFolder() / folder / (std::string(program) + RZ_PROGRAM_SUFFIX)).u8string();
}

// Pipes of the test's own and the installed agent, whose end each test
// waits for; its short hold ends the poll that event_host leaves behind.
class InstalledPackageTest : public test_agent::ReferenceAgentTest {
 protected:
  InstalledPackageTest()
      : ReferenceAgentTest({/*idleExit=*/1, /*hold=*/test_agent::kShortHold},
                           Installed(RZ_INSTALLED_AGENT).u8string()) {}
  void TearDown() override { EXPECT_TRUE(installed_.AwaitAgentEnd()) << "the agent still runs"; }
};

TEST_F(InstalledPackageTest, HostsBuiltAgainstTheInstallationRunAgainstItsAgent) {
  const struct {
    const char* folder;
    const char* program;
    std::vector<std::string> arguments;
    const char* out;
  } cases[] = {
      // With find_package, from the installed examples.
      {"examples", "minimal_host", {}, "HELLO, AGENT\n"},
      {"examples",
       "event_host",
       {"installed", "from the package"},
       "event_host: received \"greeting\" from event_host: from the package\n"},
      // With pkg-config.
      {"pkgconfig", "minimal_host", {"reverse", "stressed"}, "desserts\n"},
#ifdef _WIN32
      // Linked with hestalclient.lib as MSVC links.
      {"msvc", "msvc_host", {}, ""},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Host(c.folder, c.program));
    const ChildProcess::Result result =
        test_agent::RunProcess(Host(c.folder, c.program), c.arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

// No agent: qorctl only loads the library.
TEST_F(InstalledPackageTest, QorctlNamesTheInstalledLibraryAndItsVersion) {
  const ChildProcess::Result result = test_agent::RunProcess(
      Installed(std::string("bin/qorctl") + RZ_PROGRAM_SUFFIX).u8string(), {"--version"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string versions = std::string("qorctl: ") + HESTALCLIENT_VERSION_STRING +
                               "\nlibrary: " + HESTALCLIENT_VERSION_STRING + "\npath: ";
  ASSERT_EQ(result.out.rfind(versions, 0), 0u) << result.out;
  ASSERT_EQ(result.out.back(), '\n');
  const std::string path =
      result.out.substr(versions.size(), result.out.size() - versions.size() - 1);
  std::error_code error;
  EXPECT_TRUE(fs::equivalent(fs::u8path(path), Installed(RZ_INSTALLED_LIBRARY), error))
      << path << " " << error.message();
}

#ifdef _WIN32
TEST(InstalledDllTest, ItsVersionResourceReadsBackTheProjectVersion) {
  const std::wstring dll = Installed("bin/hestalclient.dll").wstring();
  DWORD ignored;
  const DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &ignored);
  ASSERT_NE(size, 0u) << GetLastError();
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(dll.c_str(), 0, size, block.data())) << GetLastError();

  VS_FIXEDFILEINFO* fixed;
  UINT length;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = MAKELONG(HESTALCLIENT_VERSION_MINOR, HESTALCLIENT_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, HESTALCLIENT_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  const struct {
    const wchar_t* name;
    const char* value;
  } strings[] = {
      {L"FileVersion", HESTALCLIENT_VERSION_STRING},
      {L"ProductVersion", HESTALCLIENT_VERSION_STRING},
      {L"FileDescription", "hestalclient, the client library of the YAVHestal agent"},
      {L"ProductName", "hestalclient"},
      {L"CompanyName", "Zirvo"},
  };
  for (const auto& s : strings) {
    SCOPED_TRACE(s.value);
    // US English, Unicode.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + s.name;
    wchar_t* value;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length));
    const std::string expected = s.value;
    EXPECT_EQ(std::wstring(value), std::wstring(expected.begin(), expected.end()));
  }
}
#endif

}  // namespace
