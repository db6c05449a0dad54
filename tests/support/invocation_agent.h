// The agent side of the invocation tests: the pipe the library sends
// "qor.invoke" on, and an answer that the request text chooses, so that one
// agent serves a whole table of cases.
#ifndef TESTS_SUPPORT_INVOCATION_AGENT_H_
#define TESTS_SUPPORT_INVOCATION_AGENT_H_

#include <string>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "support/agent_messages.h"
#include "support/requests_received.h"
#include "support/user_pipes.h"

namespace test_agent {

// The error a "remote-error" request is answered with.
constexpr char kRemoteReason[] = "kRemoteFailure";
constexpr char kRemoteWhy[] = "it <failed> & \"stopped\"";

// "no-response": a result without "response"; "number": a "response" that
// is no string; "remote-error": the error above; any other text: "re:" and
// the text as the response.
inline std::vector<IRZType*> AnswerInvocation(IRZType* request) {
  namespace data = rzfoundation::data;
  const std::string text =
      rzfoundation::CheckedCast<data::IRZString>(ParamsOf(request)->Get(RZ_LITERAL("qor.request")))
          ->GetUTF8();
  if (text == "remote-error") return {Error(kRemoteReason, kRemoteWhy)};
  IRZType* value = text == "number" ? static_cast<IRZType*>(data::Int::CreateAutoreleased(5))
                                    : data::StringWithUTF8(("re:" + text).c_str());
  IRZType* key = text == "no-response" ? RZ_LITERAL("other") : RZ_LITERAL("response");
  return {Result(data::MapWithKeysAndValues(key, value, nullptr))};
}

// A test whose agents serve the main pipe.
class InvocationTest : public UserPipesTest {
 protected:
  const std::string mainPipe_ = MainPipeName();
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_INVOCATION_AGENT_H_
