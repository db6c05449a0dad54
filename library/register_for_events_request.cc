#include "library/register_for_events_request.h"

#include <cstring>
#include <initializer_list>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/data/format.h"
#include "foundation/data/list.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/number.h"
#include "foundation/ncomm/request.h"
#include "foundation/system/environment.h"
#include "foundation/thread/native_thread.h"
#include "foundation/thread/synchronized.h"
#include "foundation/util/log.h"
#include "library/client_id.h"
#include "library/event_backoff.h"
#include "library/hestal.h"
#include "library/host_memory.h"
#include "library/result_values.h"

namespace kwex {
namespace hestal {
namespace library {

namespace base = rzfoundation::base;
namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;
namespace thread = rzfoundation::thread;
namespace util = rzfoundation::util;
using rzfoundation::IRZType;

namespace {

template <class T>
T* CloneOrNull(const T* value) {
  return value != nullptr ? value->Clone() : nullptr;
}

// Gives up the old value of field for owned.
template <class T>
void Replace(T*& field, T* owned) {
  IRZType::Release(field);
  field = owned;
}

// Fills event with new host copies of item's strings and of the poll's
// message. Every value is read before anything is copied, so a value of the
// wrong kind leaves nothing to free; a failed copy frees the others.
void FillEvent(const data::IRZMap* item, std::int32_t status, const data::IRZString* message,
               EventData& event) {
  data::IRZString* type = ResultValue<data::IRZString>(item, RZ_LITERAL("type"));
  data::IRZString* appid = ResultValue<data::IRZString>(item, RZ_LITERAL("appid"));
  data::IRZString* extensionid = ResultValue<data::IRZString>(item, RZ_LITERAL("extensionid"));
  data::IRZString* payload = ResultValue<data::IRZString>(item, RZ_LITERAL("data"));
  std::memset(&event, 0, sizeof event);
  event.status = status;
  try {
    event.message = CopyToHost(message);
    event.type = CopyToHost(type);
    event.appid = CopyToHost(appid);
    event.extensionid = CopyToHost(extensionid);
    event.data = CopyToHost(payload);
  } catch (...) {
    for (char** text :
         {&event.message, &event.type, &event.appid, &event.extensionid, &event.data}) {
      FreeHostString(*text);
    }
    throw;
  }
}

// Without a manager the library is unloading: an event thread that Shutdown
// did not join ends as quietly as the one it did.
bool Terminating() {
  const QORHestal* manager = QORHestal::Shared();
  return manager == nullptr || manager->IsTerminating();
}

}  // namespace

RegisterForEventsRequest* RegisterForEventsRequest::Create(const data::IRZString* serviceId,
                                                           EventCallback callback, void* handler,
                                                           const EventBackoffTiming& timing) {
  return IRZType::AutoRelease(new RegisterForEventsRequest(serviceId, callback, handler, timing));
}

RegisterForEventsRequest::RegisterForEventsRequest(const data::IRZString* serviceId,
                                                   EventCallback callback, void* handler,
                                                   const EventBackoffTiming& timing)
    : QORRequest(RZ_LITERAL("kwex.waitforevent"), serviceId),
      events_(nullptr),
      callback_(callback),
      handler_(handler),
      timing_(timing),
      status_(nullptr),
      message_(nullptr) {}

RegisterForEventsRequest::~RegisterForEventsRequest() {
  Release(events_);
  Release(status_);
  Release(message_);
}

void RegisterForEventsRequest::Perform() {
  if (handler_ == nullptr) {
    base::RaiseIllegalArgument("RegisterForEventsRequest called without callback handler");
  }
  QORHestal& manager = QORHestal::CheckedShared();
  // Shutdown takes the event threads inside the manager's monitor, after it
  // has set the flag: held from the test to the thread's adding, it finds
  // the flag set here or the thread among those it joins.
  thread::RZSynchronized hold(&manager);
  // A thread started now would end at once without a word: the host learns
  // of the shutdown here instead.
  manager.RefuseWhileTerminating();
  thread::Thread* eventThread = thread::Thread::Start(
      this,
      data::StringWithFormat("QOR-RegisterForEventsRequest-%d",
                             rzfoundation::system::IRZEnvironment::Shared()->GetProcessId()),
      0);
  manager.SetEventThread(eventThread);
}

ncomm::NCRequest* RegisterForEventsRequest::CreateRequest() {
  ncomm::NCRequest* request = QORRequest::CreateRequest();
  request->GetParams()->Put(RZ_LITERAL("sessionid"), const_cast<data::IRZString*>(ClientId()));
  return request;
}

void RegisterForEventsRequest::HandleResult(const data::IRZMap* results) {
  data::IRZNumber* status = StatusResult(results);
  data::IRZString* message = ResultValue<data::IRZString>(results, RZ_LITERAL("message"));
  data::IRZList* events = ResultValue<data::IRZList>(results, RZ_LITERAL("event"));
  Replace(status_, Retain(status));
  Replace(message_, CloneOrNull(message));
  Replace(events_, CloneOrNull(events));
  RequiredStatus(status_);
}

void RegisterForEventsRequest::Run() {
  EventBackoff backoff(timing_);
  while (!Terminating()) {
    try {
      Pass(backoff);
    } catch (const base::IRZException& exception) {
      backoff.Fail(EventBackoff::Failure::kLibrary);
      if (!Terminating()) {
        util::LogAt(util::kLogError, "RegisterForEventsRequest, RZException occured : %@",
                    exception.Message());
        AwaitNextPass(backoff.Wait());
      }
    } catch (...) {
      backoff.Fail(EventBackoff::Failure::kOther);
      if (!Terminating()) AwaitNextPass(backoff.Wait());
    }
  }
}

void RegisterForEventsRequest::Pass(EventBackoff& backoff) {
  base::AutoReleaseScope pool;
  // After a failure this replaces the control service; the service itself
  // is taken again by the poll.
  GetService(backoff.Reconnect(), backoff.LaunchTimeout());
  backoff.Reset();
  // The poll: the synchronous path every request takes.
  QORRequest::Perform();
  if (events_ != nullptr && !Terminating()) Deliver();
}

void RegisterForEventsRequest::Deliver() {
  EventData event;
  const std::int32_t status = status_->IntValue();
  for (std::int32_t i = 0; i < events_->GetCount(); ++i) {
    FillEvent(rzfoundation::CheckedCast<data::IRZMap>(events_->ItemAt(i)), status, message_, event);
    callback_(handler_, &event);
  }
}

void RegisterForEventsRequest::AwaitNextPass(double seconds) {
  thread::RZSynchronized hold(thread::Thread::Current());
  // Shutdown sets the flag before it notifies inside this monitor, so testing
  // it again here loses no wake-up.
  if (!Terminating()) hold.WaitFor(seconds);
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
