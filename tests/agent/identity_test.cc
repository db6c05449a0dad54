// The identity calls and "qor_start_jvm".
#include <gtest/gtest.h>

#include <string>

#include "agent/identity_handler.h"
#include "agent_client.h"
#include "agent_fixture.h"

namespace kwex {
namespace hestal {
namespace agent {
namespace {

// Runs the identity calls over the control pipe against an agent started anew for each test.
// Connecting yields a reference as the answer's "message", and the calls for tokens, accounts and
// disconnecting pass it back to say which connection they mean. The agent holds the state between
// calls: the references it gave out, the accounts that tokens were fetched for, and the proxy
// credentials. Since that state starts afresh with each agent, tests can expect exact references,
// counted from "vuq-1".
class IdentityTest : public AgentTest {
 protected:
  // The agent has to be started first, since the client connects to its pipe on construction.
  void SetUp() override {
    StartAgent();
    client_.reset(new AgentClient(ControlPipe()));
  }

  // The reference of a new connection.
  std::string Connect() {
    data::IRZMap* results =
        client_->Call("kwex.vuqconnect", MapOf({{"qor.serviceId", Text("host")},
                                                {"sessionid", Text("4242.1700000000")},
                                                {"productcycleinfo", Number(1)}}));
    // An EXPECT, since gtest's ASSERT macros return without a value and don't compile in a
    // function that returns a string.
    EXPECT_EQ(StatusOf(results), 0);
    return StringOf(results, "message");
  }

  // Leaves the status unchecked, as do the two helpers below, because the tests also call them
  // with references that must be refused.
  data::IRZMap* FetchToken(const std::string& reference, const char* user, const char* service) {
    return client_->Call("kwex.vuqfetchaccesstoken", MapOf({{"qor.serviceId", Text("host")},
                                                            {"vuqref", Text(reference.c_str())},
                                                            {"clientid", Text("client")},
                                                            {"clientsecret", Text("secret")},
                                                            {"useraccountguid", Text(user)},
                                                            {"serviceaccountguid", Text(service)},
                                                            {"vuqscope", Text("scope")}}));
  }

  data::IRZMap* Accounts(const std::string& reference) {
    return client_->Call("kwex.vuqfetchaccounts", MapOf({{"vuqref", Text(reference.c_str())},
                                                         {"clientid", Text("client")}}));
  }

  data::IRZMap* Disconnect(const std::string& reference) {
    return client_->Call("kwex.vuqdisconnect", MapOf({{"vuqref", Text(reference.c_str())}}));
  }

