// "kwex.checkforupdates".
#include <gtest/gtest.h>

#include <string>

#include "agent_client.h"
#include "agent_fixture.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

// Builds the parameters of a full request. The test for missing parameters builds its own maps, as
// this one always sets both the etag and the URL.
data::IRZMutableMap* Check(const char* url, const char* etag) {
  return MapOf({{"qor.serviceId", Text("host")}, {"etag", Text(etag)}, {"updateurl", Text(url)}});
}

struct UpdateCase {
  const char* url;
  // Sent with the request, as the etag the client holds from an earlier answer.
  const char* clientEtag;
  // Expected in the answer, whatever the client sent.
  const char* etag;
  const char* message;
};

using UpdateCheckTest = AgentTest;

// The message depends on whether the client's etag equals the one for its URL. For the same
// /hestal URL, sending yav-ae9e290551de3742 gives "Up to date"; sending that etag with /other
// gives "Update available", since /other has yav-cdfe333f8e76a9a3.
TEST_F(UpdateCheckTest, EtagFollowsFromTheUrlAndTellsWhetherTheClientIsCurrent) {
  // Fixed values: every run of every agent gives the same etag for a URL.
  const UpdateCase cases[] = {
      {"https://updates.example.com/hestal", "", "yav-ae9e290551de3742", "Update available"},
      {"https://updates.example.com/hestal", "yav-ae9e290551de3742", "yav-ae9e290551de3742",
       "Up to date"},
      {"https://updates.example.com/other", "yav-ae9e290551de3742", "yav-cdfe333f8e76a9a3",
       "Update available"},
      {"", "yav-af64724c8602eb6e", "yav-af64724c8602eb6e", "Up to date"},
  };
  StartAgent();
  AgentClient client(ControlPipe());
  // All cases share one connection, so an answer must not depend on the URL or etag of the call
  // before.
  for (const UpdateCase& test : cases) {
    SCOPED_TRACE(std::string(test.url) + " " + test.clientEtag);
    data::IRZMap* results = client.Call("kwex.checkforupdates", Check(test.url, test.clientEtag));
    EXPECT_EQ(StatusOf(results), 0);
    EXPECT_EQ(StringOf(results, "etag"), test.etag);
    EXPECT_EQ(StringOf(results, "message"), test.message);
  }
}

// Without the URL there is nothing to derive an etag from, so the call fails and names the missing
// parameter. Without the etag the client counts as not current and is still answered.
TEST_F(UpdateCheckTest, NeedsTheUpdateUrlButNotTheEtag) {
  StartAgent();
  AgentClient client(ControlPipe());
  const RemoteError error =
      client.CallFailing("kwex.checkforupdates", MapOf({{"etag", Text("yav-0")}}));
  EXPECT_EQ(error.reason, "kBadRequest");
  EXPECT_EQ(error.text, "Missing parameter \"updateurl\"");
  data::IRZMap* results =
      client.Call("kwex.checkforupdates", MapOf({{"updateurl", Text("https://example.com")}}));
  EXPECT_EQ(StringOf(results, "message"), "Update available");
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
