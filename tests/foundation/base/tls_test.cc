#include "foundation/base/tls.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/base/type.h"
#include "tracked_object.h"

namespace rzfoundation {
namespace thread {
namespace {

// Stands in for a thread object: holds one count of a tracked object and
// gives it back when its thread ends.
class ThreadStandIn : public TLS::Base {
 public:
  explicit ThreadStandIn(IRZType* held) : held_(held) {}
  void OnThreadExit() override {
    IRZType::Release(held_);
    delete this;
  }

 private:
  IRZType* held_;
};

TEST(TLSTest, TheProgramsFirstThreadIsTheLoadingThread) {
  EXPECT_TRUE(TLS::IsLoadingThread(TLS::Get()));
  EXPECT_EQ(TLS::Get(), TLS::Get());
  bool otherIsLoading = true;
  TLS::Slots* other = nullptr;
  std::thread([&] {
    other = TLS::Get();
    otherIsLoading = TLS::IsLoadingThread(other);
  }).join();
  EXPECT_FALSE(otherIsLoading);
  EXPECT_NE(other, TLS::Get());
}

TEST(TLSTest, ThreadEndTellsTheThreadObject) {
  std::vector<int> destroyed;
  std::thread([&] {
    TLS::Get()->currentThread = new ThreadStandIn(new testing::TrackedObject(1, &destroyed));
  }).join();
  EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST(TLSTest, EndingAThreadEarlyLeavesNothingForTheSystemNotification) {
  std::vector<int> destroyed;
  std::thread([&] {
    TLS::Get()->currentThread = new ThreadStandIn(new testing::TrackedObject(1, &destroyed));
    TLS::EndThread();
    EXPECT_EQ(destroyed, std::vector<int>{1});
    // A fresh record afterwards, as on a thread that never used the library.
    EXPECT_EQ(TLS::Get()->currentThread, nullptr);
  }).join();
  EXPECT_EQ(destroyed, std::vector<int>{1});
}

TEST(TLSTest, EndThreadLeavesTheLoadingThreadAlone) {
  TLS::Slots* before = TLS::Get();
  TLS::EndThread();
  EXPECT_EQ(TLS::Get(), before);
}

}  // namespace
}  // namespace thread
}  // namespace rzfoundation
