/*
 * Walks the chains of a HashMap in place, with node_ already on the entry that the next call to
 * Next returns. The table must outlive the iterator and neither gain nor lose entries during the
 * walk.
 */
#include "foundation/data/hash_map_entry_iter.h"

#include "foundation/base/raise.h"

namespace rzfoundation {
namespace impl {

HashMap::EntryIter::EntryIter(const HashMap* map) : map_(map) { EnterBucketFrom(0); }

bool HashMap::EntryIter::HasNext() const { return node_ != nullptr; }

data::RZMapEntry HashMap::EntryIter::Next() {
  if (node_ == nullptr) base::RaiseIllegalState("Iterator at end");
  const data::RZMapEntry entry{node_->key, node_->value};
  node_ = node_->next;
  // Only an exhausted chain moves the walk to a later bucket.
  if (node_ == nullptr) EnterBucketFrom(bucket_ + 1);
  return entry;
}

void HashMap::EntryIter::EnterBucketFrom(std::int32_t bucket) {
  const std::int32_t bucketCount = map_->GetBucketCount();
  for (bucket_ = bucket; bucket_ < bucketCount; ++bucket_) {
    node_ = map_->buckets_[bucket_];
    if (node_ != nullptr) return;
  }
  node_ = nullptr;
}

}  // namespace impl
}  // namespace rzfoundation
