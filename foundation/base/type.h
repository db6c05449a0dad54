// IRZType: the reference-counted root of every object of the library.
#ifndef FOUNDATION_BASE_TYPE_H_
#define FOUNDATION_BASE_TYPE_H_

#include <atomic>
#include <cstdint>

#include "foundation/base/rz_memory.h"
#include "platform/unichar.h"

namespace rzfoundation {

// One UTF-16 code unit.
using UniChar = PlatformUniChar;

namespace data {
class IRZStringAppender;
}  // namespace data

class IRZType : public base::RZMemory {
 public:
  // Each accepts null. Retain and AutoRelease return their argument, typed as
  // given, so they can be used inline. Immortal objects are left untouched.
  template <class T>
  static T* Retain(T* object) {
    RetainObject(object);
    return object;
  }
  static void Release(IRZType* object);
  // Moves the caller's count into the calling thread's innermost pool.
  template <class T>
  static T* AutoRelease(T* object) {
    AutoReleaseObject(object);
    return object;
  }

  // True exactly when other is this very object.
  virtual bool Equals(const IRZType* other) const;
  // The low half of the address XOR the high half.
  virtual std::uint32_t Hash() const;
  // Appends "<" class-name " " address ">".
  virtual void Describe(data::IRZStringAppender& appender) const;

  // The count word as it stands; for diagnostics and tests.
  std::int32_t RetainCount() const { return count_.load(std::memory_order_relaxed); }
  bool IsImmortal() const { return RetainCount() < 0; }

 protected:
  // Leaves the count alone: the allocation operator has stored it already.
  IRZType() noexcept {}
  ~IRZType() noexcept(false) override;

  IRZType(const IRZType&) = delete;
  IRZType& operator=(const IRZType&) = delete;

 private:
  friend class base::RZMemory;

  static void RetainObject(IRZType* object);
  static void AutoReleaseObject(IRZType* object);

  std::atomic<std::int32_t> count_;
};

// Root of the interfaces whose objects are not counted. Its destructor may
// throw like that of IRZType, so that a class can derive from both.
class IRZBase {
 public:
  virtual ~IRZBase() noexcept(false);
};

}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_TYPE_H_
