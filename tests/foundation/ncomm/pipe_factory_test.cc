/*
 * Checks that PipeFactory opens named pipes, using an agent that runs as a separate process. A
 * test takes a name from AgentPipe and starts the agent with StartAgent before it asks the factory
 * for a channel, because the factory itself starts nothing. Asking for the agent's report over a
 * channel proves that it carries data both ways.
 */
#include "foundation/ncomm/pipe_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/base/exception.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/named_pipe.h"
#include "foundation/io/raised_message.h"
#include "foundation/system/sys_error.h"
#include "launch_fixture.h"

namespace rzfoundation {
namespace ncomm {
namespace {

using PipeFactoryTest = LaunchTest;

TEST_F(PipeFactoryTest, OpensThePipeForReadingAndWriting) {
  data::IRZString* pipe = AgentPipe();
  StartAgent(pipe);
  // The factory keeps the name it was given, whatever becomes of the string.
  data::IRZMutableString* name = data::MutableCopy(pipe);
  PipeFactory* factory = PipeFactory::Create(name);
  name->Clear();

  io::IRZTimeoutChannel* channel = factory->CreateChannel();
  auto* namedPipe = CheckedCast<io::IRZNamedPipe>(channel);
  EXPECT_TRUE(namedPipe->GetName()->Equals(pipe));
  // These are the launch arguments StartAgent passed, the pipe's name and a delay of 0, so the
  // report also shows that the channel reached this very agent.
  const std::vector<Text> expected = {TextOf(pipe), fake_agent::Widen("0")};
  EXPECT_EQ(fake_agent::Values(ReportThrough(channel), "arg"), expected);
}

TEST_F(PipeFactoryTest, EachChannelIsANewPipe) {
  data::IRZString* pipe = AgentPipe();
  StartAgent(pipe);
  PipeFactory* factory = PipeFactory::Create(pipe);
  io::IRZTimeoutChannel* first = factory->CreateChannel();
  io::IRZTimeoutChannel* second = factory->CreateChannel();
  EXPECT_NE(first, second);
  // Closing one channel must leave the other working, which the report through second proves.
  first->Close();
  EXPECT_FALSE(fake_agent::Values(ReportThrough(second), "pid").empty());
}

TEST_F(PipeFactoryTest, AMissingPipeRaisesFileNotFound) {
  // Built directly and not with AgentPipe, which would add the name to the agents that TearDown
  // has to stop.
  data::IRZString* pipe = String(fake_agent::UniquePipeName("absent"));
  PipeFactory* factory = PipeFactory::Create(pipe);
  const std::string message =
      io::RaisedMessage<io::RZFileNotFound>([&] { factory->CreateChannel(); });
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // ends after error code 2, because the system's own wording follows.
  EXPECT_EQ(message.rfind(std::string("CreateFile('") + pipe->GetUTF8() + "') failed <2: ", 0), 0u)
      << message;
}

TEST_F(PipeFactoryTest, ANullNameIsRefused) {
  EXPECT_THROW(PipeFactory::Create(nullptr), base::RZNullPtr);
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
