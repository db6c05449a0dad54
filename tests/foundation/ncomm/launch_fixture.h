// LaunchTest: tests that start the stand-in agent as a process of its own
// and talk to it over real pipes. Every agent a test starts is ended before
// the test ends.
#ifndef TESTS_FOUNDATION_NCOMM_LAUNCH_FIXTURE_H_
#define TESTS_FOUNDATION_NCOMM_LAUNCH_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/checked_cast.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/channel.h"
#include "foundation/io/read_fully.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/agent_launcher.h"
#include "foundation/ncomm/pipe_factory.h"
#include "support/fake_agent_client.h"
#include "support/pipe_folder.h"

namespace rzfoundation {
namespace ncomm {

using fake_agent::Text;

// The launchers of the tests try the pipe this often, in seconds, so that no
// test waits out the launcher's own second between attempts.
constexpr double kTestPollInterval = 0.05;

class LaunchTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const Text& pipe : agents_) EXPECT_TRUE(fake_agent::Stop(pipe));
  }

  static data::IRZString* String(const Text& text) {
    return data::StringWithChars(text.data(), static_cast<std::int64_t>(text.size()));
  }

  static Text TextOf(const data::IRZString* string) {
    return Text(string->GetUTF16(), static_cast<std::size_t>(string->GetLength()));
  }

  // The name of a pipe that an agent of the test serves, autoreleased;
  // TearDown ends that agent.
  data::IRZString* AgentPipe() {
    agents_.push_back(fake_agent::UniquePipeName("launch"));
    return String(agents_.back());
  }

  static data::IRZString* AgentPath() { return String(fake_agent::Path()); }

  // The launch arguments of an agent that serves pipe after delayMs, with
  // extra arguments of its own; autoreleased.
  static data::IRZList* AgentArguments(data::IRZString* pipe, int delayMs,
                                       std::initializer_list<const char*> extra = {}) {
    std::vector<IRZType*> items = {pipe, data::StringWithUTF8(std::to_string(delayMs).c_str())};
    for (const char* argument : extra) items.push_back(data::StringWithUTF8(argument));
    return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
  }

  // The agent's report, asked for over channel.
  static std::vector<Text> ReportThrough(io::IRZChannel* channel) {
    const char command = fake_agent::kReportCommand;
    channel->Write(&command, 1);
    channel->Flush();
    unsigned char length[4];
    io::ReadFully(channel, length, 4);
    std::string bytes(fake_agent::DecodeLength(length), '\0');
    io::ReadFully(channel, &bytes[0], static_cast<std::int64_t>(bytes.size()));
    return fake_agent::Decode(bytes);
  }

  // The texts of a list of strings.
  static std::vector<Text> Texts(const data::IRZList* list) {
    std::vector<Text> texts;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
      texts.push_back(TextOf(CheckedCast<data::IRZString>(list->ItemAt(i))));
    }
    return texts;
  }

  // Starts an agent that serves pipe at once, and waits until all its
  // listening instances are free again, so that the test's next clients do
  // not find the pipe busy: the agent answers a client only once a new
  // instance has taken the place of the one the client took.
  static void StartAgent(data::IRZString* pipe) {
    io::IRZTimeoutChannel* channel =
        AgentLauncher::Create(AgentPath(), AgentArguments(pipe, 0), PipeFactory::Create(pipe), 60,
                              kTestPollInterval)
            ->CreateChannel();
    ReportThrough(channel);
    channel->Close();
  }

  base::AutoReleaseScope pool_;
  test_agent::PipeFolder folder_;
  std::vector<Text> agents_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_NCOMM_LAUNCH_FIXTURE_H_
