// A counted object that records when it is destroyed, for tests of counting
// and of the pools' drain order.
#ifndef TESTS_FOUNDATION_BASE_TRACKED_OBJECT_H_
#define TESTS_FOUNDATION_BASE_TRACKED_OBJECT_H_

#include <vector>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace testing {

class TrackedObject : public IRZType {
 public:
  TrackedObject(int id, std::vector<int>* destroyed) : id_(id), destroyed_(destroyed) {}
  ~TrackedObject() override { destroyed_->push_back(id_); }

  int Id() const { return id_; }

 private:
  int id_;
  std::vector<int>* destroyed_;
};

}  // namespace testing
}  // namespace rzfoundation

#endif  // TESTS_FOUNDATION_BASE_TRACKED_OBJECT_H_