  // A member of the derived class, so it is destroyed before the members of the base fixture.
  std::unique_ptr<AgentClient> client_;
};

TEST_F(IdentityTest, ConnectionsHaveReferencesOfTheirOwn) {
  EXPECT_EQ(Connect(), "vuq-1");
  EXPECT_EQ(Connect(), "vuq-2");
}

TEST_F(IdentityTest, TokensAreNewEachTimeAndRememberTheirAccounts) {
  const std::string reference = Connect();
  // Never gets a token, to show below that accounts are kept per reference.
  const std::string other = Connect();
  data::IRZMap* first = FetchToken(reference, "user-1", "service-1");
  data::IRZMap* second = FetchToken(reference, "user-1", "");
  data::IRZMap* third = FetchToken(reference, "user-1", "service-2");
  for (data::IRZMap* results : {first, second, third}) {
    EXPECT_EQ(StatusOf(results), 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix "at-".
    EXPECT_EQ(StringOf(results, "message").rfind("at-", 0), 0u) << StringOf(results, "message");
  }
  EXPECT_NE(StringOf(first, "message"), StringOf(second, "message"));
  EXPECT_NE(StringOf(second, "message"), StringOf(third, "message"));

  data::IRZMap* accounts = Accounts(reference);
  EXPECT_EQ(StatusOf(accounts), 0);
  // Three tokens for "user-1" list it once, and the empty service account of the second adds no
  // entry. The order is that of first use.
  EXPECT_EQ(StringOf(accounts, "message"), "user-1,service-1,service-2");
  EXPECT_EQ(StringOf(Accounts(other), "message"), "");
}

TEST_F(IdentityTest, DisconnectedAndUnknownReferencesGetANonZeroStatus) {
  const std::string reference = Connect();
  data::IRZMap* disconnected = Disconnect(reference);
  EXPECT_EQ(StatusOf(disconnected), 0);
  EXPECT_EQ(StringOf(disconnected, "message"), "Disconnected");
  // A reference that was disconnected is treated just like one that was never given out, and like
  // an empty one.
  for (const std::string& unknown : {reference, std::string("vuq-99"), std::string("")}) {
    SCOPED_TRACE(unknown);
    for (data::IRZMap* results :
         {Disconnect(unknown), FetchToken(unknown, "user", "service"), Accounts(unknown)}) {
      // An unknown reference is an ordinary answer with a status of its own, unlike a missing
      // parameter, which is an error answer.
      EXPECT_EQ(StatusOf(results), IdentityHandler::kUnknownReference);
      EXPECT_EQ(StringOf(results, "message"), "Unknown reference");
    }
  }
}

TEST_F(IdentityTest, ProxyCredentialsAreSetAndReplaced) {
  // The same map is sent twice, so "replaced" depends on credentials having been set before, not
  // on their being different.
  data::IRZMutableMap* credentials =
      MapOf({{"proxyusername", Text("proxy-user")}, {"proxypassword", Text("proxy-pass")}});
  data::IRZMap* set = client_->Call("kwex.vuqsetproxycredentials", credentials);
  EXPECT_EQ(StatusOf(set), 0);
  EXPECT_EQ(StringOf(set, "message"), "Proxy credentials set");
  EXPECT_EQ(StringOf(client_->Call("kwex.vuqsetproxycredentials", credentials), "message"),
            "Proxy credentials replaced");
}

TEST_F(IdentityTest, StartJvmOnlySucceeds) {
  data::IRZMap* results = client_->Call("qor_start_jvm", MapOf({}));
  EXPECT_EQ(StatusOf(results), 0);
  EXPECT_EQ(results->GetCount(), 1);
}

TEST_F(IdentityTest, RefusesCallsWithoutTheirParameters) {
  struct {
    const char* call;
    data::IRZMutableMap* params;
    const char* text;
  } cases[] = {
      {"kwex.vuqconnect", MapOf({{"sessionid", Text("s")}}),
       "Missing parameter \"productcycleinfo\""},
      {"kwex.vuqconnect", MapOf({{"sessionid", Text("s")}, {"productcycleinfo", Text("1")}}),
       "Parameter \"productcycleinfo\" is not a number"},
      {"kwex.vuqdisconnect", MapOf({}), "Missing parameter \"vuqref\""},
      {"kwex.vuqfetchaccesstoken",
       MapOf({{"vuqref", Text("vuq-1")}, {"clientid", Text("c")}, {"clientsecret", Text("s")}}),
       "Missing parameter \"useraccountguid\""},
      {"kwex.vuqfetchaccounts", MapOf({{"vuqref", Text("vuq-1")}}),
       "Missing parameter \"clientid\""},
      {"kwex.vuqsetproxycredentials", MapOf({{"proxyusername", Text("u")}}),
       "Missing parameter \"proxypassword\""},
  };
  // No test case here has connected, so "vuq-1" is unknown to this agent. The errors still name
  // the missing parameter, which shows that parameters are checked before the reference is looked
  // up. Where several are missing, as for the access token, only the first is named.
  for (const auto& test : cases) {
    const RemoteError error = client_->CallFailing(test.call, test.params);
    EXPECT_EQ(error.reason, "kBadRequest") << test.call;
    EXPECT_EQ(error.text, test.text);
  }
}

}  // namespace
}  // namespace agent
}  // namespace hestal
}  // namespace kwex
