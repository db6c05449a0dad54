// The foundation's own values for a SampleTree.
#ifndef BENCH_FOUNDATION_VALUE_TREES_H_
#define BENCH_FOUNDATION_VALUE_TREES_H_

#include "bench/foundation/sample_trees.h"
#include "foundation/base/type.h"

namespace rzfoundation {
namespace bench {

// An owned count. Names become literals, texts strings, maps mutable maps
// filled in entry order: the values the program itself would send.
IRZType* CreateValueTree(const SampleTree& tree);

}  // namespace bench
}  // namespace rzfoundation

#endif  // BENCH_FOUNDATION_VALUE_TREES_H_
