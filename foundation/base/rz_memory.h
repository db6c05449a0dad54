// RZMemory: the root of every counted class and the only way counted objects
// are allocated. The allocation operators, not the constructors, store the
// reference count, so the same class can live on the heap (count 1) or in
// static storage (immortal).
//
// Construct counted objects with `new T` or `new T(args...)`. Never write
// `new T()` for a class whose default constructor is implicit: value
// initialisation would zero the object, count included.
#ifndef FOUNDATION_BASE_RZ_MEMORY_H_
#define FOUNDATION_BASE_RZ_MEMORY_H_

#include <cstddef>
#include <cstdint>

namespace rzfoundation {
namespace base {

// Selects the static placement form: the object lives in caller-provided
// static storage and is immortal.
struct StaticStorage {};
inline constexpr StaticStorage kStaticStorage{};

class RZMemory {
 public:
  // May throw, so that Release can turn an exception out of a destructor
  // into a fatal error instead of the runtime's silent termination.
  virtual ~RZMemory() noexcept(false);

  // C heap, uninitialised; count 1. Raises RZOutOfMemory.
  static void* operator new(std::size_t size);
  // C heap, size + extra bytes zero-filled, for inline trailing storage; count 1.
  static void* operator new(std::size_t size, std::size_t extra);
  // Caller's storage; count 1.
  static void* operator new(std::size_t size, void* where) noexcept;
  // Caller's static storage; immortal count.
  static void* operator new(std::size_t size, StaticStorage, void* where) noexcept;

  static void operator delete(void* block) noexcept;
  // Called only when a constructor throws after the matching operator new.
  static void operator delete(void* block, std::size_t extra) noexcept;
  static void operator delete(void* block, void* where) noexcept;
  static void operator delete(void* block, StaticStorage, void* where) noexcept;

 private:
  static void* StoreCount(void* block, std::int32_t count);
};

// The count word that marks an immortal object.
inline constexpr std::int32_t kImmortalCount = static_cast<std::int32_t>(0x80000000u);

// Raw blocks that are not objects.
// Zero-filled; a null result raises RZOutOfMemory unless size is 0.
void* AllocateMemory(std::size_t size);
void FreeMemory(void* block);
// Uninitialised; null when the heap has no room. Freed with FreeMemory.
void* TryAllocateMemory(std::size_t size) noexcept;
// Uninitialised; std::bad_alloc when the heap has no room, as for the
// global operator new, whose place it takes for the foundation's own
// structures. Freed with FreeMemory.
void* NewMemory(std::size_t size);
// A non-null block resized to 0 is freed and null returned; failure raises
// RZOutOfMemory and leaves the block as it was.
void* ReallocateMemory(void* block, std::size_t size);

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_RZ_MEMORY_H_
