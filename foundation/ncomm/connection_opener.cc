#include "foundation/ncomm/connection_opener.h"

#include <cstring>

#include "foundation/base/checked_cast.h"
#include "foundation/base/raise.h"
#include "foundation/data/checks.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/io/big_endian.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/buffered_writer.h"
#include "foundation/io/read_fully.h"
#include "foundation/io/serializer.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/connection.h"
#include "foundation/ncomm/stream_constants.h"
#include "foundation/system/environment.h"
#include "foundation/system/paths.h"
#include "foundation/util/log_safe_text.h"

namespace rzfoundation {
namespace ncomm {
namespace {

constexpr std::int32_t kHandshakeVersion = 300;

void ExchangeTag(io::IRZChannel* reader, io::IRZChannel* writer) {
  writer->Write(kStreamOpening, sizeof kStreamOpening);
  // ReadFully below would otherwise wait for an answer to bytes that may still be in the buffer.
  writer->Flush();

  std::uint8_t theirs[sizeof kStreamOpening];
  io::ReadFully(reader, theirs, sizeof theirs);
  // The reply has the layout of kStreamOpening, the tag and then a big-endian 32-bit number.
  // Comparing the tag on its own lets a foreign stream and an agent of another protocol raise
  // different messages.
  if (std::memcmp(theirs, kStreamOpening, kStreamTagLength) != 0) {
    base::RaiseException("Bad ncomm stream (missing 'RZNC' tag)");
  }
  const std::uint32_t protocol = io::LoadBigEndian32(theirs + kStreamTagLength);
  if (protocol != kProtocol) {
    // The cast suits %d; a number above 0x7FFFFFFF is shown as negative, 0xFFFFFFFF as -1.
    base::RaiseException("Connection handshake failed (protocol: %d)",
                         static_cast<std::int32_t>(protocol));
  }
}

// Names the host to the agent: its executable's file name and its process.
data::IRZMap* ClientHandshake() {
  system::IRZEnvironment* environment = system::IRZEnvironment::Shared();
  const auto pid = static_cast<std::int32_t>(environment->GetProcessId());
  // The pairs pass through an ellipsis, so each goes in as an IRZType*.
  IRZType* const versionKey = RZ_LITERAL("version");
  IRZType* const version = data::Int::CreateAutoreleased(kHandshakeVersion);
  IRZType* const protocolKey = RZ_LITERAL("protocol");
  IRZType* const protocol = data::Int::CreateAutoreleased(static_cast<std::int32_t>(kProtocol));
  IRZType* const clientIdKey = RZ_LITERAL("client-id");
  // For the file name host.exe and process 1234 this is "host.exe-1234".
  IRZType* const clientId =
      data::StringWithFormat("%@-%d", system::PathFileName(environment->GetExecutablePath()), pid);
  IRZType* const pidKey = RZ_LITERAL("pid");
  IRZType* const pidValue = data::Int::CreateAutoreleased(pid);
  // The closing nullptr marks the end of the pairs, since an ellipsis carries no count.
  return data::MapWithKeysAndValues(versionKey, version, protocolKey, protocol, clientIdKey,
                                    clientId, pidKey, pidValue, nullptr);
}

// The agent's reply, whose contents are its own business.
data::IRZMap* ExchangeHandshake(io::IRZSerializer* serializer) {
  serializer->Serialize(ClientHandshake())->Flush();
  IRZType* reply = serializer->Deserialize();
  data::IRZMap* agentInfo = dynamic_cast<data::IRZMap*>(reply);
  if (agentInfo == nullptr)
    base::RaiseException("Bad handshake: %@", util::LogSafeDescription(reply));
  return agentInfo;
}

}  // namespace

Connection* OpenConnection(io::IRZTimeoutChannel* channel, std::int32_t requestLimit,
                           double openingTimeout) {
  data::CheckNotNull(channel);
  channel->SetDeadline(openingTimeout);
  io::BufferedReader* reader = io::BufferedReader::WithChannel(channel, kStreamBufferSize);
  io::IRZChannel* writer = io::BufferedWriter::WithChannel(channel, kStreamBufferSize);
  ExchangeTag(reader, writer);
  io::IRZSerializer* serializer = io::Serializer::Create(reader, writer);
  data::IRZMap* agentInfo = ExchangeHandshake(serializer);
  return Connection::Create(channel, reader, serializer, agentInfo, requestLimit);
}

}  // namespace ncomm
}  // namespace rzfoundation
