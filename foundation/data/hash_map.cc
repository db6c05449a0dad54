#include "foundation/data/hash_map.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "foundation/base/cached_cast.h"
#include "foundation/base/ref.h"
#include "foundation/base/rz_memory.h"
#include "foundation/data/checks.h"
#include "foundation/data/cloning.h"
#include "foundation/data/exact_type.h"
#include "foundation/data/hash_map_entry_iter.h"
#include "foundation/data/utf16_string.h"

namespace rzfoundation {
namespace impl {

namespace {

constexpr std::int64_t kMinBucketCount = 8;
// Keeps the bucket count, mask and threshold within their 32-bit fields.
constexpr std::int64_t kMaxBucketCount = std::int64_t{1} << 30;
constexpr double kLoadFactor = 0.75;
// Beyond this a capacity is a hint too large to bet memory on: the nodes
// past it are allocated one by one.
constexpr std::int32_t kMaxReservedNodes = 1024;

std::int64_t BucketCountFor(std::int32_t capacity) {
  // Truncation still leaves enough room: capacity 6 needs 8 buckets, whose threshold is 6, while 7
  // gives 9 and so 16 buckets. A negative capacity ends at the minimum.
  const auto needed = static_cast<std::int64_t>(capacity / kLoadFactor);
  std::int64_t count = kMinBucketCount;
  while (count < needed) count *= 2;
  return count;
}

std::int32_t ReservedNodesFor(std::int32_t capacity) {
  // A capacity of 5000 gets 8192 buckets but only 1024 reserved nodes.
  return std::clamp(capacity, 0, kMaxReservedNodes);
}

std::int32_t ThresholdOf(std::int64_t bucketCount) {
  return static_cast<std::int32_t>(static_cast<double>(bucketCount) * kLoadFactor);
}

// An immutable snapshot where the key can make one, so that the map's key
// cannot change under it.
IRZType* StoredKey(IRZType* key) {
  // Keys are mostly strings of the one immutable class.
  if (data::IsExactly<data::UTF16String>(key)) {
    return static_cast<const data::UTF16String*>(key)->Clone();
  }
  if (const auto* cloning = base::CachedCast<const data::IRZCloning>(key)) return cloning->Clone();
  return IRZType::Retain(key);
}

// StoredKey of a key whose count the caller hands over: the key itself
// where it would be its own snapshot.
IRZType* AdoptedKey(RZRef<IRZType>& key) {
  if (data::IsExactly<data::UTF16String>(key.Get())) return key.Detach();
  return StoredKey(key.Get());
}

}  // namespace

// The initialisers depend on the declaration order of the fields: GetBucketCount reads mask_, and
// block_ copies buckets_ while that is still the first array.
HashMap::HashMap(std::int32_t capacity)
    : count_(0),
      buckets_(AllocateBlock(BucketCountFor(capacity), ReservedNodesFor(capacity))),
      mask_(static_cast<std::uint32_t>(BucketCountFor(capacity) - 1)),
      threshold_(ThresholdOf(GetBucketCount())),
      block_(buckets_),
      reserved_(reinterpret_cast<Node*>(block_ + GetBucketCount())),
      spare_(reserved_),
      reservedEnd_(reserved_ + ReservedNodesFor(capacity)) {}

HashMap::~HashMap() {
  Clear();
  FreeBuckets();
  base::FreeMemory(block_);
}

std::uint32_t HashMap::Spread(std::uint32_t hash) {
  // Unsigned arithmetic wraps by design. With 8 buckets, hash 0 becomes 0xFF83EF00 and lands in
  // bucket 0, hash 1 becomes 0xFF83CEE7 and lands in bucket 7. Changing a constant here changes
  // the iteration order.
  hash += ~(hash << 9);
  hash ^= hash >> 14;
  hash *= 17;
  hash ^= hash >> 10;
  return hash;
}

IRZType* HashMap::Get(const IRZType* key) const {
  data::CheckNotNull(key);
  const Node* node = *LinkTo(key, Spread(key->Hash()));
  // A null result means either a missing key or a key stored with a null value.
  return node == nullptr ? nullptr : node->value;
}

bool HashMap::ContainsValue(const IRZType* value) const {
  return AnyNode([value](const Node& node) {
    return value == nullptr ? node.value == nullptr : value->Equals(node.value);
  });
}

bool HashMap::ValuesMatch(const data::IRZMap& other) const {
  // Looks for the first mismatch and stops there. Keys that only the other map has go unnoticed,
  // so the caller compares the counts.
  return !AnyNode([&other](const Node& node) {
    const IRZType* theirs = other.Get(node.key);
    return node.value == nullptr ? theirs != nullptr : !node.value->Equals(theirs);
  });
}

data::IRZMap::Iterator* HashMap::NewIterator() const {
  return IRZType::AutoRelease(new EntryIter(this));
}

void HashMap::PutIfAbsent(IRZType* key, IRZType* value) {
  data::CheckNotNull(key);
  const std::uint32_t spread = Spread(key->Hash());
  if (*LinkTo(key, spread) == nullptr) Insert(key, value, spread);
}

void HashMap::AdoptIfAbsent(IRZType* key, IRZType* value) {
  RZRef<IRZType> ownedKey(key);
  RZRef<IRZType> ownedValue(value);
  data::CheckNotNull(key);
  const std::uint32_t spread = Spread(key->Hash());
  if (*LinkTo(key, spread) != nullptr) return;
  RZRef<IRZType> storedKey(AdoptedKey(ownedKey));
  Link(storedKey, ownedValue, spread);
}

void HashMap::ReplaceValue(const IRZType* key, IRZType* value) {
  data::CheckNotNull(key);
  if (Node* node = *LinkTo(key, Spread(key->Hash()))) SetValue(node, value);
}

void HashMap::Put(IRZType* key, IRZType* value) {
  data::CheckNotNull(key);
  const std::uint32_t spread = Spread(key->Hash());
  if (Node* node = *LinkTo(key, spread)) {
    // The key stored first stays; the equal key passed in is not kept.
    SetValue(node, value);
  } else {
    Insert(key, value, spread);
  }
}

void HashMap::Remove(const IRZType* key) {
  data::CheckNotNull(key);
  // Holding the link rather than the node lets the head and the middle of a chain be unlinked the
  // same way.
  Node** link = LinkTo(key, Spread(key->Hash()));
  Node* node = *link;
  if (node == nullptr) return;
  *link = node->next;
  --count_;
  // A reserved node removed here is not handed out again until Clear resets spare_.
  Destroy(node);
}

void HashMap::Clear() {
  for (std::uint32_t bucket = 0; bucket <= mask_; ++bucket) {
    Node* node = buckets_[bucket];
    buckets_[bucket] = nullptr;
    while (node != nullptr) {
      // Read before Destroy, which may free the node.
      Node* next = node->next;
      Destroy(node);
      node = next;
    }
  }
  count_ = 0;
  // Correct only because no reserved node is in use any more. The bucket array keeps its grown
  // size.
  spare_ = reserved_;
}

HashMap::Node** HashMap::LinkTo(const IRZType* key, std::uint32_t spread) const {
  Node** link = &buckets_[spread & mask_];
  while (*link != nullptr && !key->Equals((*link)->key)) link = &(*link)->next;
  return link;
}

void HashMap::Insert(IRZType* key, IRZType* value, std::uint32_t spread) {
  RZRef<IRZType> storedKey(StoredKey(key));
  RZRef<IRZType> storedValue(RetainRef(value));
  Link(storedKey, storedValue, spread);
}

void HashMap::Link(RZRef<IRZType>& storedKey, RZRef<IRZType>& value, std::uint32_t spread) {
  if (count_ >= threshold_) Rehash(std::int64_t{GetBucketCount()} * 2);
  Node*& head = buckets_[spread & mask_];
  Node* const next = head;
  head = new (spare_ != reservedEnd_ ? spare_++ : AllocateNode())
      Node{next, storedKey.Get(), value.Get()};
  storedKey.Detach();
  value.Detach();
  ++count_;
}

void HashMap::Rehash(std::int64_t bucketCount) {
  // Allocated before anything is touched, so a failure leaves the table as it was.
  Node** buckets = AllocateBuckets(bucketCount);
  const auto mask = static_cast<std::uint32_t>(bucketCount - 1);
  for (std::uint32_t bucket = 0; bucket <= mask_; ++bucket) {
    Node* node = buckets_[bucket];
    while (node != nullptr) {
      Node* next = node->next;
      // Nodes are relinked, not copied, and no spread is kept in them, so the key is hashed again.
      // Pushing at the head reverses nodes that stay together: a chain A, B becomes B, A.
      Node*& head = buckets[Spread(node->key->Hash()) & mask];
      node->next = head;
      head = node;
      node = next;
    }
  }
  FreeBuckets();
  buckets_ = buckets;
  mask_ = mask;
  threshold_ = ThresholdOf(bucketCount);
}

HashMap::Node** HashMap::AllocateBuckets(std::int64_t count) { return AllocateBlock(count, 0); }

HashMap::Node** HashMap::AllocateBlock(std::int64_t bucketCount, std::int32_t reservedNodes) {
  if (bucketCount > kMaxBucketCount) throw std::bad_alloc();
  const std::size_t bucketBytes = static_cast<std::size_t>(bucketCount) * sizeof(Node*);
  void* block =
      base::NewMemory(bucketBytes + static_cast<std::size_t>(reservedNodes) * sizeof(Node));
  std::memset(block, 0, bucketBytes);
  return static_cast<Node**>(block);
}

void* HashMap::AllocateNode() { return base::NewMemory(sizeof(Node)); }

void HashMap::FreeBuckets() {
  if (buckets_ != block_) base::FreeMemory(buckets_);
}

void HashMap::SetValue(Node* node, IRZType* value) {
  IRZType* old = node->value;
  node->value = IRZType::Retain(value);
  IRZType::Release(old);
}

void HashMap::Destroy(Node* node) {
  IRZType::Release(node->value);
  IRZType::Release(node->key);
  if (!IsReserved(node)) base::FreeMemory(node);
}

bool HashMap::IsReserved(const Node* node) const {
  // std::less orders pointers into unrelated blocks, which the built-in operator does not
  // guarantee.
  return !std::less<const Node*>()(node, reserved_) && std::less<const Node*>()(node, reservedEnd_);
}

}  // namespace impl
}  // namespace rzfoundation
