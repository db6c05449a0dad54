// Any bytes as a serialized value: the reader fails only with the
// foundation's exceptions, reads the same tree or fails the same way over a
// buffered reader, and a tree it reads, written out and read again, comes
// back equal.
#include <string>
#include <typeinfo>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/list.h"
#include "foundation/data/map.h"
#include "foundation/data/string.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/serializer.h"
#include "foundation/util/date.h"
#include "fuzz/byte_channel.h"
#include "fuzz/fuzz_target.h"

namespace rzfoundation {
namespace fuzz {
namespace {

// Short reads, of a size that varies from input to input, walk the paths
// that assemble a value from several transfers.
std::int64_t ReadSize(std::size_t inputSize) {
  return 1 + static_cast<std::int64_t>(inputSize % 61);
}

// A buffer that holds some items whole and cuts others, from input to
// input.
std::int64_t BufferSize(std::size_t inputSize) {
  return 1 + static_cast<std::int64_t>(inputSize % 97);
}

// Dates hold seconds in a double, made from the milliseconds on the wire by
// dividing by 1000 and written back rounded; beyond about 2^51 milliseconds
// (some 70,000 years) that no longer always gives the same seconds.
bool DatesComeBack(const IRZType* value) {
  if (const auto* date = dynamic_cast<const util::IRZDate*>(value)) {
    RZRef<util::Date> again(util::Date::Create(static_cast<double>(date->GetMillis()) / 1000.0));
    return date->Equals(again.Get());
  }
  if (const auto* list = dynamic_cast<const data::IRZList*>(value)) {
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
      if (!DatesComeBack(list->ItemAt(i))) return false;
    }
  } else if (const auto* map = dynamic_cast<const data::IRZMap*>(value)) {
    for (data::IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
      const data::RZMapEntry entry = entries->Next();
      if (!DatesComeBack(entry.key) || !DatesComeBack(entry.value)) return false;
    }
  }
  return true;
}

// The tree bytes make, or, with a null tree, what the failure was.
struct Outcome {
  IRZType* tree;
  std::string failure;
};

// Straight from the channel, or through a buffered reader over it.
Outcome Read(const Bytes& bytes, bool buffered) {
  RZRef<ByteChannel> channel(ByteChannel::Create(bytes, ReadSize(bytes.size())));
  io::IRZChannel* input = channel.Get();
  if (buffered) input = io::BufferedReader::WithChannel(channel.Get(), BufferSize(bytes.size()));
  try {
    return {io::Serializer::Create(input, channel.Get())->Deserialize(), ""};
  } catch (const base::IRZException& exception) {
    return {nullptr, std::string(typeid(exception).name()) + ": " + exception.Message()->GetUTF8()};
  }
}

Bytes Write(const IRZType* value) {
  RZRef<ByteChannel> output(ByteChannel::Create({}, 1));
  io::Serializer::Create(output.Get(), output.Get())->Serialize(value)->Flush();
  return output->Written();
}

void RoundTrip(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  const Outcome direct = Read(bytes, false);
  const Outcome buffered = Read(bytes, true);
  Require(direct.failure == buffered.failure, "a buffered reader fails the same way");
  IRZType* tree = direct.tree;
  if (tree == nullptr) return;
  Require(tree->Equals(buffered.tree) || !DatesComeBack(tree),
          "a buffered reader reads the same tree");
  // Every kind the reader makes can describe itself.
  data::StringWithFormat("%@", tree);
  const Bytes written = Write(tree);
  IRZType* again = Read(written, false).tree;
  Require(again != nullptr, "a tree written reads back");
  Require(tree->Equals(again) || !DatesComeBack(tree), "a tree written and read again is equal");
  // Map entries may come out in another order, never in another size.
  Require(Write(again).size() == written.size(), "a tree read back writes the same length");
}

}  // namespace
}  // namespace fuzz
}  // namespace rzfoundation

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::fuzz::RoundTrip(data, size);
  return 0;
}
