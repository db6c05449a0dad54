#include "foundation/ncomm/connection.h"

#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/data/map.h"
#include "foundation/data/nil.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/serializer.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/secret_keys.h"

namespace rzfoundation {
namespace ncomm {

Connection* Connection::Create(io::IRZTimeoutChannel* channel, io::IRZBufferedReader* reader,
                               io::IRZSerializer* serializer, const data::IRZMap* agentInfo,
                               std::int32_t requestLimit) {
  data::CheckNotNull(channel);
  data::CheckNotNull(reader);
  data::CheckNotNull(serializer);
  data::CheckNotNull(agentInfo);
  RZRef<data::IRZMap> copy(agentInfo->Clone());
  return AutoRelease(new Connection(channel, reader, serializer, copy.Detach(), requestLimit));
}

Connection::Connection(io::IRZTimeoutChannel* channel, io::IRZBufferedReader* reader,
                       io::IRZSerializer* serializer, data::IRZMap* agentInfo,
                       std::int32_t requestLimit)
    : channel_(Retain(channel)),
      reader_(Retain(reader)),
      serializer_(Retain(serializer)),
      agentInfo_(agentInfo),
      requestLimit_(requestLimit),
      reusable_(true),
      requestCount_(0),
      carriedSecret_(false) {}

Connection::~Connection() {
  Release(agentInfo_);
  Release(serializer_);
  Release(reader_);
  Release(channel_);
}

void Connection::SetTimeout(double seconds) {
  try {
    channel_->SetTimeout(seconds);
  } catch (const base::IRZException&) {
  }
}

void Connection::Send(const IRZType* value) {
  try {
    // Without the flush the value could stay in a write buffer while both ends wait for each
    // other.
    serializer_->Serialize(value)->Flush();
  } catch (...) {
    reusable_ = false;
    throw;
  }
}

IRZType* Connection::Receive() {
  try {
    return serializer_->Deserialize();
  } catch (...) {
    reusable_ = false;
    throw;
  }
}

void Connection::Close() {
  if (serializer_ == nullptr) return;
  try {
    serializer_->Serialize(data::Nil::Instance())->Flush();
  } catch (const base::IRZException&) {
  }
  Release(serializer_);
  serializer_ = nullptr;
  Release(reader_);
  reader_ = nullptr;
  Release(channel_);
  channel_ = nullptr;
}

void Connection::CountRequest(const data::IRZString* call) {
  ++requestCount_;
  if (requestLimit_ > 0 && requestCount_ >= requestLimit_) reusable_ = false;
  if (AnswersWithSecret(call)) carriedSecret_ = true;
}

bool Connection::IsReusable() const { return reusable_; }

bool Connection::HasCarriedSecret() const { return carriedSecret_; }

bool Connection::CheckNothingUnread() {
  if (reusable_ && reader_->GetBufferedLength() == 0) return true;
  reusable_ = false;
  return false;
}

bool Connection::CheckInStep() {
  if (!CheckNothingUnread()) return false;
  try {
    if (channel_->Peek() == 0) return true;
  } catch (const base::IRZException&) {
    // A pipe that cannot be looked at, its agent gone among them.
  }
  reusable_ = false;
  return false;
}

void Connection::CloseChannel() {
  // Cleared before the channel closes, so a thread whose transfer fails because of it already
  // finds the connection not reusable.
  reusable_ = false;
  if (channel_ != nullptr) channel_->Close();
}

}  // namespace ncomm
}  // namespace rzfoundation
