// The control exports (events, updates, identity) as a table, each with the
// test of whether it returned its failure value, called through whichever
// pointers the test has: those a host linked against, or those it looked up
// in a library it loaded.
#ifndef TESTS_SUPPORT_CONTROL_CALLS_H_
#define TESTS_SUPPORT_CONTROL_CALLS_H_

#include <gtest/gtest.h>

#include <string>

#include "hestalclient.h"
#include "support/host_event.h"
#include "support/log_capture.h"

namespace test_agent {

struct ControlExports {
  decltype(&RegisterForEvents) registerForEvents;
  decltype(&DispatchEvent) dispatchEvent;
  decltype(&CheckForUpdates) checkForUpdates;
  decltype(&VUQConnect) connect;
  decltype(&VUQDisconnect) disconnect;
  decltype(&VUQFetchAccessToken) fetchAccessToken;
  decltype(&VUQFetchAccounts) fetchAccounts;
  decltype(&VUQSetProxyCredentials) setProxyCredentials;
};

struct ControlCall {
  const char* name;
  bool (*failed)(const ControlExports& e);
};

inline void IgnoreControlEvent(void*, EventData*) {}
inline int controlHandlerTarget;

inline const ControlCall kControlCalls[] = {
    {"RegisterForEvents",
     [](const ControlExports& e) {
       EventHandler handler = {&IgnoreControlEvent, &controlHandlerTarget};
       StatusData status = {};
       e.registerForEvents("svc", &handler, &status);
       return status.error == 1;
     }},
    {"DispatchEvent",
     [](const ControlExports& e) {
       HostEvent host;
       StatusData status = {};
       e.dispatchEvent("svc", &host.event, &status);
       return status.error == 1 && status.message == nullptr;
     }},
    {"CheckForUpdates",
     [](const ControlExports& e) {
       UpdateExtensionsData result = {};
       e.checkForUpdates("svc", "https://example.invalid/updates", "etag", &result);
       return result.status == 1 && result.etag == nullptr && result.message == nullptr;
     }},
    {"VUQConnect", [](const ControlExports& e) { return e.connect("svc", true).error == 1; }},
    {"VUQDisconnect",
     [](const ControlExports& e) { return e.disconnect("svc", "ref").error == 1; }},
    {"VUQFetchAccessToken",
     [](const ControlExports& e) {
       return e.fetchAccessToken("svc", "ref", "client", "secret", "user", "service", "scope")
                  .error == 1;
     }},
    {"VUQFetchAccounts",
     [](const ControlExports& e) { return e.fetchAccounts("svc", "ref", "client").error == 1; }},
    {"VUQSetProxyCredentials",
     [](const ControlExports& e) {
       return e.setProxyCredentials("svc", "user", "password").error == 1;
     }},
};

// Once Terminate2 has run: each control export returns its failure value
// and logs that the service is gone for good.
inline void ExpectEachControlCallRefused(const ControlExports& exports) {
  for (const ControlCall& call : kControlCalls) {
    SCOPED_TRACE(call.name);
    bool failed = false;
    const std::string log = CaptureLog([&] { failed = call.failed(exports); });
    EXPECT_TRUE(failed);
    ExpectLogged(log,
                 "rzfoundation::base::RZIllegalState: Tried to aquire "
                 "CtrlService although terminate is in progress");
  }
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_CONTROL_CALLS_H_
