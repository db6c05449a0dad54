// The serializer against msgpack-c, encoding and decoding the same trees in
// memory. Each side encodes into a reused buffer and decodes the encoded
// bytes into a full tree of its own objects.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/foundation/buffer_channel.h"
#include "bench/foundation/msgpack_trees.h"
#include "bench/foundation/sample_trees.h"
#include "bench/foundation/value_trees.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/buffered_writer.h"
#include "foundation/io/serializer.h"

namespace rzfoundation {
namespace bench {
namespace {

// What a connection puts between its serializer and the pipe.
constexpr std::int64_t kConnectionBufferSize = 8192;

enum class Channels { kDirect, kBuffered };

// Autoreleased.
io::IRZSerializer* SerializerOver(BufferChannel* channel, Channels channels) {
  // One channel serves as both source and sink, so what the serializer writes is what it later
  // reads back.
  if (channels == Channels::kDirect) return io::Serializer::Create(channel, channel);
  return io::Serializer::Create(io::BufferedReader::WithChannel(channel, kConnectionBufferSize),
                                io::BufferedWriter::WithChannel(channel, kConnectionBufferSize));
}

// Call it after the timing loop, when the iteration count is final. bytes is the size of one
// message: 1000 iterations of a 50-byte message report 50000 bytes processed.
void ReportMessage(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["message_bytes"] = static_cast<double>(bytes);
}

// Ties a msgpack zone to a scope. Copying is forbidden because two copies would free the same
// chunks.
class Zone {
 public:
  Zone() { msgpack_zone_init(&zone_, MSGPACK_ZONE_CHUNK_SIZE); }
  ~Zone() { msgpack_zone_destroy(&zone_); }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

  msgpack_zone* Get() { return &zone_; }

 private:
  msgpack_zone zone_;
};

// A packer over a buffer that keeps its storage across Clear.
class Packer {
 public:
  Packer() {
    msgpack_sbuffer_init(&buffer_);
    // The packer keeps the address of buffer_, so a copied Packer would go on writing into the
    // buffer of the original.
    msgpack_packer_init(&packer_, &buffer_, msgpack_sbuffer_write);
  }
  ~Packer() { msgpack_sbuffer_destroy(&buffer_); }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  void Pack(const msgpack_object& object) { msgpack_pack_object(&packer_, object); }
  // Sets the size back to zero but keeps the allocation, so that after the first message of a
  // given tree no further growth is needed.
  void Clear() { msgpack_sbuffer_clear(&buffer_); }
  const char* Data() const { return buffer_.data; }
  std::size_t Size() const { return buffer_.size; }

