#include "library/event_backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace kwex {
namespace hestal {
namespace library {
namespace {

using Failure = EventBackoff::Failure;

TEST(EventBackoffTest, StartsWithoutReconnectionAndTheFullLaunchTimeout) {
  const EventBackoff backoff;
  EXPECT_FALSE(backoff.Reconnect());
  EXPECT_DOUBLE_EQ(backoff.LaunchTimeout(), 120.0);
  EXPECT_DOUBLE_EQ(backoff.Wait(), 0.1);
}

// The library's times are what a timing holds unless a test sets others.
TEST(EventBackoffTest, ATimingHoldsTheLibrarysTimesUnlessSetOtherwise) {
  const EventBackoffTiming timing;
  EXPECT_DOUBLE_EQ(timing.firstWait, 0.1);
  EXPECT_DOUBLE_EQ(timing.libraryFailureStep, 10.0);
  EXPECT_DOUBLE_EQ(timing.otherFailureStep, 5.0);
  EXPECT_DOUBLE_EQ(timing.reconnectLaunchTimeout, 3.0);
  EXPECT_DOUBLE_EQ(kLaunchTimeout, 120.0);
  EXPECT_DOUBLE_EQ(kReconnectLaunchTimeout, 3.0);
}

TEST(EventBackoffTest, TheGivenTimingSetsTheWaitsAndTheReconnectionsLaunchTimeout) {
  EventBackoffTiming timing;
  timing.firstWait = 0.5;
  timing.libraryFailureStep = 2.0;
  timing.otherFailureStep = 1.0;
  timing.reconnectLaunchTimeout = 7.0;
  EventBackoff backoff(timing);
  EXPECT_DOUBLE_EQ(backoff.Wait(), 0.5);
  EXPECT_DOUBLE_EQ(backoff.LaunchTimeout(), kLaunchTimeout);
  backoff.Fail(Failure::kLibrary);
  EXPECT_DOUBLE_EQ(backoff.Wait(), 0.5 + 2.0 * 2);
  EXPECT_DOUBLE_EQ(backoff.LaunchTimeout(), 7.0);
  backoff.Fail(Failure::kOther);
  EXPECT_DOUBLE_EQ(backoff.Wait(), 0.5 + 2.0 * 2 + 1.0 * 3);
  backoff.Reset();
  EXPECT_FALSE(backoff.Reconnect());
  EXPECT_DOUBLE_EQ(backoff.Wait(), 0.5);
  EXPECT_DOUBLE_EQ(backoff.LaunchTimeout(), kLaunchTimeout);
}

TEST(EventBackoffTest, FailuresInARowGrowTheWait) {
  struct Case {
    Failure failure;
    std::vector<double> waits;
  };
  // Failure number k adds a step times k + 1, the step being 10 for kLibrary and 5 for kOther: 0.1
  // + 20 = 20.1, then 20.1 + 30 = 50.1.
  const Case cases[] = {
      {Failure::kLibrary, {20.1, 50.1, 90.1, 140.1, 200.1}},
      {Failure::kOther, {10.1, 25.1, 45.1, 70.1, 100.1}},
  };
  for (const Case& c : cases) {
    EventBackoff backoff;
    for (std::size_t k = 0; k < c.waits.size(); ++k) {
      backoff.Fail(c.failure);
      EXPECT_DOUBLE_EQ(backoff.Wait(), c.waits[k]) << "after " << k + 1 << " failures";
      EXPECT_TRUE(backoff.Reconnect());
      EXPECT_DOUBLE_EQ(backoff.LaunchTimeout(), 3.0);
    }
  }
}

TEST(EventBackoffTest, MixedFailuresAddTheirOwnSteps) {
  EventBackoff backoff;
  backoff.Fail(Failure::kLibrary);
  backoff.Fail(Failure::kOther);
  // The second failure has factor 3 although it is the first of its kind: the count is shared, the
  // step belongs to each failure.
  EXPECT_DOUBLE_EQ(backoff.Wait(), 0.1 + 10 * 2 + 5 * 3);
}

TEST(EventBackoffTest, ASuccessfulReconnectionStartsOver) {
  // A poll that keeps failing after each successful reconnection waits the
  // same time before every attempt.
  for (Failure failure : {Failure::kLibrary, Failure::kOther}) {
    EventBackoff backoff;
    backoff.Fail(failure);
    const double firstWait = backoff.Wait();
    backoff.Reset();
    EXPECT_FALSE(backoff.Reconnect());
    EXPECT_DOUBLE_EQ(backoff.LaunchTimeout(), 120.0);
    EXPECT_DOUBLE_EQ(backoff.Wait(), 0.1);
    backoff.Fail(failure);
    EXPECT_DOUBLE_EQ(backoff.Wait(), firstWait);
  }
}

}  // namespace
}  // namespace library
}  // namespace hestal
}  // namespace kwex
