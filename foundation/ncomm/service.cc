#include "foundation/ncomm/service.h"

#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/io/timeout_channel.h"
#include "foundation/ncomm/channel_factory.h"
#include "foundation/ncomm/connection.h"
#include "foundation/ncomm/connection_opener.h"
#include "foundation/ncomm/listener.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/response_reader.h"
#include "foundation/thread/synchronized.h"

namespace rzfoundation {
namespace ncomm {
namespace {

// A release wakes a waiting thread early; the bound only makes it look at
// the pool again now and then.
constexpr double kAcquireWait = 1.0;
constexpr double kDisposeWait = 0.001;

// The list must not be empty, since a count of 0 would ask for index -1. The cast is unchecked
// because the pool's lists are filled with connections only.
Connection* LastConnection(const data::IRZList* list) {
  return static_cast<Connection*>(list->ItemAt(list->GetCount() - 1));
}

void Append(data::IRZMutableList* list, Connection* connection) {
  list->Insert(list->GetCount(), connection);
}

void RemoveLast(data::IRZMutableList* list) {
  list->RemoveRange(data::RZRange{list->GetCount() - 1, 1});
}

}  // namespace

NCService* NCService::Create(INCChannelFactory* factory, std::int32_t maxConnections,
                             std::int32_t maxRequests) {
  data::CheckNotNull(factory);
  if (maxConnections <= 0) base::RaiseIllegalArgument("maxConnections <= 0");
  if (maxRequests < 0) base::RaiseIllegalArgument("maxRequests < 0");
  RZRef<data::IRZMutableList> idle(data::CreateMutableList(maxConnections));
  RZRef<data::IRZMutableList> all(data::CreateMutableList(maxConnections));
  return AutoRelease(
      new NCService(factory, maxConnections, maxRequests, idle.Detach(), all.Detach()));
}

NCService::NCService(INCChannelFactory* factory, std::int32_t maxConnections,
                     std::int32_t maxRequests, data::IRZMutableList* idle,
                     data::IRZMutableList* all)
    : factory_(Retain(factory)),
      maxConnections_(maxConnections),
      maxRequests_(maxRequests),
      openCount_(0),
      idle_(idle),
      all_(all),
      opening_(nullptr),
      cut_(false) {}

NCService::~NCService() {
  Release(opening_);
  Release(all_);
  Release(idle_);
  Release(factory_);
}

INCResult* NCService::Execute(INCRequest* request, INCListener& listener) {
  data::CheckNotNull(request);
  RZRef<Connection> connection(AcquireConnection());
  try {
    connection->CountRequest(request->GetCall());
    connection->SetTimeout(request->GetTimeout());
    IRZType* message[] = {request->GetCall(), request->GetParams()};
    connection->Send(data::ListWithItems(2, message));
    INCResult* result = ReadResult(
        request, listener, [&connection] { return connection->Receive(); },
        connection->HasCarriedSecret());
    ReleaseConnection(connection.Get());
    return result;
  } catch (...) {
    ReleaseConnection(connection.Get());
    throw;
  }
}

INCResult* NCService::Execute(INCRequest* request) {
  NullListener listener;
  return Execute(request, listener);
}

bool NCService::IsOpen() const {
  thread::RZSynchronized hold(this);
  return idle_ != nullptr;
}

void NCService::Dispose(bool force) {
  // The opening holds the monitor for as long as the agent takes.
  if (force) CutOpening();
  thread::RZSynchronized hold(this);
  if (idle_ != nullptr) {
    while (idle_->GetCount() > 0) {
      Discard(LastConnection(idle_));
      RemoveLast(idle_);
    }
    Release(idle_);
    idle_ = nullptr;
  }
  if (force) {
    for (std::int32_t i = 0; i < all_->GetCount(); ++i) {
      static_cast<Connection*>(all_->ItemAt(i))->CloseChannel();
    }
  }
  while (openCount_ > 0) {
    hold.NotifyAll();
    hold.WaitFor(kDisposeWait);
  }
}

Connection* NCService::AcquireConnection() {
  thread::RZSynchronized hold(this);
  for (;;) {
    if (idle_ == nullptr) base::RaiseIllegalState("NCService already disposed.");
    if (idle_->GetCount() > 0) {
      RZRef<Connection> connection(Retain(LastConnection(idle_)));
      RemoveLast(idle_);
      // Its agent may have gone, or sent more, while it was idle.
      if (connection->CheckInStep()) return connection.Detach();
      Discard(connection.Get());
      continue;
    }
    if (openCount_ < maxConnections_) {
      Connection* connection = OpenNewConnection();
      Append(all_, connection);
      ++openCount_;
      return Retain(connection);
    }
    hold.WaitFor(kAcquireWait);
  }
}

void NCService::ReleaseConnection(Connection* connection) {
  // Bytes beyond the answer would be read as the next request's answer.
  // Those already read are seen here; those still in the pipe, and any that
  // come while the connection is idle, when it is taken again: one look at
  // the pipe per request.
  const bool inStep = connection->CheckNothingUnread();
  thread::RZSynchronized hold(this);
  if (idle_ != nullptr && inStep && maxConnections_ >= openCount_) {
    Append(idle_, connection);
  } else {
    Discard(connection);
  }
  hold.Notify();
}

Connection* NCService::OpenNewConnection() {
  RaiseIfCut(nullptr);
  RZRef<io::IRZTimeoutChannel> channel(RetainRef(factory_->CreateChannel()));
  RaiseIfCut(channel.Get());
  // Once the opening has ended, however, its channel is not the one to cut.
  auto forget = [this] {
    thread::CriticalSectionHold cut(cutLock_);
    Release(opening_);
    opening_ = nullptr;
  };
  Connection* connection = nullptr;
  try {
    connection = OpenConnection(channel.Get(), maxRequests_);
  } catch (...) {
    forget();
    channel->Close();
    throw;
  }
  forget();
  return connection;
}

void NCService::RaiseIfCut(io::IRZTimeoutChannel* channel) {
  thread::CriticalSectionHold cut(cutLock_);
  if (cut_) {
    if (channel != nullptr) channel->Close();
    base::RaiseIllegalState("NCService already disposed.");
  }
  if (channel != nullptr) opening_ = Retain(channel);
}

void NCService::CutOpening() {
  {
    thread::CriticalSectionHold cut(cutLock_);
    cut_ = true;
    if (opening_ != nullptr) opening_->Close();
  }
  factory_->Interrupt();
}

// Does not touch idle_: Dispose removes the entry itself, and a connection coming from
// ReleaseConnection is not in that list.
void NCService::Discard(Connection* connection) {
  connection->Close();
  all_->RemoveAll(connection);
  --openCount_;
}

}  // namespace ncomm
}  // namespace rzfoundation
