/*
 * Turns a neutral sample tree into the foundation's own objects by recursion. CreateValueTree
 * picks the object for each node, and lists and maps call it again for their children. A local
 * reference holds each child while it is added, and Detach passes the finished container's count
 * to the caller.
 */
#include "bench/foundation/value_trees.h"

#include "foundation/base/ref.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_list.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_string.h"
#include "foundation/data/utf8_encoding.h"

namespace rzfoundation {
namespace bench {

namespace {

std::int32_t CountOf(const SampleTree& tree) {
  return static_cast<std::int32_t>(tree.items.size());
}

IRZType* CreateList(const SampleTree& tree) {
  RZRef<data::IRZMutableList> list(data::CreateMutableList(CountOf(tree)));
  for (const SampleTree& item : tree.items) {
    RZRef<IRZType> value(CreateValueTree(item));
    IRZType* const items[] = {value.Get()};
    list->AddAll(1, items);
  }
  return list.Detach();
}

IRZType* CreateMap(const SampleTree& tree) {
  // Keys and values are separate items, so the handshake's 8 items make 4 pairs.
  RZRef<data::IRZMutableMap> map(data::CreateMutableMap(CountOf(tree) / 2));
  // Comparing i + 1 with the size skips a last key that has no value, and an empty map makes no
  // pass.
  for (std::size_t i = 0; i + 1 < tree.items.size(); i += 2) {
    RZRef<IRZType> key(CreateValueTree(tree.items[i]));
    RZRef<IRZType> value(CreateValueTree(tree.items[i + 1]));
    map->PutIfAbsent(key.Get(), value.Get());
  }
  return map.Detach();
}

}  // namespace

IRZType* CreateValueTree(const SampleTree& tree) {
  switch (tree.kind) {
    case SampleTree::Kind::kInt:
      return data::Int::Create(tree.number);
    case SampleTree::Kind::kName:
      // The tree lives as long as the process, as a literal's text must.
      return data::MakeLiteral(tree.text.c_str(), static_cast<std::int32_t>(tree.text.size()));
    case SampleTree::Kind::kText:
      return data::CreateStringWithBytes(
          tree.text.data(), static_cast<std::int64_t>(tree.text.size()), data::UTF8::Instance());
    case SampleTree::Kind::kList:
      return CreateList(tree);
    case SampleTree::Kind::kMap:
      return CreateMap(tree);
  }
  // Each kind returns above; this is reached only when kind holds a value outside the enumeration.
  return nullptr;
}

}  // namespace bench
}  // namespace rzfoundation
