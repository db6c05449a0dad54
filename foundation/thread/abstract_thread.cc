/*
 * Shares a thread's name between threads under the thread object's own monitor, while the runnable
 * stays fixed from construction and the locals map is used without a lock.
 */
#include "foundation/thread/abstract_thread.h"

#include "foundation/base/raise.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string.h"
#include "foundation/thread/runnable.h"
#include "foundation/thread/synchronized.h"

namespace rzfoundation {
namespace thread {

AbstractThread::AbstractThread(const data::IRZString* name, IRZRunnable* runnable)
    : name_(name != nullptr ? name->Clone() : nullptr),
      runnable_(IRZType::Retain(runnable)),
      locals_(nullptr) {}

AbstractThread::~AbstractThread() {
  IRZType::Release(locals_);
  IRZType::Release(runnable_);
  IRZType::Release(name_);
}

data::IRZString* AbstractThread::GetName() const {
  RZSynchronized hold(this);
  if (name_ == nullptr) return nullptr;
  // Cloned while the monitor is held, so a SetName on another thread cannot give up the name
  // between the read and the clone.
  return IRZType::AutoRelease(name_->Clone());
}

void AbstractThread::SetName(const data::IRZString* name) {
  if (name == nullptr) base::RaiseNullPtr();
  RZSynchronized hold(this);
  if (name == name_) return;
  // Cloned before name_ is touched, so a Clone that throws leaves the old name in place.
  data::IRZString* copy = name->Clone();
  // Whoever read the old name may still be using it.
  IRZType::AutoRelease(name_);
  name_ = copy;
}

IRZRunnable* AbstractThread::GetRunnable() const { return runnable_; }

data::IRZMutableMap* AbstractThread::GetLocals() {
  if (locals_ == nullptr) locals_ = data::CreateMutableMap(0);
  return locals_;
}

}  // namespace thread
}  // namespace rzfoundation
