#include "agent/connection_handler.h"

#include <cstring>

#include "agent/client_peer.h"
#include "agent/message_limit.h"
#include "agent/reply_writer.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/cached_cast.h"
#include "foundation/base/exception.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/nil.h"
#include "foundation/data/string.h"
#include "foundation/io/big_endian.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/buffered_writer.h"
#include "foundation/io/serializer.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/stream_constants.h"
#include "foundation/system/environment.h"
#include "foundation/util/log.h"
#include "foundation/util/log_safe_text.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
namespace io = rzfoundation::io;
namespace util = rzfoundation::util;
using rzfoundation::IRZType;
using rzfoundation::ncomm::kProtocol;
using rzfoundation::ncomm::kStreamBufferSize;
using rzfoundation::ncomm::kStreamOpening;
using rzfoundation::ncomm::kStreamTagLength;

namespace {

// What the agent tells each client about itself.
data::IRZMap* AgentHandshake() {
  data::IRZMutableMap* handshake = data::MutableMapWithCapacity(4);
  handshake->Put(RZ_LITERAL("agent"), RZ_LITERAL("YAVHestal"));
  handshake->Put(RZ_LITERAL("version"), data::Int::CreateAutoreleased(kProtocol));
  handshake->Put(RZ_LITERAL("protocol"), data::Int::CreateAutoreleased(kProtocol));
  const auto pid = rzfoundation::system::IRZEnvironment::Shared()->GetProcessId();
  handshake->Put(RZ_LITERAL("pid"), IRZType::AutoRelease(data::Int::Create(pid)));
  return handshake;
}

}  // namespace

ConnectionHandler* ConnectionHandler::Create(io::IRZChannel* channel, std::int32_t number,
                                             const data::IRZString* pipeName, CallDispatcher* calls,
                                             ConnectionTracker* tracker,
                                             const MessageLimits& limits) {
  return IRZType::AutoRelease(
      new ConnectionHandler(channel, number, pipeName, calls, tracker, limits));
}

ConnectionHandler::ConnectionHandler(io::IRZChannel* channel, std::int32_t number,
                                     const data::IRZString* pipeName, CallDispatcher* calls,
                                     ConnectionTracker* tracker, const MessageLimits& limits)
    : channel_(rzfoundation::RetainRef(channel)),
      number_(number),
      pipeName_(pipeName->Clone()),
      calls_(rzfoundation::RetainRef(calls)),
      tracker_(rzfoundation::RetainRef(tracker)),
      limits_(limits),
      opened_(false) {}

void ConnectionHandler::Run() {
  try {
    Serve();
  } catch (const io::RZEndOfFile&) {
    util::LogAt(util::kLogInfo, "Connection %d: the client left without closing", number_);
  } catch (const rzfoundation::base::IRZException& error) {
    util::LogAt(util::kLogWarn, "Connection %d ended: %@", number_,
                util::LogSafeText(error.Message()));
  }
  opened_ = true;
  channel_->Close();
  tracker_->Remove(channel_.Get());
}

void ConnectionHandler::Serve() {
  MessageLimit* limit = MessageLimit::Create(channel_.Get(), limits_.bytes, limits_.items);
  io::BufferedReader* reader = io::BufferedReader::WithChannel(limit, kStreamBufferSize);
  io::BufferedWriter* writer = io::BufferedWriter::WithChannel(channel_.Get(), kStreamBufferSize);
  if (!ExchangeTag(reader, writer)) return;
  io::Serializer* serializer = io::Serializer::Create(reader, writer);
  if (limits_.items != 0) serializer->SetItemBudget(limit);
  IRZType* opening = ReadMessage(serializer, limit);
  if (opening == nullptr) return;
  auto* handshake = dynamic_cast<data::IRZMap*>(opening);
  if (handshake == nullptr) {
    util::LogAt(util::kLogWarn, "Connection %d: the handshake is no map", number_);
    return;
  }
  auto* client = dynamic_cast<data::IRZString*>(handshake->Get(RZ_LITERAL("client-id")));
  util::LogAt(util::kLogInfo, "Connection %d on %@ from %@", number_, pipeName_.Get(),
              client != nullptr ? util::LogSafeText(client) : RZ_LITERAL("an unnamed client"));
  serializer->Serialize(AgentHandshake())->Flush();
  opened_ = true;
  ChannelPeer peer(channel_.Get());
  for (;;) {
    // Each request's objects go with it, however long the client stays.
    rzfoundation::base::AutoReleaseScope pool;
    IRZType* message = ReadMessage(serializer, limit);
    if (message == nullptr) return;
    if (rzfoundation::base::CachedCast<data::IRZNull>(message) != nullptr) break;
    ReplyWriter reply(serializer);
    calls_->Dispatch(message, reply, peer);
  }
  util::LogAt(util::kLogInfo, "Connection %d closed", number_);
}

IRZType* ConnectionHandler::ReadMessage(io::Serializer* serializer, MessageLimit* limit) {
  limit->Begin();
  try {
    return serializer->Deserialize();
  } catch (const rzfoundation::ncomm::NCException& error) {
    if (!limit->HasRefused()) throw;
    util::LogAt(util::kLogWarn, "Connection %d: %@", number_, error.Message());
    // The rest of the message is never read: the connection ends here.
    ReplyWriter(serializer).SendError(error.GetReason(), error.Message());
    return nullptr;
  }
}

bool ConnectionHandler::ExchangeTag(io::BufferedReader* reader, io::IRZChannel* writer) {
  std::uint8_t tag[sizeof kStreamOpening];
  const std::int64_t length = reader->Read(tag, sizeof tag);
  // As a second agent leaves when it finds this one.
  if (length == 0) {
    util::LogAt(util::kLogDebug, "Connection %d: the client left at once", number_);
    return false;
  }
  if (length < static_cast<std::int64_t>(sizeof tag) ||
      std::memcmp(tag, kStreamOpening, kStreamTagLength) != 0) {
    util::LogAt(util::kLogWarn, "Connection %d: no ncomm stream", number_);
    return false;
  }
  // Either way the client learns the protocol the agent speaks.
  writer->Write(kStreamOpening, sizeof kStreamOpening);
  writer->Flush();
  const std::uint32_t protocol = io::LoadBigEndian32(tag + kStreamTagLength);
  if (protocol == kProtocol) return true;
  util::LogAt(util::kLogWarn, "Connection %d: protocol %u is not served", number_, protocol);
  return false;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
