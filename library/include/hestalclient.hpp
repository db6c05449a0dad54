// hestalclient.hpp: hestalclient.h for C++17 hosts, header-only. Each
// function here is the C function of the same name (hestalclient.h says
// what it sends, how long it may wait and how it fails), with three things
// taken care of:
//
// - What the library hands out has an owner that gives it back with the
//   right free call, exactly once: Buffer (FreeBuffer), Status
//   (FreeStatusData), Event (FreeEventData), Updates
//   (FreeUpdateExtensionsData). Text results are std::optional<std::string>.
// - Callbacks are std::function. The C trampoline keeps each one alive
//   exactly as long as the library may call it: an InvokeAsync function
//   until its single call has returned, an event function until
//   Terminate2 (this header's).
// - No exception crosses into the library: one that a callback throws is
//   caught in the trampoline and handed to the failure reporter (by
//   default a line on std::cerr), on the library's thread.
//
// What this header's own functions throw (std::bad_alloc from a copy) is
// thrown on the host's thread, as any C++ call's; the library's failures
// are failure values and ERROR lines, as in C.
//
//   hestalclient::RegisterForEvents("svc", [](hestalclient::Event event) {
//     std::cout << event.Type().value_or("?") << "\n";
//   });
//   std::optional<std::string> response = hestalclient::Invoke("echo", "upper", "hi");
//   hestalclient::Terminate2();
//   hestalclient::Terminate();
#ifndef HESTALCLIENT_HPP_
#define HESTALCLIENT_HPP_

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hestalclient.h"

namespace hestalclient {

// A string the library handed out (Invoke's response, InvokeAsync's
// token), freed with FreeBuffer when its owner goes or lets go of it.
class Buffer {
 public:
  Buffer() noexcept = default;
  // Takes text over; NULL owns nothing.
  explicit Buffer(char* text) noexcept : text_(text) {}
  Buffer(Buffer&& other) noexcept : text_(other.Release()) {}
  Buffer& operator=(Buffer&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { ::FreeBuffer(text_); }

  // Borrowed: valid while this owns it.
  const char* Get() const noexcept { return text_; }
  explicit operator bool() const noexcept { return text_ != nullptr; }
  // A copy of the text; nothing for NULL.
  std::optional<std::string> Text() const {
    if (text_ == nullptr) return std::nullopt;
    return std::string(text_);
  }
  // The string, for the caller to give back with FreeBuffer.
  char* Release() noexcept { return std::exchange(text_, nullptr); }
  // Frees what is owned, then owns text.
  void Reset(char* text = nullptr) noexcept { ::FreeBuffer(std::exchange(text_, text)); }

 private:
  char* text_ = nullptr;
};

namespace detail {

inline void FreeRecord(StatusData* record) noexcept { ::FreeStatusData(record); }
inline void FreeRecord(EventData* record) noexcept { ::FreeEventData(record); }
inline void FreeRecord(UpdateExtensionsData* record) noexcept {
  ::FreeUpdateExtensionsData(record);
}

// text as a view, nothing for NULL.
inline std::optional<std::string_view> View(const char* text) noexcept {
  if (text == nullptr) return std::nullopt;
  return std::string_view(text);
}

}  // namespace detail

// A record whose strings are this owner's: freed with the record's free
// call when the owner goes, or before the record is filled again.
template <class Record>
class RecordOwner {
 public:
  // A zeroed record.
  RecordOwner() noexcept : record_() {}
  // Takes the strings of record over.
  explicit RecordOwner(const Record& record) noexcept : record_(record) {}
  RecordOwner(RecordOwner&& other) noexcept : record_(std::exchange(other.record_, Record())) {}
  RecordOwner& operator=(RecordOwner&& other) noexcept {
    if (this != &other) {
      detail::FreeRecord(&record_);
      record_ = std::exchange(other.record_, Record());
    }
    return *this;
  }
  RecordOwner(const RecordOwner&) = delete;
  RecordOwner& operator=(const RecordOwner&) = delete;
  ~RecordOwner() { detail::FreeRecord(&record_); }

