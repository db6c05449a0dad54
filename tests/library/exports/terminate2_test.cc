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

TEST(Terminate2Test, LaterControlCallsFailWithTheIllegalState) {
  Terminate2();
  test_agent::HostEvent host;
  StatusData status = {};
  const std::string log =
      test_agent::CaptureLog([&] { DispatchEvent("svc", &host.event, &status); });
  EXPECT_EQ(status.error, 1);
  EXPECT_EQ(status.message, nullptr);
  EXPECT_NE(log.find(" : ERROR rzfoundation::base::RZIllegalState: Tried to aquire CtrlService "
                     "although terminate is in progress"),
            std::string::npos)
      << log;
}

}  // namespace
