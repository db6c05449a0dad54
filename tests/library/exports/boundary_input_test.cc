// What a careless host may hand the exports: malformed UTF-8 in every string
// argument and record string, NULL in every pointer and required record
// field, and the same records passed to call after call.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "hestalclient.h"
#include "support/host_event.h"
#include "support/log_capture.h"
#include "support/requests_received.h"
#include "support/served_pipes.h"
#include "support/test_agent.h"
#include "support/thread_ends.h"
#include "support/wait.h"

namespace {

namespace data = rzfoundation::data;
using rzfoundation::CheckedCast;
using rzfoundation::IRZType;
using test_agent::CaptureLog;
using test_agent::ExpectLogged;
using test_agent::TestAgent;

data::IRZString* Text(const char* text) { return data::StringWithUTF8(text); }

// The responses the asynchronous callbacks were given, in order.
std::mutex asyncMutex;
std::condition_variable asyncCalled;
std::vector<std::string> asyncResponses;
// The threads the callbacks came on, which a case outlives.
test_agent::ThreadEnds asyncThreads;

void RecordResponse(const char*, const char*, const char* response) {
  asyncThreads.NoteCallingThread();
  std::lock_guard<std::mutex> lock(asyncMutex);
  asyncResponses.push_back(response);
  asyncCalled.notify_all();
}

// The response of callback number count; "(none)", and a failure, when it
// did not come.
std::string AwaitResponse(std::size_t count) {
  std::unique_lock<std::mutex> lock(asyncMutex);
  EXPECT_TRUE(test_agent::AwaitCondition(asyncCalled, lock, "the callback",
                                         [count] { return asyncResponses.size() >= count; }));
  return asyncResponses.size() >= count ? asyncResponses[count - 1] : "(none)";
}

void IgnoreEvent(void*, EventData*) {}
// Only its address is used: a registration with a null handler field is refused, so some object
// has to stand there.
int handlerTarget;

class BoundaryTest : public test_agent::ServedPipesTest {
 protected:
  void TearDown() override { EXPECT_TRUE(asyncThreads.AwaitAll()); }
};

// Malformed UTF-8 and what the library makes of it: the decoder refuses a
// sequence cut short by the end of the text, a lead byte followed by a byte
// that does not continue it, and a longer form than its value needs (but
// for the two-byte NUL); everything else decodes to code units, which
// travel re-encoded.
struct Form {
  const char* name;
  // Handed to the exports as a C string, so a form cannot contain a zero byte of its own.
  std::string bytes;
  bool decodes;
  // Left empty and not looked at when decodes is false.
  std::u16string units;
};

const Form kForms[] = {
    {"OverlongSlash", "\xC0\xAF", false, u""},
    {"OverlongNul", "\xC0\x80", true, std::u16string(1, u'\0')},
    {"OverlongThreeByteSlash", "\xE0\x80\xAF", false, u""},
    {"OverlongFourByteSlash", "\xF0\x80\x80\xAF", false, u""},
    {"LoneContinuation", "\x80", true, u"\u0080"},
    {"ContinuationRun", "\xBF\xBF", true, u"\u00BF\u00BF"},
    {"LeadByteBeforeAscii",
     "\xC3"
     "A",
     false, u""},
    {"EncodedHighSurrogate", "\xED\xA0\x80", true, std::u16string(1, char16_t{0xD800})},
    {"EncodedSurrogatePair", "\xED\xA0\xBD\xED\xB8\x80", true,
     std::u16string{char16_t{0xD83D}, char16_t{0xDE00}}},
    {"BeyondUnicode", "\xF4\x90\x80\x80", true, u"\uFFFD"},
    {"FFWithFiveFollowing",
     "\xFF"
     "abcde",
     false, u""},
    {"FiveByteSlash", "\xF8\x80\x80\x80\xAF", true, u"\uFFFD"},
    {"FFWithFiveContinuations", "\xFF\xBF\xBF\xBF\xBF\xBF", true, u"\uFFFD"},
    {"TruncatedTwoByte", "ab\xC3", false, u""},
    {"TruncatedThreeByte", "\xE2\x82", false, u""},
    {"TruncatedFourByte", "\xF0\x9F\x98", false, u""},
    {"FFAtTheEnd", "\xFF", false, u""},
    {"FEAtTheEnd", "x\xFE", false, u""},
    {"SixByteLeadCutShort", "\xFC\x80\x80\x80\x80", false, u""},
};

// Named, not dumped, in the names of the cases.
void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

// Each export over its strings in the order of its signature, where each
// travels ("event/" for the fields of the dispatched event map) and whether
// the call returned its failure value.
struct StringExport {
  // Also compared by the test to pick out InvokeAsync, so the spelling matters.
  const char* name;
  // Selects the agent on whose pipe the request is looked for.
  bool onMainPipe;
  // The position of a key is the index of its string in the arguments given to failed, so both
  // must be kept in the same order.
  std::vector<const char*> keys;
  // A plain function pointer, which the lambdas below convert to because they capture nothing. The
  // strings are not const since the fields of EventData are filled from them directly.
  bool (*failed)(char* const* arguments);
};

const StringExport kStringExports[] = {
    {"Invoke",
     true,
     {"qor.serviceId", "qor.function", "qor.request"},
     [](char* const* a) {
       char* response = Invoke(a[0], a[1], a[2]);
       FreeBuffer(response);
       return response == nullptr;
     }},
    {"InvokeAsync",
     true,
     {"qor.serviceId", "qor.function", "qor.request"},
     [](char* const* a) {
       char* token = InvokeAsync(&RecordResponse, a[0], a[1], a[2]);
       FreeBuffer(token);
       return token == nullptr;
     }},
    {"DispatchEvent",
     false,
     {"qor.serviceId", "event/type", "event/appid", "event/extensionid", "event/data"},
     [](char* const* a) {
       // The strings after the service id fill type, appid, extensionid and data, in the order of
       // the keys above.
       EventData event = {a[1], 0, a[2], a[3], a[4], 0, nullptr, nullptr};
       StatusData status = {};
       DispatchEvent(a[0], &event, &status);
       FreeStatusData(&status);
       return status.error == 1;
     }},
    {"CheckForUpdates",
     false,
     {"qor.serviceId", "updateurl", "etag"},
     [](char* const* a) {
       UpdateExtensionsData result = {};
       CheckForUpdates(a[0], a[1], a[2], &result);
       // This export reports failure as status 1 in its record, and only a successful call has put
       // strings there to be freed.
       if (result.status != 1) FreeUpdateExtensionsData(&result);
       return result.status == 1;
     }},
    {"VUQConnect",
     false,
     {"qor.serviceId"},
     [](char* const* a) {
       // The VUQ exports return their record by value, so there is nothing to clear beforehand,
       // but its message still has to be freed.
       StatusData status = VUQConnect(a[0], true);
       FreeStatusData(&status);
       return status.error == 1;
     }},
    {"VUQDisconnect",
     false,
     {"qor.serviceId", "vuqref"},
     [](char* const* a) {
       StatusData status = VUQDisconnect(a[0], a[1]);
       FreeStatusData(&status);
       return status.error == 1;
     }},
    {"VUQFetchAccessToken",
     false,
     {"qor.serviceId", "vuqref", "clientid", "clientsecret", "useraccountguid",
      "serviceaccountguid", "vuqscope"},
     [](char* const* a) {
       StatusData status = VUQFetchAccessToken(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
       FreeStatusData(&status);
       return status.error == 1;
     }},
    {"VUQFetchAccounts",
     false,
     {"qor.serviceId", "vuqref", "clientid"},
     [](char* const* a) {
       StatusData status = VUQFetchAccounts(a[0], a[1], a[2]);
       FreeStatusData(&status);
       return status.error == 1;
     }},
    {"VUQSetProxyCredentials",
     false,
     {"qor.serviceId", "proxyusername", "proxypassword"},
     [](char* const* a) {
       StatusData status = VUQSetProxyCredentials(a[0], a[1], a[2]);
       FreeStatusData(&status);
       return status.error == 1;
     }},
    // Last: its event thread keeps polling until the end of the test.
    {"RegisterForEvents",
     false,
     {"qor.serviceId"},
     [](char* const* a) {
       // The record is gone when this lambda returns while the event thread polls on. That works
       // because the library takes the two fields during the call, and because the target they
       // point to is a global.
       EventHandler handler = {&IgnoreEvent, &handlerTarget};
       StatusData status = {};
       RegisterForEvents(a[0], &handler, &status);
       return status.error == 1;
     }},
};

// The string under key ("event/..." inside "event") of a request.
const data::IRZString* ParamOf(IRZType* request, const std::string& key) {
  data::IRZMap* params = test_agent::ParamsOf(request);
  const std::string prefix = "event/";
  if (key.compare(0, prefix.size(), prefix) == 0) {
    // Event fields sit one map deeper: "event/type" is looked up as "type" in the map under
    // "event".
    params = CheckedCast<data::IRZMap>(params->Get(RZ_LITERAL("event")));
    return CheckedCast<data::IRZString>(params->Get(Text(key.substr(prefix.size()).c_str())));
  }
  return CheckedCast<data::IRZString>(params->Get(Text(key.c_str())));
}

std::u16string Units(const data::IRZString* text) {
  std::u16string units;
  // Null reads as empty text. Since no decodable form has empty units, a missing parameter still
  // fails the comparison instead of crashing it.
  for (std::int32_t i = 0; text != nullptr && i < text->GetLength(); ++i) {
    units += static_cast<char16_t>(text->CharAt(i));
  }
  return units;
}

class MalformedUtf8Test : public BoundaryTest, public ::testing::WithParamInterface<Form> {};

// One form per process: the registration among the exports starts the one
// event thread a process can end.
TEST_P(MalformedUtf8Test, EveryStringArgumentEitherFailsUnsentOrTravelsDecoded) {
  const Form& form = GetParam();
  // Counts the InvokeAsync calls that succeeded so far; each of them owes exactly one callback.
  std::size_t callbacks = 0;
  for (const StringExport& e : kStringExports) {
    for (std::size_t index = 0; index < e.keys.size(); ++index) {
      SCOPED_TRACE(std::string(e.name) + " argument " + std::to_string(index) + " (" +
                   e.keys[index] + ")");
      std::vector<std::string> texts(e.keys.size(), "a");
      // Just one argument at a time is malformed and the others are a plain "a", so a failure or
      // an altered parameter can be traced to this index.
      texts[index] = form.bytes;
      std::vector<char*> arguments;
      // The pointers are taken after the last change to texts, because assigning to a string may
      // move its buffer.
      for (std::string& text : texts) arguments.push_back(&text[0]);
      const TestAgent& agent = e.onMainPipe ? mainAgent_ : controlAgent_;
      // Requests are found by their position after this count. Polls of the registration would add
      // to it on the control pipe, which is another reason for that export to come last with its
      // single argument.
      const std::size_t before = test_agent::RequestsReceived(agent).size();
      const std::size_t allBefore = RequestCount();

      bool failed = false;
      const std::string log = CaptureLog([&] { failed = e.failed(arguments.data()); });
      if (!form.decodes) {
        EXPECT_TRUE(failed);
        ExpectLogged(log, "rzfoundation::base::RZIllegalArgument: decode failed\r\n");
        EXPECT_EQ(RequestCount(), allBefore);
        // Nothing was sent, so there is neither a request to await nor a callback to count.
        continue;
      }
      EXPECT_FALSE(failed);
      EXPECT_EQ(log, "");
      // Awaited and not just read, because an asynchronous call can return before the agent has
      // the request.
      IRZType* request = AwaitRequestAfter(agent, before);
      ASSERT_NE(request, nullptr);
      EXPECT_EQ(Units(ParamOf(request, e.keys[index])), form.units);
      if (std::strcmp(e.name, "InvokeAsync") == 0) {
        // The response is "re:" and the request, as far as its first NUL.
        const std::u16string sent = index == 2 ? form.units : u"a";
        // The expected bytes go through the library's own encoder, so a form such as a lone
        // surrogate is compared as the library writes it. The form is in the request only at index
        // 2; for the other two indexes the response is "re:a".
        const std::string expected =
            std::string("re:") +
            data::StringWithChars(reinterpret_cast<const rzfoundation::UniChar*>(sent.data()),
                                  static_cast<std::int64_t>(sent.size()))
                ->GetUTF8();
        EXPECT_EQ(AwaitResponse(++callbacks), expected);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MalformedUtf8Test, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           // The name becomes part of the test's name, where GoogleTest takes only
                           // letters, digits and underscores and wants no duplicates.
                           return std::string(info.param.name);
                         });

// The NULLs not covered with the other failures of the exports: each
// fails the call, with its line, before anything is sent.
TEST_F(BoundaryTest, NullInEveryPointerAndRequiredRecordFieldFailsUnsent) {
  struct Case {
    const char* name;
    // Whether the export returned its failure value, where it has one.
    bool (*failed)();
    const char* logged;
  };
  // Static, so that the lambdas can use them without a capture and still convert to function
  // pointers. They are arrays because the record fields are not const.
  static char type[] = "click";
  static char appid[] = "app";
  // The line ends right after the colon because this exception carries no message.
  const char* const nullPtr = "rzfoundation::base::RZNullPtr: \r\n";
  const Case cases[] = {
      {"Invoke serviceId", [] { return Invoke(nullptr, "fn", "r") == nullptr; }, nullPtr},
      {"Invoke function", [] { return Invoke("svc", nullptr, "r") == nullptr; }, nullPtr},
      {"InvokeAsync serviceId",
       [] { return InvokeAsync(&RecordResponse, nullptr, "fn", "r") == nullptr; }, nullPtr},
      {"InvokeAsync request",
       [] { return InvokeAsync(&RecordResponse, "svc", "fn", nullptr) == nullptr; }, nullPtr},
      {"RegisterForEvents handler and status",
       [] {
         RegisterForEvents("svc", nullptr, nullptr);
         // Without a status record the export has no place for a failure value, so true is
         // returned and the log line alone proves the failure.
         return true;
       },
       nullPtr},
      {"RegisterForEvents status, handler field",
       [] {
         EventHandler handler = {&IgnoreEvent, nullptr};
         // Two things are null here; the logged line shows that the missing handler field is the
         // one reported.
         RegisterForEvents("svc", &handler, nullptr);
         return true;
       },
       "rzfoundation::base::RZIllegalArgument: RegisterForEventsRequest called without callback "
       "handler\r\n"},
      {"DispatchEvent event",
       [] {
         StatusData status = {};
         DispatchEvent("svc", nullptr, &status);
         return status.error == 1;
       },
       nullPtr},
      {"DispatchEvent status",
       [] {
         // Type and appid are set and the optional strings may be null, so the missing status is
         // the only thing that can fail the call.
         EventData event = {type, 0, appid, nullptr, nullptr, 0, nullptr, nullptr};
         DispatchEvent("svc", &event, nullptr);
         return true;
       },
       nullPtr},
      {"DispatchEvent type",
       [] {
         EventData event = {nullptr, 0, appid, nullptr, nullptr, 0, nullptr, nullptr};
         StatusData status = {};
         DispatchEvent("svc", &event, &status);
         return status.error == 1;
       },
       nullPtr},
      {"DispatchEvent appid",
       [] {
         EventData event = {type, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr};
         StatusData status = {};
         DispatchEvent("svc", &event, &status);
         return status.error == 1;
       },
       nullPtr},
      {"CheckForUpdates serviceId",
       [] {
         // Cleared first, so a status of 1 afterwards was written by the call.
         UpdateExtensionsData result = {};
         CheckForUpdates(nullptr, "https://u.invalid", "e", &result);
         return result.status == 1;
       },
       nullPtr},
      {"CheckForUpdates updateUrl",
       [] {
         UpdateExtensionsData result = {};
         CheckForUpdates("svc", nullptr, "e", &result);
         return result.status == 1;
       },
       nullPtr},
      {"CheckForUpdates result",
       [] {
         CheckForUpdates("svc", "https://u.invalid", "e", nullptr);
         return true;
       },
       nullPtr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool failed = false;
    ExpectLogged(CaptureLog([&] { failed = c.failed(); }), c.logged);
    EXPECT_TRUE(failed);
  }
  EXPECT_EQ(RequestCount(), 0u);
  // Stricter than the request count: the arguments must be refused before a connection is even
  // opened.
  EXPECT_EQ(mainAgent_.ConnectionCount() + controlAgent_.ConnectionCount(), 0);
  // A refused InvokeAsync must not call its callback either, as the null token is its whole
  // answer.
  EXPECT_TRUE(asyncResponses.empty());
}

// A host keeps one record of each kind and passes it to call after call,
// freeing what the library put in it in between.
TEST_F(BoundaryTest, RecordsReusedAcrossCallsCarryEachCallsOwnValues) {
  test_agent::HostEvent host;
  StatusData status = {};
  UpdateExtensionsData update = {};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::size_t before = test_agent::RequestsReceived(controlAgent_).size();
    // The optional strings come and go.
    host.event.extensionid = round == 1 ? host.extensionid : nullptr;
    host.event.data = round != 0 ? host.data : nullptr;
    status.error = 0;
    DispatchEvent("svc", &host.event, &status);
    EXPECT_EQ(status.error, 0);
    EXPECT_EQ(status.status, 0);
    ASSERT_NE(status.message, nullptr);
    EXPECT_STREQ(status.message, "answered");
    FreeStatusData(&status);
    IRZType* sent = AwaitRequestAfter(controlAgent_, before);
    ASSERT_NE(sent, nullptr);
    auto* event = CheckedCast<data::IRZMap>(test_agent::ParamsOf(sent)->Get(RZ_LITERAL("event")));
    EXPECT_EQ(event->GetCount(), 4 + (round == 1 ? 1 : 0) + (round != 0 ? 1 : 0));

    CheckForUpdates("svc", "https://u.invalid", "e", &update);
    EXPECT_EQ(update.status, 0);
    EXPECT_EQ(update.etag, nullptr);
    ASSERT_NE(update.message, nullptr);
    EXPECT_STREQ(update.message, "answered");
    FreeUpdateExtensionsData(&update);
  }
  // The handler record first fails a registration, then registers; the
  // library took its fields, so the host may change them afterwards.
  EventHandler handler = {&IgnoreEvent, nullptr};
  status = {};
  CaptureLog([&] { RegisterForEvents("svc", &handler, &status); });
  EXPECT_EQ(status.error, 1);
  struct Delivered {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> types;
  } delivered;
  handler = {[](void* target, EventData* event) {
               auto* d = static_cast<Delivered*>(target);
               std::lock_guard<std::mutex> lock(d->mutex);
               d->types.push_back(event->type);
               FreeEventData(event);
               d->arrived.notify_all();
             },
             &delivered};
  IRZType* events[] = {
      data::MapWithKeysAndValues(RZ_LITERAL("type"), Text("one"), RZ_LITERAL("appid"), Text("a"),
                                 nullptr),
      data::MapWithKeysAndValues(RZ_LITERAL("type"), Text("two"), RZ_LITERAL("appid"), Text("a"),
                                 nullptr),
  };
  AnswerNextPoll(data::ListWithItems(2, events));
  status = {};
  RegisterForEvents("svc", &handler, &status);
  handler = {nullptr, nullptr};
  EXPECT_EQ(status.error, 0);
  std::unique_lock<std::mutex> lock(delivered.mutex);
  EXPECT_TRUE(test_agent::AwaitCondition(delivered.arrived, lock, "two events",
                                         [&] { return delivered.types.size() >= 2; }));
  EXPECT_EQ(delivered.types, (std::vector<std::string>{"one", "two"}));
  lock.unlock();
  Terminate2();
}

}  // namespace
