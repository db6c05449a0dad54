#include "foundation/base/autorelease_pool.h"

#include <cstdint>

#include "foundation/base/fatal_error.h"
#include "foundation/base/rz_memory.h"
#include "foundation/base/tls.h"
#include "foundation/base/type.h"
#include "foundation/util/log.h"

namespace rzfoundation {
namespace base {

namespace {

using thread::TLS;

// Pools and their blocks are the foundation's small blocks: they come from
// the thread's heap cache (rz_memory.h).
struct FoundationHeap {
  static void* operator new(std::size_t size) { return NewMemory(size); }
  static void operator delete(void* block) noexcept { FreeMemory(block); }
};

// A block is 1024 bytes: the link to the older block takes the first word.
constexpr int kBlockSlots = 127;

struct Block : FoundationHeap {
  Block* previous;
  IRZType* slots[kBlockSlots];
};
static_assert(sizeof(Block) == 1024, "a pool block is 1024 bytes");

class AutoReleasePool final : public IRZAutoReleasePool, public TLS::Base, public FoundationHeap {
 public:
  AutoReleasePool(TLS::Slots* owner, AutoReleasePool* parent)
      : nodeCount_(0), inUse_(true), head_(&first_), parent_(parent), owner_(owner) {
    first_.previous = nullptr;
  }

  ~AutoReleasePool() override {
    Drain();
    owner_->currentPool = parent_;
  }

  static AutoReleasePool* Of(TLS::Base* base) { return static_cast<AutoReleasePool*>(base); }

  void Release() override {
    if (parent_ != nullptr) {
      delete this;
    } else {
      // The bottom pool stays installed, idle, to be reopened by New().
      Drain();
      inUse_ = false;
    }
  }

  void OnThreadExit() override { delete this; }

  bool IsIdle() const { return !inUse_; }
  void Reopen() { inUse_ = true; }

  void Add(IRZType* object) {
    if (head_ == nullptr) {
      // Draining: whatever arrives now is given back at once.
      IRZType::Release(object);
      return;
    }
    if (nodeCount_ == kBlockSlots) {
      auto* block = new Block;
      block->previous = head_;
      head_ = block;
      nodeCount_ = 0;
    }
    head_->slots[nodeCount_++] = object;
  }

 private:
  // Newest block first, inside each block oldest object first.
  void Drain() {
    Block* block = head_;
    int count = nodeCount_;
    head_ = nullptr;
    // Pools opened inside this one and never released go first.
    while (owner_->currentPool != nullptr && owner_->currentPool != this) {
      delete Of(owner_->currentPool);
    }
    for (;;) {
      for (int i = 0; i < count; ++i) IRZType::Release(block->slots[i]);
      Block* previous = block->previous;
      if (previous == nullptr) break;
      delete block;
      block = previous;
      count = kBlockSlots;
    }
    nodeCount_ = 0;
    head_ = &first_;
    first_.previous = nullptr;
  }

  std::int16_t nodeCount_;
  bool inUse_;
  Block* head_;
  AutoReleasePool* parent_;
  // The record of the thread the pool belongs to.
  TLS::Slots* owner_;
  Block first_;
};

}  // namespace

IRZAutoReleasePool::~IRZAutoReleasePool() noexcept(false) = default;

IRZAutoReleasePool* IRZAutoReleasePool::New() {
  TLS::Slots* slots = TLS::Get();
  AutoReleasePool* current = AutoReleasePool::Of(slots->currentPool);
  if (current != nullptr && current->IsIdle()) {
    current->Reopen();
    return current;
  }
  auto* pool = new AutoReleasePool(slots, current);
  slots->currentPool = pool;
  return pool;
}

}  // namespace base

void IRZType::AutoReleaseObject(IRZType* object) {
  if (object == nullptr || object->IsImmortal()) return;
  try {
    thread::TLS::Slots* slots = thread::TLS::Get();
    if (slots->currentPool != nullptr) {
      base::AutoReleasePool::Of(slots->currentPool)->Add(object);
    } else {
      util::LogError(
          "*** IRZAutoReleasePool: Object %p of class %& autoreleased with no pool in place - "
          "just leaking",
          object, object);
    }
  } catch (...) {
    base::FatalErrorFromCurrentException("rzfoundation::IRZType::AutoRelease");
  }
}

}  // namespace rzfoundation