 private:
  msgpack_sbuffer buffer_;
  msgpack_packer packer_;
};

// Times encoding alone: the value tree, channel and serializer are made before the loop. The
// serializer is autoreleased into the setup pool, which therefore has to outlive the loop.
void BM_SerializerEncode(benchmark::State& state, const SampleTree* tree, Channels channels) {
  base::AutoReleaseScope setup;
  RZRef<IRZType> value(CreateValueTree(*tree));
  RZRef<BufferChannel> channel(BufferChannel::Create());
  io::IRZSerializer* serializer = SerializerOver(channel.Get(), channels);
  for (auto _ : state) {
    // Whatever the writer autoreleases goes with a pool per message, as with
    // the pool of each exported call.
    base::AutoReleaseScope message;
    channel->Clear();
    // With buffered channels the end of a message may still sit in the writer, so the flush
    // belongs to the cost of each message and has to come before the size is read.
    serializer->Serialize(value.Get())->Flush();
  }
  ReportMessage(state, channel->Size());
}

// Encodes the tree once, checks that it decodes to an equal value, then decodes the same bytes in
// each iteration. The check has its own pool, so its decoded tree is gone before timing starts.
void BM_SerializerDecode(benchmark::State& state, const SampleTree* tree, Channels channels) {
  base::AutoReleaseScope setup;
  RZRef<IRZType> value(CreateValueTree(*tree));
  RZRef<BufferChannel> channel(BufferChannel::Create());
  io::IRZSerializer* serializer = SerializerOver(channel.Get(), channels);
  serializer->Serialize(value.Get())->Flush();
  {
    base::AutoReleaseScope check;
    if (!serializer->Deserialize()->Equals(value.Get())) {
      state.SkipWithError("the decoded tree differs from the encoded one");
      return;
    }
  }
  for (auto _ : state) {
    // One pool per message, drained in the iteration that decoded it: a
    // caller of the connection drains its pool after every call, and the
    // figure then includes destroying the tree, as msgpack's includes
    // clearing its zone.
    base::AutoReleaseScope message;
    // The previous decode, or the check before the loop, has consumed the message, so reading must
    // start again from its first byte.
    channel->Rewind();
    benchmark::DoNotOptimize(serializer->Deserialize());
  }
  ReportMessage(state, channel->Size());
}

// The object tree is built once, outside the timing, and its arrays and maps stay in zone while
// the loop packs it. Clearing comes before packing, so the buffer still holds one message when its
// size is reported.
void BM_MsgpackEncode(benchmark::State& state, const SampleTree* tree) {
  Zone zone;
  const msgpack_object object = MsgpackTree(*tree, zone.Get());
  Packer packer;
  for (auto _ : state) {
    packer.Clear();
    packer.Pack(object);
  }
  ReportMessage(state, packer.Size());
}

// Decodes from the first byte on each call, as offset starts at zero. Success means one whole
// object with no bytes left over. The decoded strings point into the packer's buffer, so the
// packer must stay unchanged while decoded is in use.
bool Unpack(const Packer& packer, msgpack_zone* zone, msgpack_object* decoded) {
  std::size_t offset = 0;
  return msgpack_unpack(packer.Data(), packer.Size(), &offset, zone, decoded) ==
         MSGPACK_UNPACK_SUCCESS;
}

void BM_MsgpackDecode(benchmark::State& state, const SampleTree* tree) {
  Zone zone;
  const msgpack_object object = MsgpackTree(*tree, zone.Get());
  Packer packer;
  packer.Pack(object);
  Zone result;
  msgpack_object decoded;
  // The order matters: decoded is set only by a successful unpack, so the comparison must not run
  // after a failed one.
  if (!Unpack(packer, result.Get(), &decoded) || !msgpack_object_equal(decoded, object)) {
    state.SkipWithError("the decoded tree differs from the encoded one");
    return;
  }
  for (auto _ : state) {
    // Gives back the objects of the previous decode; without it the zone would grow by one tree
    // per iteration. It also ends the life of what decoded refers to, until the next line fills it
    // again.
    msgpack_zone_clear(result.Get());
    benchmark::DoNotOptimize(Unpack(packer, result.Get(), &decoded));
    benchmark::DoNotOptimize(decoded);
  }
  ReportMessage(state, packer.Size());
}

// Registers six benchmarks per tree, with the tree's name after the slash, as in
// "BM_SerializerEncode/handshake". The tree pointers are kept until the benchmarks run, which
// works because the sample trees are never destroyed.
void RegisterAll() {
  for (const NamedSampleTree& sample : SampleTrees()) {
    const std::string tree = sample.name;
    benchmark::RegisterBenchmark(("BM_SerializerEncode/" + tree).c_str(), BM_SerializerEncode,
                                 sample.tree, Channels::kDirect);
    benchmark::RegisterBenchmark(("BM_SerializerEncodeBuffered/" + tree).c_str(),
                                 BM_SerializerEncode, sample.tree, Channels::kBuffered);
    benchmark::RegisterBenchmark(("BM_MsgpackEncode/" + tree).c_str(), BM_MsgpackEncode,
                                 sample.tree);
    benchmark::RegisterBenchmark(("BM_SerializerDecode/" + tree).c_str(), BM_SerializerDecode,
                                 sample.tree, Channels::kDirect);
    benchmark::RegisterBenchmark(("BM_SerializerDecodeBuffered/" + tree).c_str(),
                                 BM_SerializerDecode, sample.tree, Channels::kBuffered);
    benchmark::RegisterBenchmark(("BM_MsgpackDecode/" + tree).c_str(), BM_MsgpackDecode,
                                 sample.tree);
  }
}

}  // namespace
}  // namespace bench
}  // namespace rzfoundation

int main(int argc, char** argv) {
  // Registration has to come before the run, which selects from the benchmarks registered by then.
  rzfoundation::bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so whatever remains besides the program
  // name is an error.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
