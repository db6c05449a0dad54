/*
 * Checks that Terminate2 can be called again and that control calls made after it fail with an
 * error and a logged illegal state. A table pairs each export's name with a function that makes
 * the call and judges its result, and one loop runs them all, capturing the log of each
 * separately. The second test calls Terminate2 itself, so it does not depend on the first having
 * run.
 */
#include <gtest/gtest.h>

#include <string>

#include "hestalclient.h"
#include "support/host_event.h"
#include "support/log_capture.h"

namespace {

TEST(Terminate2Test, MayRunTwice) {
  Terminate2();
  Terminate2();
}

// Each control export after Terminate2, and whether it returned its failure
// value.
struct ControlCall {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  bool (*failed)();
};

void IgnoreEvent(void*, EventData*) {}
// Only its address is used, to give the handler a target that is not null.
int handlerTarget;

const ControlCall kControlCalls[] = {
    {"RegisterForEvents",
     [] {
       EventHandler handler = {&IgnoreEvent, &handlerTarget};
       // Starts zeroed, so an error of 1 can only come from the call.
       StatusData status = {};
       RegisterForEvents("svc", &handler, &status);
       return status.error == 1;
     }},
    {"DispatchEvent",
     [] {
       test_agent::HostEvent host;
       StatusData status = {};
       DispatchEvent("svc", &host.event, &status);
       return status.error == 1 && status.message == nullptr;
     }},
    {"CheckForUpdates",
     [] {
       UpdateExtensionsData result = {};
       CheckForUpdates("svc", "https://example.invalid/updates", "etag", &result);
       // The etag passed in must not come back in the failed result.
       return result.status == 1 && result.etag == nullptr && result.message == nullptr;
     }},
    {"VUQConnect", [] { return VUQConnect("svc", true).error == 1; }},
    {"VUQDisconnect", [] { return VUQDisconnect("svc", "ref").error == 1; }},
    {"VUQFetchAccessToken",
     [] {
       return VUQFetchAccessToken("svc", "ref", "client", "secret", "user", "service", "scope")
                  .error == 1;
     }},
    {"VUQFetchAccounts", [] { return VUQFetchAccounts("svc", "ref", "client").error == 1; }},
    {"VUQSetProxyCredentials",
     [] { return VUQSetProxyCredentials("svc", "user", "password").error == 1; }},
};

TEST(Terminate2Test, LaterControlCallsFailWithTheIllegalState) {
  Terminate2();
  for (const ControlCall& call : kControlCalls) {
    SCOPED_TRACE(call.name);
    bool failed = false;
    // CaptureLog returns the log, so the call's verdict comes out through failed.
    const std::string log = test_agent::CaptureLog([&] { failed = call.failed(); });
    EXPECT_TRUE(failed);
    test_agent::ExpectLogged(log,
                             "rzfoundation::base::RZIllegalState: Tried to aquire "
                             "CtrlService although terminate is in progress");
  }
}

}  // namespace
