// The msgpack-c object tree for a SampleTree, the reference the serializer is
// measured against.
#ifndef BENCH_FOUNDATION_MSGPACK_TREES_H_
#define BENCH_FOUNDATION_MSGPACK_TREES_H_

#include <msgpack.h>

#include "bench/foundation/sample_trees.h"

namespace rzfoundation {
namespace bench {

// Arrays and maps live in zone; strings point into tree's texts, so both
// zone and tree must outlive the result.
msgpack_object MsgpackTree(const SampleTree& tree, msgpack_zone* zone);

}  // namespace bench
}  // namespace rzfoundation

#endif  // BENCH_FOUNDATION_MSGPACK_TREES_H_
