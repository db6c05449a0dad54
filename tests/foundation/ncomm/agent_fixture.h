// AgentTest: tests that talk to a scripted agent over a real pipe of their
// own, with the helpers they share: bytes written as hexadecimal, requests,
// and an agent that answers each request with its parameters.
#ifndef TESTS_FOUNDATION_NCOMM_AGENT_FIXTURE_H_
#define TESTS_FOUNDATION_NCOMM_AGENT_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/pipe_factory.h"
#include "foundation/ncomm/request.h"
#include "support/pipe_folder.h"
#include "support/requests_received.h"
#include "support/test_agent.h"

namespace rzfoundation {
namespace ncomm {

using test_agent::ClosingValue;
using test_agent::ConnectionRecord;
using test_agent::Script;
using test_agent::StreamTag;
using test_agent::TestAgent;

// "00 0A ff" as bytes.
inline std::string Hex(const char* text) {
  std::string bytes;
  unsigned value = 0;
  int consumed = 0;
  while (std::sscanf(text, " %2x%n", &value, &consumed) == 1) {
    bytes.push_back(static_cast<char>(value));
    text += consumed;
  }
  return bytes;
}

// A request with one parameter, autoreleased.
inline NCRequest* Request(const char* call, const char* key, const char* value) {
  NCRequest* request = NCRequest::Create(data::StringWithUTF8(call));
  request->GetParams()->Put(data::StringWithUTF8(key), data::StringWithUTF8(value));
  return request;
}

// The parameters of a request as the agent received it.
using test_agent::ParamsOf;

// Answers each request with its own parameters as the results.
inline std::vector<IRZType*> Echo(IRZType* request) {
  return {test_agent::Result(ParamsOf(request))};
}

class AgentTest : public ::testing::Test {
 protected:
  AgentTest()
      : pipeName_(test_agent::UniquePipeName("ncomm")),
        name_(IRZType::Retain<data::IRZString>(data::StringWithUTF8(pipeName_.c_str()))) {}

  TestAgent& StartAgent(std::vector<Script> scripts) {
    // A name has one server: the agent before gives it up first.
    agent_.reset();
    agent_ = std::make_unique<TestAgent>(pipeName_, std::move(scripts));
    return *agent_;
  }
  TestAgent& StartAgent(const Script& script) { return StartAgent(std::vector<Script>{script}); }

  // A factory of channels to the fixture's pipe, autoreleased.
  PipeFactory* Factory() const { return PipeFactory::Create(name_.Get()); }

  TestAgent& Agent() { return *agent_; }

  test_agent::PipeFolder folder_;
  base::AutoReleaseScope pool_;
  const std::string pipeName_;
  const RZRef<data::IRZString> name_;
  std::unique_ptr<TestAgent> agent_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_NCOMM_AGENT_FIXTURE_H_
