#include "library/drive_support.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/list.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/agent_launcher.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/system/environment.h"
#include "support/scoped_variable.h"

namespace rzfoundation {
namespace morvane {
namespace {

using test_agent::ScopedVariable;

// The static_cast checks nothing, so the argument must really be an IRZString.
std::string Utf8(const IRZType* string) {
  return static_cast<const data::IRZString*>(string)->GetUTF8();
}

std::string UserName() { return Utf8(system::IRZEnvironment::Shared()->GetUserName()); }

class DriveSupportTest : public ::testing::Test {
 protected:
  // As a member it is in place before the test body starts and stays until the body has ended.
  base::AutoReleaseScope pool_;
};

TEST_F(DriveSupportTest, PipeNamesAreTheBaseNamesOfTheCurrentUser) {
  YAVDriveSupport* support = YAVDriveSupport::Create();
  EXPECT_EQ(Utf8(support->GetCtrlPipeName()), "\\\\.\\pipe\\com.zirvo.qor.ctrl-QX5-" + UserName());
  EXPECT_EQ(Utf8(support->GetPipeName()), "\\\\.\\pipe\\com.zirvo.qor-QX5-" + UserName());
}

TEST_F(DriveSupportTest, AgentPathPrefersTheX86Folder) {
  struct Case {
    const char* x86;
    const char* plain;
    const char* path;
  };
  // The last row has forward slashes and one at the end: /opt/common/ must come out with
  // backslashes and with no doubled separator before Zirvo.
  const Case cases[] = {
      {"C:\\Program Files (x86)\\Common Files", "C:\\Program Files\\Common Files",
       "C:\\Program Files (x86)\\Common Files\\Zirvo\\YAVHestal4\\YAVHestal.exe"},
      {nullptr, "C:\\Program Files\\Common Files",
       "C:\\Program Files\\Common Files\\Zirvo\\YAVHestal4\\YAVHestal.exe"},
      {nullptr, "/opt/common/", "\\opt\\common\\Zirvo\\YAVHestal4\\YAVHestal.exe"},
  };
  for (const Case& c : cases) {
    // Both variables are pinned on each pass, null meaning not set, so the machine's own folders
    // cannot decide the result.
    ScopedVariable x86("CommonProgramFiles(x86)", c.x86);
    ScopedVariable plain("CommonProgramFiles", c.plain);
    EXPECT_EQ(Utf8(GetAgentPath()), c.path);
  }
}

TEST_F(DriveSupportTest, WithoutAFolderNoLauncherCanBeMade) {
  ScopedVariable x86("CommonProgramFiles(x86)", nullptr);
  ScopedVariable plain("CommonProgramFiles", nullptr);
  EXPECT_THROW(GetAgentPath(), base::RZNullPtr);
  YAVDriveSupport* support = YAVDriveSupport::Create();
  EXPECT_THROW(support->CreateLauncher(support->GetPipeName(), LaunchArguments(), 120.0),
               base::RZNullPtr);
  // A factory without launch needs no folder.
  EXPECT_NE(dynamic_cast<ncomm::PipeFactory*>(support->CreateDefaultPipeFactory()), nullptr);
}

TEST_F(DriveSupportTest, LaunchArgumentIsReadAgainEachTime) {
  {
    ScopedVariable unset("zirvo-qor.launchparam", nullptr);
    const data::IRZList* arguments = LaunchArguments();
    ASSERT_EQ(arguments->GetCount(), 1);
    EXPECT_EQ(Utf8(arguments->ItemAt(0)), "-launchedbykwex");
  }
  // The first variable's scope has ended, so a result cached by the first call would show up here
  // as the old default.
  ScopedVariable set("zirvo-qor.launchparam", "-x");
  const data::IRZList* arguments = LaunchArguments();
  ASSERT_EQ(arguments->GetCount(), 1);
  EXPECT_EQ(Utf8(arguments->ItemAt(0)), "-x");
}

// The launchers' times reach them as given; the library's poll interval is
// the launcher's one second unless a caller gives another.
TEST_F(DriveSupportTest, LaunchersTakeTheirTimes) {
  ScopedVariable plain("CommonProgramFiles", "C:\\Common");
  YAVDriveSupport* support = YAVDriveSupport::Create();
  const struct {
    const char* name;
    ncomm::INCChannelFactory* launcher;
    double timeout;
    double pollInterval;
  } cases[] = {
      {"default", support->CreateDefaultLauncher(LaunchArguments()), 120.0, 1.0},
      {"reconnection", support->CreateLauncher(support->GetCtrlPipeName(), LaunchArguments(), 3.0),
       3.0, 1.0},
      {"short", support->CreateLauncher(support->GetPipeName(), LaunchArguments(), 0.5, 0.01), 0.5,
       0.01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* launcher = dynamic_cast<ncomm::AgentLauncher*>(c.launcher);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->GetTimeout(), c.timeout);
    EXPECT_EQ(launcher->GetPollInterval(), c.pollInterval);
  }
}

TEST_F(DriveSupportTest, LauncherChecksItsTimeout) {
  ScopedVariable plain("CommonProgramFiles", "C:\\Common");
  YAVDriveSupport* support = YAVDriveSupport::Create();
  EXPECT_NE(dynamic_cast<ncomm::AgentLauncher*>(
                support->CreateLauncher(support->GetCtrlPipeName(), LaunchArguments(), 3.0)),
            nullptr);
  // Caught by hand because the message is compared as well; 0.0 appears in it with six decimals.
  try {
    support->CreateLauncher(support->GetCtrlPipeName(), LaunchArguments(), 0.0);
    ADD_FAILURE() << "a timeout of 0 was taken";
  } catch (const base::RZIllegalArgument& error) {
    EXPECT_EQ(Utf8(error.Message()), "Bad timeout value: 0.000000");
  }
}

// A locator that moves the main pipe: its launchers and default factory follow,
// since they reach the names and the factory through the virtual table.
class MovedDriveSupport final : public YAVDriveSupport {
 public:
  data::IRZString* GetPipeName() override { return data::StringWithUTF8("\\\\.\\pipe\\moved"); }
  ncomm::INCChannelFactory* CreatePipeFactory(const data::IRZString* pipeName) override {
    factoryPipes.push_back(Utf8(pipeName));
    return YAVDriveSupport::CreatePipeFactory(pipeName);
  }
  std::vector<std::string> factoryPipes;
};

TEST_F(DriveSupportTest, DerivedNamesAndFactoriesReachTheLaunchers) {
  ScopedVariable plain("CommonProgramFiles", "C:\\Common");
  // Made with new and not with Create, so the test holds the reference and releases it at the end.
  MovedDriveSupport* support = new MovedDriveSupport;
  support->CreateDefaultPipeFactory();
  support->CreateDefaultLauncher(LaunchArguments());
  support->CreateLauncher(support->GetCtrlPipeName(), LaunchArguments(), 1.0);
  // One entry for each of the three calls, in order: the two defaults take the overridden name,
  // the last keeps the control name it was given.
  EXPECT_EQ(support->factoryPipes,
            (std::vector<std::string>{"\\\\.\\pipe\\moved", "\\\\.\\pipe\\moved",
                                      "\\\\.\\pipe\\com.zirvo.qor.ctrl-QX5-" + UserName()}));
  IRZType::Release(support);
}

}  // namespace
}  // namespace morvane
}  // namespace rzfoundation
