// Callbacks that call the library again from the library's own threads:
// invocations from an invocation's callback, the control exports from an
// event callback, and each half of the shutdown from inside its own
// callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "support/log_capture.h"
#include "support/requests_received.h"
#include "support/served_pipes.h"
#include "support/thread_ends.h"
#include "support/wait.h"

namespace {

namespace data = rzfoundation::data;
using rzfoundation::CheckedCast;
using rzfoundation::IRZType;

// What the callbacks did, in order, for the test's thread to wait on.
class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    added_.notify_all();
  }
  // The entries once there are count of them; fewer, and a failure, when
  // they do not come.
  std::vector<std::string> Await(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(test_agent::AwaitCondition(added_, lock, "the callbacks",
                                           [&] { return entries_.size() >= count; }));
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> entries_;
};

Journal journal;

// The text of a block the library handed out, which is then given back.
std::string Take(char* block) {
  if (block == nullptr) return "(NULL)";
  std::string text(block);
  FreeBuffer(block);
  return text;
}

// A thread's end, told by a guard that lives as long as the thread; armed
// only where the test waits for that end.
struct ThreadEnd {
  ~ThreadEnd() {
    if (armed) journal.Add("thread ended");
  }
  bool armed = false;
};
thread_local ThreadEnd threadEnd;

// The library's threads that ran the callbacks, which a case outlives.
test_agent::ThreadEnds libraryThreads;

class ReentrantTest : public test_agent::ServedPipesTest {
 protected:
  void TearDown() override { EXPECT_TRUE(libraryThreads.AwaitAll()); }
};

void NestedCallback(const char*, const char* token, const char* response) {
  libraryThreads.NoteCallingThread();
  journal.Add(std::string("nested ") + token + " " + response);
}

void InvokingCallback(const char*, const char* token, const char* response) {
  libraryThreads.NoteCallingThread();
  journal.Add(std::string("outer ") + token + " " + response);
  journal.Add("inner " + Take(Invoke("svc", "fn", "inner")));
  journal.Add("token " + Take(InvokeAsync(&NestedCallback, "svc", "fn", "nested")));
}

TEST_F(ReentrantTest, AnInvocationCallbackInvokesSynchronouslyAndAsynchronously) {
  std::vector<std::string> entries;
  const std::string log = test_agent::CaptureLog([&] {
    EXPECT_EQ(Take(InvokeAsync(&InvokingCallback, "svc", "fn", "outer")), "1");
    entries = journal.Await(4);
  });
  EXPECT_EQ(log, "");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], "outer 1 re:outer");
  EXPECT_EQ(entries[1], "inner re:inner");
  // The nested callback may come before InvokeAsync has returned.
  const std::vector<std::string> last(entries.begin() + 2, entries.end());
  EXPECT_NE(std::find(last.begin(), last.end(), "token 2"), last.end());
  EXPECT_NE(std::find(last.begin(), last.end(), "nested 2 re:nested"), last.end());
}

void TerminatingCallback(const char*, const char*, const char* response) {
  libraryThreads.NoteCallingThread();
  journal.Add(std::string("before ") + response);
  Terminate();
  journal.Add("after " + Take(Invoke("svc", "fn", "again")));
}

// The invocation's connection has gone back before the callback runs, so
// closing the service from inside it waits for nothing.
TEST_F(ReentrantTest, TerminateFromInsideAnInvocationCallbackClosesAndTheNextInvokeReopens) {
  EXPECT_EQ(Take(InvokeAsync(&TerminatingCallback, "svc", "fn", "first")), "1");
  const std::vector<std::string> entries = journal.Await(2);
  EXPECT_EQ(entries, (std::vector<std::string>{"before re:first", "after re:again"}));
  EXPECT_EQ(Take(Invoke("svc", "fn", "third")), "re:third");
  // The service closed by Terminate left its connection; a new one served
  // the rest.
  EXPECT_EQ(mainAgent_.ConnectionCount(), 2);
}

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

IRZType* EventList(const std::vector<const char*>& types) {
  std::vector<IRZType*> events;
  for (const char* type : types) {
    events.push_back(data::MapWithKeysAndValues(RZ_LITERAL("type"), Text(type), RZ_LITERAL("appid"),
                                                Text("app"), nullptr));
  }
  return data::ListWithItems(static_cast<std::int32_t>(events.size()), events.data());
}

