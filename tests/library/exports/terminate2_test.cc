#include <gtest/gtest.h>

#include "hestalclient.h"
#include "support/control_calls.h"

namespace {

TEST(Terminate2Test, MayRunTwice) {
  Terminate2();
  Terminate2();
}

TEST(Terminate2Test, LaterControlCallsFailWithTheIllegalState) {
  Terminate2();
  test_agent::ExpectEachControlCallRefused({&RegisterForEvents, &DispatchEvent, &CheckForUpdates,
                                            &VUQConnect, &VUQDisconnect, &VUQFetchAccessToken,
                                            &VUQFetchAccounts, &VUQSetProxyCredentials});
}

}  // namespace
