// IRZRunnable: the work a library thread runs.
#ifndef FOUNDATION_THREAD_RUNNABLE_H_
#define FOUNDATION_THREAD_RUNNABLE_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace thread {

class IRZRunnable : public IRZType {
 public:
  virtual void Run() = 0;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_RUNNABLE_H_
