/*
 * Builds three sample messages once and hands them out as constant trees. Two are small fixed maps
 * or calls; the third is a list of records whose texts come from a seeded generator. Its draws
 * happen in a fixed order, so changing the keys, the record count or the order of calls changes
 * the texts that follow and the figures with them.
 */
#include "bench/foundation/sample_trees.h"

#include <cstddef>

namespace rzfoundation {
namespace bench {

namespace {

using Tree = SampleTree;

constexpr int kRecordCount = 1000;
constexpr std::size_t kShortestText = 20;
constexpr std::size_t kLongestText = 100;

Tree Handshake() {
  return Tree::Map({Tree::Name("version"), Tree::Int(300), Tree::Name("protocol"), Tree::Int(300),
                    Tree::Name("client-id"), Tree::Text("host.exe-4660"), Tree::Name("pid"),
                    Tree::Int(4660)});
}

Tree Invoke() {
  return Tree::List(
      {Tree::Name("qor.invoke"),
       Tree::Map({Tree::Name("qor.serviceId"), Tree::Text("alpha"), Tree::Name("qor.function"),
                  Tree::Text("run"), Tree::Name("qor.request"), Tree::Text("x")})});
}

// A fixed pseudo-random sequence, so that every run encodes the same bytes.
class TextSource {
 public:
  std::string Next() {
    // The remainder runs from 0 to 80, so both limits can occur: a draw of 100 leaves 19 and gives
    // 39 characters.
    const std::size_t length = kShortestText + Draw() % (kLongestText - kShortestText + 1);
    std::string text(length, ' ');
    for (char& c : text) c = static_cast<char>('a' + Draw() % 26);
    return text;
  }

 private:
  std::uint32_t Draw() {
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after very short cycles, so the lowest eight are
    // dropped before a remainder is taken.
    return state_ >> 8;
  }

  std::uint32_t state_ = 12345;
};

Tree Records() {
  static const char* const kKeys[] = {"name", "title", "owner", "path", "comment"};
  TextSource texts;
  std::vector<Tree> records;
  records.reserve(kRecordCount);
  for (int i = 0; i < kRecordCount; ++i) {
    std::vector<Tree> entries;
    for (const char* key : kKeys) {
      entries.push_back(Tree::Name(key));
      entries.push_back(Tree::Text(texts.Next()));
    }
    records.push_back(Tree::Map(std::move(entries)));
  }
  return Tree::List(std::move(records));
}

}  // namespace

// The trees are allocated and never deleted, so pointers to them stay good even during process
// exit.
const std::vector<NamedSampleTree>& SampleTrees() {
  static const Tree* const handshake = new Tree(Handshake());
  static const Tree* const invoke = new Tree(Invoke());
  static const Tree* const records = new Tree(Records());
  static const std::vector<NamedSampleTree>* const trees = new std::vector<NamedSampleTree>{
      {"handshake", handshake}, {"invoke", invoke}, {"records", records}};
  return *trees;
}

}  // namespace bench
}  // namespace rzfoundation
