// Tests that reach agents on this user's pipes, under the names the library
// itself uses: the names, and a fixture in which the library reaches no
// agent but those the test serves.
#ifndef TESTS_SUPPORT_USER_PIPES_H_
#define TESTS_SUPPORT_USER_PIPES_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/string.h"
#include "foundation/system/environment.h"
#include "support/pipe_folder.h"
#include "support/scoped_variable.h"
#include "support/test_agent.h"

namespace test_agent {

// base followed by the user's name, as UTF-8.
inline std::string UserPipeName(const char* base) {
  rzfoundation::base::AutoReleaseScope pool;
  return std::string(base) +
         rzfoundation::system::IRZEnvironment::Shared()->GetUserName()->GetUTF8();
}

inline std::string MainPipeName() { return UserPipeName("\\\\.\\pipe\\com.zirvo.qor-QX5-"); }
inline std::string ControlPipeName() {
  return UserPipeName("\\\\.\\pipe\\com.zirvo.qor.ctrl-QX5-");
}

// Pipes of the test's own, a pool, and an installation folder without an
// agent in it, so that a library that would have to start one fails instead
// of starting the real agent.
class UserPipesTest : public ::testing::Test {
 protected:
  // Serves the control pipe for the rest of the test; once a test.
  TestAgent& ServeControlPipe(std::vector<Script> scripts) {
    controlAgent_ = std::make_unique<TestAgent>(ControlPipeName(), std::move(scripts));
    return *controlAgent_;
  }
  TestAgent& ServeControlPipe(const Script& script) {
    return ServeControlPipe(std::vector<Script>{script});
  }

  PipeFolder folder_;
  rzfoundation::base::AutoReleaseScope pool_;
  ScopedVariable installation_{"CommonProgramFiles(x86)", "C:\\no-agent-installed"};
  std::unique_ptr<TestAgent> controlAgent_;
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_USER_PIPES_H_
