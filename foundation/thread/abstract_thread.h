// AbstractThread: the name, the runnable and the per-thread map that every
// thread object has; the operating-system side is the subclass's.
#ifndef FOUNDATION_THREAD_ABSTRACT_THREAD_H_
#define FOUNDATION_THREAD_ABSTRACT_THREAD_H_

#include "foundation/base/tls.h"
#include "foundation/thread/thread.h"

namespace rzfoundation {
namespace thread {

class AbstractThread : public IRZThread, public TLS::Base {
 public:
  // Inside the thread object's monitor.
  data::IRZString* GetName() const override;
  void SetName(const data::IRZString* name) override;

  IRZRunnable* GetRunnable() const override;
  // Made empty on first use.
  data::IRZMutableMap* GetLocals() override;

 protected:
  // Keeps name's Clone (null allowed) and a count of runnable (null for an
  // adopted thread).
  AbstractThread(const data::IRZString* name, IRZRunnable* runnable);
  ~AbstractThread() override;

  // Null until GetLocals is first called.
  data::IRZMutableMap* PeekLocals() const { return locals_; }

 private:
  data::IRZString* name_;
  IRZRunnable* runnable_;
  data::IRZMutableMap* locals_;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_ABSTRACT_THREAD_H_
