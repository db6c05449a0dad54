// RZRef: a scoped owning reference. It holds one count of its object and
// gives it back when it goes out of scope, unless the count is detached.
#ifndef FOUNDATION_BASE_REF_H_
#define FOUNDATION_BASE_REF_H_

#include <utility>

#include "foundation/base/type.h"

namespace rzfoundation {

template <class T>
class RZRef {
 public:
  RZRef() noexcept : object_(nullptr) {}
  // Takes over a count the caller owns (the result of a Create function).
  explicit RZRef(T* owned) noexcept : object_(owned) {}
  RZRef(const RZRef& other) noexcept : object_(IRZType::Retain(other.object_)) {}
  RZRef(RZRef&& other) noexcept : object_(other.Detach()) {}
  ~RZRef() { IRZType::Release(object_); }

  RZRef& operator=(RZRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  // Replaces the object by one whose count the caller owns.
  void Reset(T* owned = nullptr) noexcept {
    T* old = object_;
    object_ = owned;
    IRZType::Release(old);
  }
  // Hands the count over to the caller.
  T* Detach() noexcept {
    T* object = object_;
    object_ = nullptr;
    return object;
  }
  // Hands the count to the current pool and returns the object.
  T* AutoRelease() { return IRZType::AutoRelease(Detach()); }

  T* Get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_;
};

// Retains a borrowed object into a new owning reference.
template <class T>
RZRef<T> RetainRef(T* borrowed) {
  return RZRef<T>(IRZType::Retain(borrowed));
}

}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_REF_H_