  // The record as the library wrote it; its strings are borrowed.
  const Record& Get() const noexcept { return record_; }
  // The record freed and zeroed, for a C call to fill.
  Record* Out() noexcept {
    detail::FreeRecord(&record_);
    record_ = Record();
    return &record_;
  }

 protected:
  Record record_;
};

// A StatusData: of an identity call, DispatchEvent or RegisterForEvents.
// The views are valid while this owns the record.
class Status : public RecordOwner<StatusData> {
 public:
  using RecordOwner::RecordOwner;

  // The call failed inside the library; its ERROR line says why.
  bool Failed() const noexcept { return record_.error != 0; }
  // The agent's "status".
  std::int32_t Code() const noexcept { return record_.status; }
  std::optional<std::string_view> Message() const noexcept { return detail::View(record_.message); }
};

// An event delivered to an event function. The views are valid while this
// owns the record; keep the Event (it moves) to keep them.
class Event : public RecordOwner<EventData> {
 public:
  using RecordOwner::RecordOwner;

  std::optional<std::string_view> Type() const noexcept { return detail::View(record_.type); }
  std::optional<std::string_view> AppId() const noexcept { return detail::View(record_.appid); }
  std::optional<std::string_view> ExtensionId() const noexcept {
    return detail::View(record_.extensionid);
  }
  std::optional<std::string_view> Data() const noexcept { return detail::View(record_.data); }
  // The "status" and "message" of the poll answer that carried the event.
  std::int32_t PollStatus() const noexcept { return record_.status; }
  std::optional<std::string_view> PollMessage() const noexcept {
    return detail::View(record_.message);
  }
};

// The UpdateExtensionsData of CheckForUpdates. The views are valid while
// this owns the record.
class Updates : public RecordOwner<UpdateExtensionsData> {
 public:
  using RecordOwner::RecordOwner;

