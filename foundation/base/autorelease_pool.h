// Autorelease pools: per-thread scopes that give back the counts moved into
// them when they close.
#ifndef FOUNDATION_BASE_AUTORELEASE_POOL_H_
#define FOUNDATION_BASE_AUTORELEASE_POOL_H_

namespace rzfoundation {
namespace base {

class IRZAutoReleasePool {
 public:
  // Opens a pool scope on the calling thread, reopening the thread's idle
  // bottom pool where there is one.
  static IRZAutoReleasePool* New();

  virtual ~IRZAutoReleasePool() noexcept(false);
  // Closes the scope and releases the pool's objects.
  virtual void Release() = 0;
};

// Opens a pool for the lifetime of the scope, also when an exception passes.
class AutoReleaseScope {
 public:
  AutoReleaseScope() : pool_(IRZAutoReleasePool::New()) {}
  ~AutoReleaseScope() { pool_->Release(); }

  AutoReleaseScope(const AutoReleaseScope&) = delete;
  AutoReleaseScope& operator=(const AutoReleaseScope&) = delete;

 private:
  IRZAutoReleasePool* pool_;
};

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_AUTORELEASE_POOL_H_
