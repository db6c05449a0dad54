// Any bytes as the agent's side of opening a connection: the stream tag
// with the protocol, then the handshake reply. Opening fails only with the
// foundation's exceptions, and succeeds only after the right opening.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/io/serializer.h"
#include "foundation/ncomm/connection.h"
#include "foundation/ncomm/connection_opener.h"
#include "foundation/ncomm/stream_constants.h"
#include "fuzz/byte_channel_factory.h"
#include "fuzz/fuzz_target.h"

namespace rzfoundation {
namespace fuzz {
namespace {

bool StartsWithOpening(const std::uint8_t* bytes, std::size_t size) {
  // The size is tested first, so that memcmp never reads past a short input.
  return size >= sizeof ncomm::kStreamOpening &&
         std::memcmp(bytes, ncomm::kStreamOpening, sizeof ncomm::kStreamOpening) == 0;
}

// What the client sent after its opening: its handshake map.
void CheckClientHandshake(const Bytes& written) {
  // The caller must have checked that written starts with the opening; otherwise this start could
  // lie past the end.
  const Bytes after(written.begin() + sizeof ncomm::kStreamOpening, written.end());
  RZRef<ByteChannel> input(ByteChannel::Create(after, static_cast<std::int64_t>(after.size())));
  auto* map =
      dynamic_cast<data::IRZMap*>(io::Serializer::Create(input.Get(), input.Get())->Deserialize());
  // The cast gives null for a null value or one of another type, so both fail here as well.
  Require(map != nullptr && map->GetCount() == 4, "the client's handshake is a map of four");
  // Equals is called on the expected number, not on the entry looked up, which may be missing.
  Require(data::Int::CreateAutoreleased(300)->Equals(map->Get(RZ_LITERAL("protocol"))),
          "the client's handshake names protocol 300");
}

void Open(const std::uint8_t* data, std::size_t size) {
  RZRef<ByteChannelFactory> factory(ByteChannelFactory::Create(
      Bytes(data, data + size), 1 + static_cast<std::int64_t>(size % 16)));
  ncomm::Connection* connection = nullptr;
  try {
    connection = ncomm::OpenConnection(factory->CreateChannel(), 0);
  } catch (const base::IRZException&) {
  }
  // A reference, not a copy, so the bytes that Close sends below show up in it too.
  const Bytes& written = factory->LastChannel()->Written();
  // Checked even after a failed opening: the client must send its tag whatever the agent answers.
  Require(StartsWithOpening(written.data(), written.size()), "the client opens with its tag");
  if (connection == nullptr) return;
  Require(StartsWithOpening(data, size), "a connection opens only after the agent's tag");
  CheckClientHandshake(written);
  Require(connection->IsReusable(), "a new connection is reusable");
  connection->Close();
  const std::uint8_t closing[] = {0, 0, 0, 0};
  // The size test comes first because the comparison steps back four bytes from the end.
  Require(written.size() >= sizeof closing &&
              std::equal(std::begin(closing), std::end(closing), written.end() - sizeof closing),
          "closing sends the null value");
}

}  // namespace
}  // namespace fuzz
}  // namespace rzfoundation

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Declared before the work so that autoreleased objects are let go after each input and do not
  // pile up over a long run.
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::fuzz::Open(data, size);
  return 0;
}