  // The agent's "status"; 1 also when the call failed inside the library.
  std::int32_t Code() const noexcept { return record_.status; }
  std::optional<std::string_view> Etag() const noexcept { return detail::View(record_.etag); }
  std::optional<std::string_view> Message() const noexcept { return detail::View(record_.message); }
};

// An event for DispatchEvent: type and appid are required, the others are
// left out when they hold no value.
struct OutgoingEvent {
  std::string type;
  std::string appid;
  std::optional<std::string> extensionId;
  std::optional<std::string> data;
};

// Called once with the outcome of InvokeAsync, on the invocation's thread:
// the service, the token and the response or error envelope, valid during
// the call (see AsyncCallback).
using AsyncFunction = std::function<void(std::string_view serviceId, std::string_view asyncToken,
                                         std::string_view response)>;
// Called with each event of a registration, on its event thread, one at a
// time; the event is the function's to keep or let go.
using EventFunction = std::function<void(Event event)>;

// Told, on the library's thread, what a callback threw: callback is
// "InvokeAsync" or "RegisterForEvents", what the exception's what() (or a
// text that says it was no std::exception). What it throws is dropped.
using FailureReporter = void (*)(const char* callback, const char* what);

namespace detail {

// Null for the default reporter.
inline std::atomic<FailureReporter> failureReporter{nullptr};

inline void Report(const char* callback, const char* what) noexcept {
  try {
    if (FailureReporter reporter = failureReporter.load()) {
      reporter(callback, what);
    } else {
      std::cerr << "hestalclient: a " << callback << " callback threw: " << what << std::endl;
    }
  } catch (...) {
    // Nothing may leave a trampoline.
  }
}

inline void ReportCurrentException(const char* callback) noexcept {
  try {
    throw;
  } catch (const std::exception& exception) {
    Report(callback, exception.what());
  } catch (...) {
    Report(callback, "an exception that is no std::exception");
  }
}

// The functions of the InvokeAsync calls whose callback has not come yet,
// by token. Never destroyed: an invocation thread may call back while the
// process exits.
struct PendingCalls {
  std::mutex lock;
  // Guarded by lock.
  std::map<std::string, std::unique_ptr<AsyncFunction>, std::less<>> byToken;
};

inline PendingCalls& Pending() {
  static PendingCalls* const pending = new PendingCalls;
  return *pending;
}

// The AsyncCallback of every InvokeAsync made here: takes the call's
// function out of Pending, calls it and destroys it.
inline void AsyncTrampoline(const char* serviceId, const char* asyncToken,
                            const char* response) noexcept {
  try {
    std::unique_ptr<AsyncFunction> function;
    {
      PendingCalls& pending = Pending();
      std::lock_guard<std::mutex> hold(pending.lock);
      const auto found = pending.byToken.find(std::string_view(asyncToken));
      if (found != pending.byToken.end()) {
        function = std::move(found->second);
        pending.byToken.erase(found);
      }
    }
    if (function == nullptr) {
      Report("InvokeAsync", "a callback came for a token no call is waiting for");
      return;
    }
    (*function)(serviceId, asyncToken, response);
  } catch (...) {
    ReportCurrentException("InvokeAsync");
  }
}

// What one registration's event thread reaches through the handler pointer.
struct Registration {
  std::mutex lock;
  // Guarded by lock; emptied by Terminate2. The trampoline holds a count
  // while the function runs, so that Terminate2 may empty it meanwhile.
  std::shared_ptr<EventFunction> function;
};

// The registrations that started an event thread. Never destroyed, nor is
// any of them: a thread whose callback called Terminate2 delivers the rest
// of its poll after Terminate2 has returned, and threads may call while the
// process exits.
struct Registrations {
  std::mutex lock;
  // Guarded by lock.
  std::vector<std::unique_ptr<Registration>> all;
};

inline Registrations& AllRegistrations() {
  static Registrations* const registrations = new Registrations;
  return *registrations;
}

// The EventCallback of every registration made here. The event's strings
// go to an Event at once, so that they are freed whatever happens; after
// Terminate2 nothing else is done with them.
inline void EventTrampoline(void* handler, EventData* record) noexcept {
  Event event(std::exchange(*record, EventData()));
  try {
    auto* registration = static_cast<Registration*>(handler);
    std::shared_ptr<EventFunction> function;
    {
      std::lock_guard<std::mutex> hold(registration->lock);
      function = registration->function;
    }
    if (function != nullptr) (*function)(std::move(event));
  } catch (...) {
    ReportCurrentException("RegisterForEvents");
  }
}

}  // namespace detail

// The reporter from now on, for callbacks on any thread; nullptr for the
// default, a line on std::cerr. Returns the one before.
inline FailureReporter SetFailureReporter(FailureReporter reporter) noexcept {
  return detail::failureReporter.exchange(reporter);
}

// The response; nothing when the call failed (see its ERROR line) or the
// answer held none.
inline std::optional<std::string> Invoke(const std::string& serviceId, const std::string& function,
                                         const std::string& request) {
  return Buffer(::Invoke(serviceId.c_str(), function.c_str(), request.c_str())).Text();
}

// The token; nothing when the call failed, and then onResponse, destroyed
// before this returns, is never called. Otherwise onResponse is called
// once and destroyed after that call. An empty onResponse fails the call.
inline std::optional<std::string> InvokeAsync(const std::string& serviceId,
                                              const std::string& function,
                                              const std::string& request,
                                              AsyncFunction onResponse) {
  // Declared before the lock, so that a function the call does not take
  // is destroyed after the lock is released.
  std::unique_ptr<AsyncFunction> owned;
  if (onResponse) owned = std::make_unique<AsyncFunction>(std::move(onResponse));
  detail::PendingCalls& pending = detail::Pending();
  // Held across the call: a callback that comes before InvokeAsync has
  // returned waits here until its function is filed under its token.
  std::lock_guard<std::mutex> hold(pending.lock);
  Buffer token(::InvokeAsync(owned != nullptr ? &detail::AsyncTrampoline : nullptr,
                             serviceId.c_str(), function.c_str(), request.c_str()));
  if (!token) return std::nullopt;
  std::string text(token.Get());
  pending.byToken.emplace(text, std::move(owned));
  return text;
}

// Whether the event thread started (see its ERROR line when not). onEvent
// is then called with each event on that thread until Terminate2 (this
// header's), and destroyed once Terminate2 has returned and no call of it
// runs; when the registration fails, before this returns. An empty onEvent
// fails the registration.
inline bool RegisterForEvents(const std::string& serviceId, EventFunction onEvent) {
  auto registration = std::make_unique<detail::Registration>();
  if (onEvent) registration->function = std::make_shared<EventFunction>(std::move(onEvent));
  EventHandler handler = {registration->function != nullptr ? &detail::EventTrampoline : nullptr,
                          registration.get()};
  StatusData status = {};
  detail::Registrations& registrations = detail::AllRegistrations();
  {
    // Held across the call, so that Terminate2 empties every registration
    // that started before it.
    std::lock_guard<std::mutex> hold(registrations.lock);
    ::RegisterForEvents(serviceId.c_str(), &handler, &status);
    if (status.error == 0) registrations.all.push_back(std::move(registration));
  }
  return status.error == 0;
}

inline Status DispatchEvent(const std::string& serviceId, const OutgoingEvent& event) {
  // The library only reads the record's strings.
  auto text = [](const std::optional<std::string>& value) {
    return value ? const_cast<char*>(value->c_str()) : nullptr;
  };
  EventData record = {};
  record.type = const_cast<char*>(event.type.c_str());
  record.appid = const_cast<char*>(event.appid.c_str());
  record.extensionid = text(event.extensionId);
  record.data = text(event.data);
  Status status;
  ::DispatchEvent(serviceId.c_str(), &record, status.Out());
  return status;
}

inline Updates CheckForUpdates(const std::string& serviceId, const std::string& updateUrl,
                               const std::string& etag) {
  Updates result;
  ::CheckForUpdates(serviceId.c_str(), updateUrl.c_str(), etag.c_str(), result.Out());
  return result;
}

inline Status VUQConnect(const std::string& serviceId, bool flag) {
  return Status(::VUQConnect(serviceId.c_str(), flag));
}

inline Status VUQDisconnect(const std::string& serviceId, const std::string& vuqRef) {
  return Status(::VUQDisconnect(serviceId.c_str(), vuqRef.c_str()));
}

inline Status VUQFetchAccessToken(const std::string& serviceId, const std::string& vuqRef,
                                  const std::string& clientId, const std::string& clientSecret,
                                  const std::string& userAccountGuid,
                                  const std::string& serviceAccountGuid,
                                  const std::string& vuqScope) {
  return Status(::VUQFetchAccessToken(serviceId.c_str(), vuqRef.c_str(), clientId.c_str(),
                                      clientSecret.c_str(), userAccountGuid.c_str(),
                                      serviceAccountGuid.c_str(), vuqScope.c_str()));
}

inline Status VUQFetchAccounts(const std::string& serviceId, const std::string& vuqRef,
                               const std::string& clientId) {
  return Status(::VUQFetchAccounts(serviceId.c_str(), vuqRef.c_str(), clientId.c_str()));
}

inline Status VUQSetProxyCredentials(const std::string& serviceId, const std::string& proxyUserName,
                                     const std::string& proxyPassword) {
  return Status(
      ::VUQSetProxyCredentials(serviceId.c_str(), proxyUserName.c_str(), proxyPassword.c_str()));
}

inline void Terminate() { ::Terminate(); }

// ::Terminate2, then every event function registered here is destroyed,
// each as soon as no call of it runs; events that come later are freed
// unseen.
inline void Terminate2() {
  ::Terminate2();
  std::vector<std::shared_ptr<EventFunction>> ended;
  {
    detail::Registrations& registrations = detail::AllRegistrations();
    std::lock_guard<std::mutex> hold(registrations.lock);
    for (const std::unique_ptr<detail::Registration>& registration : registrations.all) {
      std::lock_guard<std::mutex> holdOne(registration->lock);
      ended.push_back(std::move(registration->function));
    }
  }
}

}  // namespace hestalclient

#endif  // HESTALCLIENT_HPP_
