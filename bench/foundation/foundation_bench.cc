// The operations of the object core and the values that the rest of the
// library leans on for speed: literal lookup, string hashing, formatting,
// autorelease pools and maps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf16_string.h"

namespace rzfoundation {
namespace bench {
namespace {

constexpr int kBatch = 1000;

// Literal texts must live as long as the process and never move, which a
// deque's elements do not.
const std::string& LongText(std::size_t length) {
  static auto* const texts = new std::deque<std::string>;
  for (const std::string& text : *texts) {
    if (text.size() == length) return text;
  }
  return texts->emplace_back(length, 'h');
}

data::IRZString* LiteralOfLength(std::size_t length) {
  const std::string& text = LongText(length);
  return data::MakeLiteral(text.c_str(), static_cast<std::int32_t>(text.size()));
}

// Distinct keys; each call makes new string objects of the same texts.
std::vector<RZRef<IRZType>> CreateKeys() {
  std::vector<RZRef<IRZType>> keys;
  keys.reserve(kBatch);
  for (int i = 0; i < kBatch; ++i) {
    keys.emplace_back(data::CreateStringWithFormat("session.key-%d", i));
  }
  return keys;
}

void BM_LiteralLookup(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(data::MakeLiteral("qor.serviceId", 13));
}
BENCHMARK(BM_LiteralLookup);

// Literals hash on every call: the sampling keeps that constant in length.
void BM_StringHashLiteral(benchmark::State& state) {
  data::IRZString* const literal = LiteralOfLength(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(literal->Hash());
}
BENCHMARK(BM_StringHashLiteral)->Arg(8)->Arg(1024);

void BM_StringHashMutable(benchmark::State& state) {
  base::AutoReleaseScope scope;
  data::IRZMutableString* const string =
      data::MutableCopy(LiteralOfLength(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(string->Hash());
}
BENCHMARK(BM_StringHashMutable)->Arg(8)->Arg(1024);

// The owned form, so that the figure is the formatting and the one
// allocation of the result, without a pool around it.
void BM_StringWithFormat(benchmark::State& state) {
  IRZType* const name = RZ_LITERAL("host.exe");
  for (auto _ : state) {
    RZRef<data::UTF16String> text(data::CreateStringWithFormat("%@-%d", name, 4660));
    benchmark::DoNotOptimize(text.Get());
  }
}
BENCHMARK(BM_StringWithFormat);

// Retains and autoreleases 1000 objects into a pool and releases the pool.
void BM_AutoRelease1000(benchmark::State& state) {
  std::vector<RZRef<data::Int>> objects;
  objects.reserve(kBatch);
  for (int i = 0; i < kBatch; ++i) objects.emplace_back(data::Int::Create(kBatch + i));
  for (auto _ : state) {
    base::AutoReleaseScope scope;
    for (const RZRef<data::Int>& object : objects)
      IRZType::AutoRelease(IRZType::Retain(object.Get()));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AutoRelease1000);

// A new map grows from its smallest table to hold 1000 string keys.
void BM_MapPut1000(benchmark::State& state) {
  const std::vector<RZRef<IRZType>> keys = CreateKeys();
  IRZType* const value = data::Int::Create(7);
  for (auto _ : state) {
    RZRef<data::IRZMutableMap> map(data::CreateMutableMap(0));
    for (const RZRef<IRZType>& key : keys) map->Put(key.Get(), value);
    benchmark::DoNotOptimize(map.Get());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MapPut1000);

// Looks up 1000 keys by other string objects of equal text, as keys that
// arrive from the pipe are.
void BM_MapGet1000(benchmark::State& state) {
  const std::vector<RZRef<IRZType>> keys = CreateKeys();
  const std::vector<RZRef<IRZType>> probes = CreateKeys();
  RZRef<data::IRZMutableMap> map(data::CreateMutableMap(0));
  for (const RZRef<IRZType>& key : keys) map->Put(key.Get(), key.Get());
  for (auto _ : state) {
    for (const RZRef<IRZType>& probe : probes) benchmark::DoNotOptimize(map->Get(probe.Get()));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MapGet1000);

}  // namespace
}  // namespace bench
}  // namespace rzfoundation

BENCHMARK_MAIN();
