// ControlAgentTest: a test whose agent serves the control pipe of this user,
// so that the request classes reach it through the manager singleton as in
// the library. The test ends by shutting the manager down, which closes the
// connections before the agent goes. AnsweringAgentTest: one whose agent
// answers every request with the results the test set last.
#ifndef TESTS_LIBRARY_CONTROL_AGENT_H_
#define TESTS_LIBRARY_CONTROL_AGENT_H_

#include "foundation/base/exception.h"
#include "foundation/data/map.h"
#include "library/hestal.h"
#include "library/request.h"
#include "support/requests_received.h"
#include "support/settable_answer.h"
#include "support/test_agent.h"
#include "support/user_pipes.h"

namespace kwex {
namespace hestal {
namespace library {

class ControlAgentTest : public test_agent::UserPipesTest {
 protected:
  ~ControlAgentTest() override { QORHestal::CheckedShared().Shutdown(); }
};

class AnsweringAgentTest : public ControlAgentTest {
 protected:
  enum class Raised { kNothing, kNullPtr, kBadCast };

  // An answer that the request must refuse.
  struct Failure {
    const char* name;
    rzfoundation::data::IRZMap* answer;
    Raised raised;
  };

  AnsweringAgentTest() { ServeControlPipe(answer_.Serving()); }

  // Retains results for the requests from now on.
  void SetAnswer(rzfoundation::data::IRZMap* results) { answer_.Set(results); }

  test_agent::TestAgent& Agent() { return *controlAgent_; }

  // What Perform raised of the failures of reading an answer.
  static Raised RaisedBy(IQORRequest* request) {
    try {
      request->Perform();
    } catch (const rzfoundation::base::RZNullPtr&) {
      return Raised::kNullPtr;
    } catch (const rzfoundation::base::RZBadCast&) {
      return Raised::kBadCast;
    }
    return Raised::kNothing;
  }

 private:
  test_agent::SettableAnswer answer_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // TESTS_LIBRARY_CONTROL_AGENT_H_
