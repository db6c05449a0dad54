// SampleTree: a value tree in a neutral form. Each encoder under comparison
// builds its own representation from the same SampleTree, so that both start
// from identical data.
#ifndef BENCH_FOUNDATION_SAMPLE_TREES_H_
#define BENCH_FOUNDATION_SAMPLE_TREES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace rzfoundation {
namespace bench {

struct SampleTree {
  enum class Kind { kInt, kName, kText, kList, kMap };

  // A fixed name of the program (a key or a call name), held as an interned
  // literal where the encoder has them.
  static SampleTree Name(const char* text) { return {Kind::kName, 0, text, {}}; }
  // Text that arrives at run time.
  static SampleTree Text(std::string text) { return {Kind::kText, 0, std::move(text), {}}; }
  static SampleTree Int(std::int64_t number) { return {Kind::kInt, number, {}, {}}; }
  static SampleTree List(std::vector<SampleTree> items) {
    return {Kind::kList, 0, {}, std::move(items)};
  }
  // Keys and values alternate in entries.
  static SampleTree Map(std::vector<SampleTree> entries) {
    return {Kind::kMap, 0, {}, std::move(entries)};
  }

  Kind kind;
  std::int64_t number;
  std::string text;
  std::vector<SampleTree> items;
};

struct NamedSampleTree {
  const char* name;
  const SampleTree* tree;
};

// The trees every encoding benchmark runs over, built once and kept for the
// process: "handshake" (the client's handshake map), "invoke" (a call of a
// service function with its parameter map) and "records" (1000 maps of 5
// names to texts of 20 to 100 bytes).
const std::vector<NamedSampleTree>& SampleTrees();

}  // namespace bench
}  // namespace rzfoundation

#endif  // BENCH_FOUNDATION_SAMPLE_TREES_H_
