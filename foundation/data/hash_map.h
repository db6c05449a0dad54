// HashMap: the separate-chaining table inside Map and MutableMap. The bucket
// count is a power of two, at least 8, so a bucket index is a mask of the
// spread key hash; the table doubles when an insertion finds it three
// quarters full and never shrinks. Entries come out in bucket order, each
// chain from its most recently linked node. Serialized maps are written in
// that order, so it must not change. The nodes of the first entries of a
// table made with room for them come from one block with its first bucket
// array.
#ifndef FOUNDATION_DATA_HASH_MAP_H_
#define FOUNDATION_DATA_HASH_MAP_H_

#include <cstdint>

#include "foundation/base/ref.h"
#include "foundation/data/map.h"

namespace rzfoundation {
namespace impl {

class HashMap {
 public:
  class EntryIter;

  // Room for capacity entries before the first growth. Nodes and bucket
  // arrays come from the foundation's heap (rz_memory.h); its failure is
  // std::bad_alloc here.
  explicit HashMap(std::int32_t capacity);
  ~HashMap();

  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  // Mixes the bits of a key hash so that weak hashes (a sampled string, a
  // collection's count) still spread over the low bits the mask keeps.
  static std::uint32_t Spread(std::uint32_t hash);

  std::int32_t GetCount() const { return count_; }
  std::int32_t GetBucketCount() const { return static_cast<std::int32_t>(mask_) + 1; }

  // A null key raises RZNullPtr in every operation that takes one.
  IRZType* Get(const IRZType* key) const;
  // A null probe finds a null value.
  bool ContainsValue(const IRZType* value) const;
  // Whether each value here equals what other holds under the same key; a
  // null value here matches a null or missing one there.
  bool ValuesMatch(const data::IRZMap& other) const;
  // Autoreleased.
  data::IRZMap::Iterator* NewIterator() const;

  void PutIfAbsent(IRZType* key, IRZType* value);
  // PutIfAbsent with the caller's counts of key and value, neither null,
  // taken over: kept, or released.
  void AdoptIfAbsent(IRZType* key, IRZType* value);
  void ReplaceValue(const IRZType* key, IRZType* value);
  void Put(IRZType* key, IRZType* value);
  void Remove(const IRZType* key);
  void Clear();

 private:
  struct Node {
    Node* next;
    IRZType* key;
    IRZType* value;
  };

 public:
  // Walks the nodes in iteration order until predicate returns true; a walk
  // without the iterator object, for hot paths that see every entry.
  template <class Predicate>
  bool AnyNode(Predicate predicate) const {
    for (std::uint32_t bucket = 0; bucket <= mask_; ++bucket) {
      for (const Node* node = buckets_[bucket]; node != nullptr; node = node->next) {
        if (predicate(*node)) return true;
      }
    }
    return false;
  }

 private:
  // The link that points at the node of a key equal to key, or the null link
  // that ends its chain.
  Node** LinkTo(const IRZType* key, std::uint32_t spread) const;
  void Insert(IRZType* key, IRZType* value, std::uint32_t spread);
  // Links a new node that takes over the counts of the stored key and the
  // value; on failure both are released.
  void Link(RZRef<IRZType>& storedKey, RZRef<IRZType>& value, std::uint32_t spread);
  void Rehash(std::int64_t bucketCount);
  // Zero-filled, so every chain starts empty.
  static Node** AllocateBuckets(std::int64_t count);
  // Zero-filled buckets followed by room for reservedNodes nodes.
  static Node** AllocateBlock(std::int64_t bucketCount, std::int32_t reservedNodes);
  // Room for one node beyond the reserved ones.
  static void* AllocateNode();
  void FreeBuckets();
  // The new value is retained before the old one is released, so storing the
  // value already there keeps it alive.
  static void SetValue(Node* node, IRZType* value);
  void Destroy(Node* node);
  bool IsReserved(const Node* node) const;

  std::int32_t count_;
  Node** buckets_;
  std::uint32_t mask_;
  std::int32_t threshold_;
  // The block of the first bucket array and the reserved nodes behind it.
  // Reserved nodes are handed out in address order and taken back all at
  // once by Clear.
  Node** const block_;
  Node* const reserved_;
  Node* spare_;
  Node* const reservedEnd_;
};

}  // namespace impl
}  // namespace rzfoundation

#endif  // FOUNDATION_DATA_HASH_MAP_H_
