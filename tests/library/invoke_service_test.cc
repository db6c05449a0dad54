/*
 * Checks that callers share one invoke service until it is terminated, and that this service
 * reaches the main pipe only once a request is executed. The tests get the service from
 * GetInvokeService, which makes it on demand, and the fixture's destructor terminates it so that
 * no test inherits the service of the one before. Where an answer is needed, a scripted agent
 * serves the pipe.
 */
#include "library/invoke_service.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "library/result_values.h"
#include "support/invocation_agent.h"
#include "support/test_agent.h"

namespace kwex {
namespace hestal {
namespace library {
namespace {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;
using test_agent::Script;
using test_agent::TestAgent;

ncomm::NCRequest* Invocation(const char* text) {
  ncomm::NCRequest* request = ncomm::NCRequest::Create(data::StringWithUTF8("qor.invoke"));
  request->GetParams()->Put(data::StringWithUTF8("qor.request"), data::StringWithUTF8(text));
  return request;
}

class InvokeServiceTest : public test_agent::InvocationTest {
 protected:
  // Runs before the base fixture's destructor, so the service ends while the base class's members
  // still exist.
  ~InvokeServiceTest() override { TerminateInvokeService(); }
};

TEST_F(InvokeServiceTest, OneServiceUntilTerminatedThenANewOne) {
  ncomm::NCService* first = GetInvokeService();
  EXPECT_EQ(GetInvokeService(), first);
  EXPECT_TRUE(first->IsOpen());
  TerminateInvokeService();
  EXPECT_FALSE(first->IsOpen());
  // With no service in place, a further termination must pass without effect.
  TerminateInvokeService();
  ncomm::NCService* second = GetInvokeService();
  // Comparing addresses tells the two services apart only while the first object still exists, as
  // a freed address could be given out again.
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->IsOpen());
}

TEST_F(InvokeServiceTest, ConnectsToTheMainPipeOnlyForARequest) {
  TestAgent agent(mainPipe_, Script().Greet().Serve(test_agent::AnswerInvocation));
  ncomm::NCService* service = GetInvokeService();
  // Making the service opens nothing; the connection comes with the first Execute below.
  EXPECT_EQ(agent.ConnectionCount(), 0);
  // Requests never retire a connection.
  for (const char* text : {"a", "b", "c"}) {
    const data::IRZMap* results = service->Execute(Invocation(text))->GetResults();
    EXPECT_EQ(std::string(ResultValue<data::IRZString>(results, RZ_LITERAL("response"))->GetUTF8()),
              std::string("re:") + text);
  }
  EXPECT_EQ(agent.ConnectionCount(), 1);
}

TEST_F(InvokeServiceTest, NeedsAnInstallationFolderWhenMade) {
  {
    test_agent::ScopedVariable x86("CommonProgramFiles(x86)", nullptr);
    test_agent::ScopedVariable plain("CommonProgramFiles", nullptr);
    EXPECT_THROW(GetInvokeService(), rzfoundation::base::RZNullPtr);
  }
  // The failed attempt must leave no half-made service behind: outside the scope the next call
  // succeeds.
  EXPECT_NE(GetInvokeService(), nullptr);
}

TEST_F(InvokeServiceTest, ThreadsAskingAtOnceShareOneService) {
  // Sized before the threads start, because each one keeps a reference to its own element and
  // growth would invalidate it.
  std::vector<ncomm::NCService*> services(8, nullptr);
  std::vector<std::thread> threads;
  for (ncomm::NCService*& service : services) {
    threads.emplace_back([&service] {
      rzfoundation::base::AutoReleaseScope pool;
      service = GetInvokeService();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (ncomm::NCService* service : services) EXPECT_EQ(service, services[0]);
}

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
