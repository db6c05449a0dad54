/*
 * Converts a sample tree into the object tree of the msgpack C library. MsgpackTree picks a helper
 * by the node's kind, and the list and map helpers call it again for each child, so the depth of
 * the tree is the depth of the recursion. Child arrays come from the zone, while strings point
 * into the sample tree, so both must outlive the result.
 */
#include "bench/foundation/msgpack_trees.h"

#include <new>

namespace rzfoundation {
namespace bench {

namespace {

template <class T>
T* ZoneArray(msgpack_zone* zone, std::size_t count) {
  // The memory is raw and no constructor runs, so the caller must fill each element. The zone
  // frees it as a whole.
  void* storage = msgpack_zone_malloc(zone, sizeof(T) * count);
  if (storage == nullptr) throw std::bad_alloc();
  return static_cast<T*>(storage);
}

msgpack_object Integer(std::int64_t number) {
  msgpack_object object{};
  // The library keeps the sign in the type: -5 goes into the signed member as a negative integer,
  // and 0 or 5 into the unsigned one.
  if (number < 0) {
    object.type = MSGPACK_OBJECT_NEGATIVE_INTEGER;
    object.via.i64 = number;
  } else {
    object.type = MSGPACK_OBJECT_POSITIVE_INTEGER;
    object.via.u64 = static_cast<std::uint64_t>(number);
  }
  return object;
}

msgpack_object String(const std::string& text) {
  msgpack_object object{};
  object.type = MSGPACK_OBJECT_STR;
  object.via.str.size = static_cast<std::uint32_t>(text.size());
  // Borrowed, not copied: changing or destroying the text leaves the object with a dangling
  // pointer.
  object.via.str.ptr = text.data();
  return object;
}

msgpack_object Array(const SampleTree& tree, msgpack_zone* zone) {
  msgpack_object object{};
  object.type = MSGPACK_OBJECT_ARRAY;
  object.via.array.size = static_cast<std::uint32_t>(tree.items.size());
  object.via.array.ptr = ZoneArray<msgpack_object>(zone, tree.items.size());
  for (std::size_t i = 0; i < tree.items.size(); ++i) {
    object.via.array.ptr[i] = MsgpackTree(tree.items[i], zone);
  }
  return object;
}

msgpack_object Map(const SampleTree& tree, msgpack_zone* zone) {
  // Keys and values alternate in the items: 6 items make 3 pairs, the last from items 4 and 5. The
  // number of items must therefore be even.
  const std::size_t count = tree.items.size() / 2;
  msgpack_object object{};
  object.type = MSGPACK_OBJECT_MAP;
  object.via.map.size = static_cast<std::uint32_t>(count);
  object.via.map.ptr = ZoneArray<msgpack_object_kv>(zone, count);
  for (std::size_t i = 0; i < count; ++i) {
    object.via.map.ptr[i].key = MsgpackTree(tree.items[2 * i], zone);
    object.via.map.ptr[i].val = MsgpackTree(tree.items[2 * i + 1], zone);
  }
  return object;
}

}  // namespace

msgpack_object MsgpackTree(const SampleTree& tree, msgpack_zone* zone) {
  switch (tree.kind) {
    case SampleTree::Kind::kInt:
      return Integer(tree.number);
    case SampleTree::Kind::kName:
    case SampleTree::Kind::kText:
      return String(tree.text);
    case SampleTree::Kind::kList:
      return Array(tree, zone);
    case SampleTree::Kind::kMap:
      return Map(tree, zone);
  }
  // Reached only by a kind outside the enumerators above; the zeroed object is a msgpack nil.
  return msgpack_object{};
}

}  // namespace bench
}  // namespace rzfoundation