// The host's event callback, as the test sets it.
std::function<void(EventData*)> onEvent;

void DeliverEvent(void*, EventData* event) { onEvent(event); }

int handlerTarget;

StatusData Register() {
  EventHandler handler = {&DeliverEvent, &handlerTarget};
  StatusData status = {};
  RegisterForEvents("svc", &handler, &status);
  return status;
}

// While the callback runs the event thread holds no connection, so the
// callback may send the event it got on, invoke and check for updates.
TEST_F(ReentrantTest, AnEventCallbackDispatchesInvokesAndChecksForUpdates) {
  onEvent = [](EventData* event) {
    StatusData status = {};
    DispatchEvent("svc", event, &status);
    journal.Add("dispatched " + std::to_string(status.error) + " " +
                (status.message != nullptr ? status.message : "(NULL)"));
    FreeStatusData(&status);
    journal.Add("invoked " + Take(Invoke("svc", "fn", event->type)));
    UpdateExtensionsData update = {};
    CheckForUpdates("svc", "https://u.invalid", "e", &update);
    journal.Add("checked " + std::to_string(update.status) + " " +
                (update.message != nullptr ? update.message : "(NULL)"));
    FreeUpdateExtensionsData(&update);
    FreeEventData(event);
  };
  AnswerNextPoll(EventList({"first", "second"}));
  std::vector<std::string> entries;
  const std::string log = test_agent::CaptureLog([&] {
    ASSERT_EQ(Register().error, 0);
    entries = journal.Await(6);
  });
  EXPECT_EQ(log, "");
  EXPECT_EQ(entries, (std::vector<std::string>{"dispatched 0 answered", "invoked re:first",
                                               "checked 0 answered", "dispatched 0 answered",
                                               "invoked re:second", "checked 0 answered"}));
  std::vector<std::string> dispatched;
  for (const test_agent::Received& request : test_agent::RequestsReceived(controlAgent_)) {
    data::IRZMap* params = test_agent::ParamsOf(request.value.Get());
    auto* event = CheckedCast<data::IRZMap>(params->Get(RZ_LITERAL("event")));
    if (event != nullptr) {
      dispatched.push_back(CheckedCast<data::IRZString>(event->Get(RZ_LITERAL("type")))->GetUTF8());
    }
  }
  EXPECT_EQ(dispatched, (std::vector<std::string>{"first", "second"}));
}

// The event thread cannot join itself: Terminate2 returns inside the
// callback, the rest of the list is still delivered, and the thread ends
// when it next tests the flag.
TEST_F(ReentrantTest, Terminate2FromInsideAnEventCallbackReturnsAndTheEventThreadEnds) {
  onEvent = [](EventData* event) {
    threadEnd.armed = true;
    libraryThreads.NoteCallingThread();
    journal.Add(std::string("event ") + event->type);
    if (std::strcmp(event->type, "first") == 0) {
      Terminate2();
      journal.Add("terminated");
    }
    FreeEventData(event);
  };
  AnswerNextPoll(EventList({"first", "second"}));
  ASSERT_EQ(Register().error, 0);
  const std::vector<std::string> entries = journal.Await(4);
  EXPECT_EQ(entries, (std::vector<std::string>{"event first", "terminated", "event second",
                                               "thread ended"}));
  std::size_t polls = 0;
  for (const test_agent::Received& request : test_agent::RequestsReceived(controlAgent_)) {
    IRZType* call = CheckedCast<data::IRZList>(request.value.Get())->ItemAt(0);
    polls += call->Equals(RZ_LITERAL("kwex.waitforevent")) ? 1 : 0;
  }
  EXPECT_EQ(polls, 1u);
  StatusData status = {};
  test_agent::ExpectLogged(test_agent::CaptureLog([&] { status = Register(); }),
                           "rzfoundation::base::RZIllegalState: Tried to aquire CtrlService "
                           "although terminate is in progress");
  EXPECT_EQ(status.error, 1);
}

}  // namespace
