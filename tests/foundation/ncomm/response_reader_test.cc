#include "foundation/ncomm/response_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "described.h"
#include "foundation/base/autorelease_pool.h"
#include "foundation/base/checked_cast.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/double_value.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/nil.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/memory_channel.h"
#include "foundation/io/raised_message.h"
#include "foundation/io/serializer.h"
#include "foundation/ncomm/listener.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"

namespace rzfoundation {
namespace ncomm {
namespace {

using io::Bytes;
using io::MemoryChannel;
using io::RaisedMessage;
using io::Serializer;

using io::Hex;

// The values below are autoreleased.
IRZType* Str(const char* utf8) { return data::StringWithUTF8(utf8); }

// AutoRelease leaves the release of the created object to the current pool, so this must be called
// while a pool is alive.
IRZType* Num(std::int64_t value) {
  return IRZType::AutoRelease(static_cast<IRZType*>(data::Int::Create(value)));
}

// Gives a number held as a double, so that progress can be sent in both numeric kinds, as Num(1)
// and as Real(0.25).
IRZType* Real(double value) {
  return IRZType::AutoRelease(static_cast<IRZType*>(data::Double::Create(value)));
}

// An empty vector gives a count of 0, which the tests use to send a list that lacks even the
// format.
IRZType* ListOf(std::vector<IRZType*> items) {
  return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
}

// Alternating keys and values.
IRZType* MapOf(std::vector<IRZType*> keysAndValues) {
  // Two items make one entry, so four items ask for a capacity of 2.
  data::IRZMutableMap* map =
      data::MutableMapWithCapacity(static_cast<std::int32_t>(keysAndValues.size() / 2));
  // The number of items must be even: each step reads items i and i + 1, so with three items the
  // second step would read index 3, past the end.
  for (std::size_t i = 0; i < keysAndValues.size(); i += 2) {
    map->PutIfAbsent(keysAndValues[i], keysAndValues[i + 1]);
  }
  return map;
}

// A response [format, map].
IRZType* Response(std::int64_t format, std::vector<IRZType*> keysAndValues) {
  // Puts the format at index 0 and the map at index 1, the positions that the index errors of
  // AListTooShortRaisesItsIndexError refer to.
  return ListOf({Num(format), MapOf(std::move(keysAndValues))});
}

// What the agent would send: the messages one after another, each written by
// the real serializer.
Bytes Stream(std::vector<IRZType*> messages) {
  // One serializer writes all messages to one channel, so Output holds them back to back. That is
  // why the size of a later message can be found by subtracting the size of the earlier ones.
  RZRef<MemoryChannel> channel(MemoryChannel::Create());
  Serializer* serializer = Serializer::Create(channel.Get(), channel.Get());
  for (IRZType* message : messages) serializer->Serialize(message);
  return channel->Output();
}

// The description of the value that bytes hold, as a reader sees it.
std::string DescribedAsRead(const Bytes& bytes) {
  // Reading the bytes back matters because the reader quotes the object it deserialized, whose
  // class can differ from that of the object the test built. Expected texts made this way follow
  // the deserialized classes.
  RZRef<MemoryChannel> channel(MemoryChannel::Create(bytes));
  return Described(Serializer::Create(channel.Get(), channel.Get())->Deserialize());
}

// Keeps what each progress report carried and can then run a test's own reaction, so that a test
// can make the listener throw in the middle of a read.
class RecordingListener final : public INCListener {
 public:
  // The request is kept as a pointer to compare identity, while the task name is copied into a
  // std::string that does not depend on the life of the reported object.
  struct Report {
    INCRequest* request;
    std::string taskName;
    double progress;
  };

  // Never throws, so that a test fixture can hold one.
  ~RecordingListener() noexcept override = default;

  // A report without a task name arrives with a null taskName and is stored as "(none)", a text
  // that no test sends as a name.
  void OnProgress(INCRequest* request, data::IRZString* taskName, double progress) override {
    reports.push_back({request, taskName != nullptr ? taskName->GetUTF8() : "(none)", progress});
    // The report is stored before react runs, so it stays counted even when react throws. An empty
    // react is skipped, since calling an empty std::function would throw std::bad_function_call.
    if (react) react(taskName);
  }

  // Grows over the whole test, in order of arrival. Tests that read several streams clear it
  // themselves when they count per stream.
  std::vector<Report> reports;
  // Runs inside each report, after it has been recorded.
  std::function<void(data::IRZString*)> react;
};

// Holds one request, one listener and one incoming stream at a time. A test calls Receive to set
// the stream, then ReadResult once for each result or failure it expects from it.
class ResponseReaderTest : public ::testing::Test {
 protected:
  // What later reads take, at most perRead bytes per channel read.
  void Receive(const Bytes& bytes, std::int64_t perRead = MemoryChannel::kUnlimited) {
    // Channel and serializer are replaced together, because a serializer works on the channel it
    // was created with. What was left unread of the previous stream is dropped with its channel.
    channel_.Reset(MemoryChannel::Create(bytes, perRead));
    serializer_ = Serializer::Create(channel_.Get(), channel_.Get());
  }

  // The next message, as a connection receives it.
  IRZType* Next() { return serializer_->Deserialize(); }

  // Reads messages until one ends the request.
  INCResult* ReadResult() {
    // The lambda is called once for each message needed, so a stream of four progress reports and
    // a result is read to its end by one call. An exception from Next or from the listener comes
    // out of here.
    return ncomm::ReadResult(request_, listener_, [this] { return Next(); });
  }

  // Counts the bytes the channel still holds. Zero after a result means the reader stopped exactly
  // at the end of the last message.
  std::int64_t Unread() const { return channel_->Unread(); }

  // The message of the failure of the next read, which must be followed in
  // the stream by a result: the failing message was consumed whole.
  template <class Exception>
  std::string FailureThenInStep() {
    // The first read has to raise. Its message is kept until the second read has shown where the
    // stream stands.
    const std::string message = RaisedMessage<Exception>([this] { ReadResult(); });
    INCResult* next = ReadResult();
    // The text "next" tells the following result apart from the failing messages, some of which
    // carry "ok" under the same key.
    EXPECT_TRUE(next->GetResults()->Equals(MapOf({Str("response"), Str("next")})))
        << Described(next);
    EXPECT_EQ(Unread(), 0);
    return message;
  }

  // Format 0 makes this a message that ends the request, so the read after a failure returns at
  // once.
  IRZType* FollowingResult() { return Response(0, {Str("response"), Str("next")}); }

  // Must stay the first member: it is constructed before request_ is created and destroyed after
  // the listener and the channel, so autoreleased objects have a pool for the whole life of the
  // fixture.
  base::AutoReleaseScope pool_;
  // Results are expected to carry this call, although no response contains it: it comes from the
  // request.
  NCRequest* const request_ = NCRequest::Create(RZ_LITERAL("qor.invoke"));
  RecordingListener listener_;

 private:
  RZRef<MemoryChannel> channel_;
  // Null until the first Receive, so Next must not be called before that.
  io::IRZSerializer* serializer_ = nullptr;
};

// Starts from bytes written out by hand instead of from Stream, so a change made alike to the
// writing and the reading side would still be noticed here.
TEST_F(ResponseReaderTest, ReadsTheResultOfTheWorkedExample) {
  const Bytes wire =
      Hex("00 00 00 06 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 07 00 00 00 01"
          " 00 00 00 04 00 00 00 08 72 65 73 70 6F 6E 73 65 00 00 00 04 00 00 00 02 6F 6B 00 00");
  // Stops the test if the typed bytes are not complete, since the checks below would then fail for
  // a misleading reason.
  ASSERT_EQ(wire.size(), 52u);
  // With at most one byte per channel read, each value longer than a byte has to be put together
  // from several reads.
  Receive(wire, 1);
  INCResult* result = ReadResult();
  EXPECT_TRUE(result->GetCall()->Equals(RZ_LITERAL("qor.invoke")));
  EXPECT_TRUE(result->GetResults()->Equals(MapOf({Str("response"), Str("ok")})));
  EXPECT_TRUE(listener_.reports.empty());
  EXPECT_EQ(Unread(), 0);
}

// Pairs a response to send with the map that the result must hold.
struct ResultCase {
  const char* name;
  std::function<IRZType*()> response;
  std::function<IRZType*()> results;
};

// The values are made by functions because this table is initialized before any fixture, and so
// before its pool, exists. Each call builds new objects in the pool of the running test.
const ResultCase kResultCases[] = {
    {"EmptyMap", [] { return Response(0, {}); }, [] { return MapOf({}); }},
    {"ThirdElementIgnored",
     [] {
       return ListOf({Num(0), MapOf({Str("response"), Str("ok")}), Str("extra")});
     },
     [] {
       return MapOf({Str("response"), Str("ok")});
     }},
    // Only the entries of the format are ever looked at.
    {"EntriesOfOtherFormatsUnchecked",
     [] {
       return Response(0, {Str("errWhy"), Num(5), Str("progress"), Str("x")});
     },
     [] {
       return MapOf({Str("errWhy"), Num(5), Str("progress"), Str("x")});
     }},
    {"NestedValues",
     [] {
       return Response(0, {Str("event"), MapOf({Str("id"), Num(7)}), Str("list"), ListOf({})});
     },
     [] {
       return MapOf({Str("event"), MapOf({Str("id"), Num(7)}), Str("list"), ListOf({})});
     }},
};

TEST_F(ResponseReaderTest, AResultEndsTheRequestWithTheRequestsCall) {
  for (const ResultCase& c : kResultCases) {
    SCOPED_TRACE(c.name);
    Receive(Stream({c.response()}));
    INCResult* result = ReadResult();
    EXPECT_TRUE(result->GetCall()->Equals(request_->GetCall()));
    // Equality is by content: the expected map is built separately from the one that was read.
    EXPECT_TRUE(result->GetResults()->Equals(c.results())) << Described(result);
    EXPECT_EQ(Unread(), 0);
  }
  // The listener is shared by all cases and never cleared in the loop, so this one check covers
  // every case, including those with a progress entry under format 0.
  EXPECT_TRUE(listener_.reports.empty());
}

TEST_F(ResponseReaderTest, ProgressReportsReachTheListenerUntilTheResult) {
  // Four reports and the result that ends them. The fourth report has an errWhy that is a number,
  // which would be a bad response under format 1 but is not looked at under format 2.
  const Bytes stream = Stream({
      Response(2, {Str("taskname"), Str("copy"), Str("progress"), Num(1)}),
      Response(2, {Str("progress"), Real(0.25)}),
      // The left-out progress is reported as none done.
      Response(2, {Str("taskname"), Str("idle")}),
      Response(2, {Str("progress"), Real(0.5), Str("errWhy"), Num(1)}),
      Response(0, {Str("response"), Str("done")}),
  });
  // The same bytes are replayed unlimited, one at a time and five at a time, so the outcome must
  // not depend on where a channel read happens to end.
  for (std::int64_t perRead : {MemoryChannel::kUnlimited, std::int64_t{1}, std::int64_t{5}}) {
    SCOPED_TRACE(perRead);
    listener_.reports.clear();
    Receive(stream, perRead);
    INCResult* result = ReadResult();
    EXPECT_TRUE(result->GetResults()->Equals(MapOf({Str("response"), Str("done")})));
    // Has to stop the test on a mismatch, because the loop below indexes four reports.
    ASSERT_EQ(listener_.reports.size(), 4u);
    // The integer 1 arrives as 1.0, and a missing task name or progress as "(none)" or 0.0. All
    // these fractions are exact in binary, so the doubles can be compared with EXPECT_EQ.
    const RecordingListener::Report expected[] = {{request_, "copy", 1.0},
                                                  {request_, "(none)", 0.25},
                                                  {request_, "idle", 0.0},
                                                  {request_, "(none)", 0.5}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(listener_.reports[i].request, expected[i].request) << i;
      EXPECT_EQ(listener_.reports[i].taskName, expected[i].taskName) << i;
      EXPECT_EQ(listener_.reports[i].progress, expected[i].progress) << i;
    }
    EXPECT_EQ(Unread(), 0);
  }
}

// InterpretResponse handles a single message. Null means that the request has not ended and
// another message must be read, while the report has already reached the listener.
TEST_F(ResponseReaderTest, OneProgressReportYieldsNoResult) {
  IRZType* report = Response(2, {Str("taskname"), Str("copy"), Str("progress"), Num(1)});
  EXPECT_EQ(InterpretResponse(request_, report, listener_), nullptr);
  ASSERT_EQ(listener_.reports.size(), 1u);
  EXPECT_EQ(listener_.reports[0].progress, 1.0);
}

// The message is expected from errWhy and the reason from errReason. A missing errWhy gives an
// empty message, and a missing errReason gives "kUnknown".
struct ErrorCase {
  const char* name;
  std::function<IRZType*()> response;
  const char* message;
  const char* reason;
};

const ErrorCase kErrorCases[] = {
    {"NothingSaid", [] { return Response(1, {}); }, "", "kUnknown"},
    {"TextOnly",
     [] {
       return Response(1, {Str("errWhy"), Str("no such service")});
     },
     "no such service", "kUnknown"},
    {"ReasonOnly",
     [] {
       return Response(1, {Str("errReason"), Str("kDenied")});
     },
     "", "kDenied"},
    {"Both",
     [] {
       return Response(1, {Str("errReason"), Str("kDenied"), Str("errWhy"), Str("not you")});
     },
     "not you", "kDenied"},
    {"EntriesOfOtherFormatsUnchecked",
     [] {
       return Response(
           1, {Str("errWhy"), Str("x"), Str("progress"), Str("y"), Str("taskname"), Num(3)});
     },
     "x", "kUnknown"},
};

TEST_F(ResponseReaderTest, AnErrorRaisesTheRemoteErrorAndKeepsTheStreamInStep) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.name);
    Receive(Stream({c.response(), FollowingResult()}));
    // Uses its own try block instead of RaisedMessage because the reason is checked as well as the
    // message. An exception of another type is not caught here and fails the test.
    try {
      ReadResult();
      ADD_FAILURE() << "nothing raised";
    } catch (const NCException& exception) {
      EXPECT_STREQ(exception.Message()->GetUTF8(), c.message);
      EXPECT_STREQ(exception.GetReason()->GetUTF8(), c.reason);
    }
    // The error came from a message that was read completely, so the next read on the same stream
    // starts at the following result.
    EXPECT_TRUE(ReadResult()->GetResults()->Equals(MapOf({Str("response"), Str("next")})));
  }
}

TEST_F(ResponseReaderTest, TheBadResponseTextQuotesTheCastAndTheWholeResponse) {
  Receive(Stream({ListOf({Num(0), data::Nil::Instance()}), FollowingResult()}));
  EXPECT_EQ(WithoutAddresses(FailureThenInStep<base::RZException>()),
            "Bad response (Cannot cast <rzfoundation::data::Nil> to "
            "<rzfoundation::data::IRZMap>): <rzfoundation::data::MutableList 0X@> { count = 2, "
            "values = (\\r\\n"
            "\\t0 : 0\\r\\n"
            "\\t1 : null\\r\\n"
            ") }");
}

// castText is the part of the message inside the parentheses. Its target class shows which check
// failed: IRZList for the response, IRZNumber for the format or progress, IRZMap for the map and
// IRZString for the texts.
struct BadCase {
  const char* name;
  std::function<IRZType*()> response;
  const char* castText;
};

const BadCase kBadCases[] = {
    {"NotAList", [] { return MapOf({}); },
     "Cannot cast <rzfoundation::data::MutableMap> to <rzfoundation::data::IRZList>"},
    {"FormatAString",
     [] {
       return ListOf({Str("0"), MapOf({})});
     },
     "Cannot cast <rzfoundation::data::UTF16String> to <rzfoundation::data::IRZNumber>"},
    {"FormatNull",
     [] {
       return ListOf({data::Nil::Instance(), MapOf({})});
     },
     "Cannot cast <rzfoundation::data::Nil> to <rzfoundation::data::IRZNumber>"},
    // The format is looked at before the map.
    {"BothMistyped",
     [] {
       return ListOf({Str("0"), Str("{}")});
     },
     "Cannot cast <rzfoundation::data::UTF16String> to <rzfoundation::data::IRZNumber>"},
    {"OneElementNotANumber", [] { return ListOf({Str("x")}); },
     "Cannot cast <rzfoundation::data::UTF16String> to <rzfoundation::data::IRZNumber>"},
    {"MapAList",
     [] {
       return ListOf({Num(0), ListOf({})});
     },
     "Cannot cast <rzfoundation::data::MutableList> to <rzfoundation::data::IRZMap>"},
    // The map is checked whatever the format.
    {"UnknownFormatWithoutMap",
     [] {
       return ListOf({Num(3), Num(0)});
     },
     "Cannot cast <rzfoundation::data::Int> to <rzfoundation::data::IRZMap>"},
    {"ErrWhyANumber",
     [] {
       return Response(1, {Str("errWhy"), Num(5)});
     },
     "Cannot cast <rzfoundation::data::Int> to <rzfoundation::data::IRZString>"},
    {"ErrReasonAList",
     [] {
       return Response(1, {Str("errReason"), ListOf({Str("k")})});
     },
     "Cannot cast <rzfoundation::data::MutableList> to <rzfoundation::data::IRZString>"},
    {"TaskNameANumber",
     [] {
       return Response(2, {Str("taskname"), Num(7), Str("progress"), Num(1)});
     },
     "Cannot cast <rzfoundation::data::Int> to <rzfoundation::data::IRZString>"},
    {"ProgressAString",
     [] {
       return Response(2, {Str("progress"), Str("half")});
     },
     "Cannot cast <rzfoundation::data::UTF16String> to <rzfoundation::data::IRZNumber>"},
    // A null value that is there is of the wrong kind, unlike a missing one.
    {"ProgressNull",
     [] {
       return Response(2, {Str("progress"), data::Nil::Instance()});
     },
     "Cannot cast <rzfoundation::data::Nil> to <rzfoundation::data::IRZNumber>"},
};

TEST_F(ResponseReaderTest, AMistypedValueIsABadResponseAndKeepsTheStreamInStep) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.name);
    const Bytes bad = Stream({c.response()});
    Receive(Stream({c.response(), FollowingResult()}));
    EXPECT_EQ(WithoutAddresses(FailureThenInStep<base::RZException>()),
              std::string("Bad response (") + c.castText + "): " + AsQuoted(DescribedAsRead(bad)));
  }
  EXPECT_TRUE(listener_.reports.empty());
}

TEST_F(ResponseReaderTest, AFormatBeyondTwoIsUnknownAndKeepsTheStreamInStep) {
  Receive(Stream({Response(3, {}), FollowingResult()}));
  EXPECT_EQ(WithoutAddresses(FailureThenInStep<base::RZException>()),
            "Unknown response format: <rzfoundation::data::MutableList 0X@> { count = 2, "
            "values = (\\r\\n"
            "\\t0 : 3\\r\\n"
            "\\t1 : <rzfoundation::data::MutableMap 0X@> { count = 0, pairs = (\\r\\n"
            ") }\\r\\n"
            ") }");
  for (std::int64_t format : {-1, 1000, 2147483647}) {
    SCOPED_TRACE(format);
    const Bytes unknown = Stream({Response(format, {Str("response"), Str("ok")})});
    Receive(Stream({Response(format, {Str("response"), Str("ok")}), FollowingResult()}));
    EXPECT_EQ(WithoutAddresses(FailureThenInStep<base::RZException>()),
              "Unknown response format: " + AsQuoted(DescribedAsRead(unknown)));
  }
}

// A missing element raises the list's own RZOutOfRange, without the "Bad response" text that cast
// failures get. The message gives the index and then the bounds: for a list holding just the
// format, index 1 is outside [0:1].
TEST_F(ResponseReaderTest, AListTooShortRaisesItsIndexError) {
  const struct {
    const char* name;
    std::function<IRZType*()> response;
    const char* message;
  } cases[] = {
      {"Empty", [] { return ListOf({}); }, "Index out of bounds 0  [0:0]"},
      {"FormatOnly", [] { return ListOf({Num(0)}); }, "Index out of bounds 1  [0:1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Receive(Stream({c.response(), FollowingResult()}));
    // The list was read completely before it was indexed, so the following result can still be
    // read.
    EXPECT_EQ(FailureThenInStep<base::RZOutOfRange>(), c.message);
  }
}

TEST_F(ResponseReaderTest, ACastFailingInsideTheListenerIsABadResponse) {
  listener_.react = [](data::IRZString* taskName) { CheckedCast<data::IRZList>(taskName); };
  const Bytes report =
      Stream({Response(2, {Str("taskname"), Str("copy"), Str("progress"), Num(1)})});
  Receive(Stream(
      {Response(2, {Str("taskname"), Str("copy"), Str("progress"), Num(1)}), FollowingResult()}));
  EXPECT_EQ(WithoutAddresses(RaisedMessage<base::RZException>([this] { ReadResult(); })),
            "Bad response (Cannot cast <rzfoundation::data::UTF16String> to "
            "<rzfoundation::data::IRZList>): " +
                AsQuoted(DescribedAsRead(report)));
  EXPECT_EQ(listener_.reports.size(), 1u);
}

// An exception that is no cast failure keeps its type and its text, with no description of the
// response added. The report has no task name, so react gets null, which it ignores.
TEST_F(ResponseReaderTest, OtherFailuresOfTheListenerPassUnchanged) {
  listener_.react = [](data::IRZString*) { base::RaiseIllegalState("stop"); };
  Receive(Stream({Response(2, {Str("progress"), Num(1)}), FollowingResult()}));
  EXPECT_EQ(RaisedMessage<base::RZIllegalState>([this] { ReadResult(); }), "stop");
}

TEST_F(ResponseReaderTest, AStreamEndingInsideAValueRaisesEndOfFileUnchanged) {
  const Bytes report =
      Stream({Response(2, {Str("taskname"), Str("copy"), Str("progress"), Num(1)})});
  const Bytes whole = Stream({Response(2, {Str("taskname"), Str("copy"), Str("progress"), Num(1)}),
                              Response(0, {Str("response"), Str("ok")})});
  // Messages lie back to back, so the difference between both messages and the report alone is the
  // size of the result.
  const std::size_t resultSize = whole.size() - report.size();
  // Nothing of the result, inside its first id, after the list header, inside
  // the key text and inside the padding of the last value.
  for (std::size_t kept :
       {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{35}, resultSize - 1}) {
    SCOPED_TRACE(kept);
    listener_.reports.clear();
    // Keeps the whole report and then the first kept bytes of the result. With 0 the stream ends
    // exactly between two messages, which still counts as end of file because the request has no
    // result yet.
    Receive(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(report.size() + kept)),
            7);
    EXPECT_EQ(RaisedMessage<io::RZEndOfFile>([this] { ReadResult(); }), "<End Of File>");
    // The complete report before the cut is delivered each time, and the cut message adds none.
    EXPECT_EQ(listener_.reports.size(), 1u);
  }
}

// The failure arises while the value is being read, before there is a response to quote, so it
// carries the serializer's text and no "Bad response" prefix.
TEST_F(ResponseReaderTest, AValueTheSerializerCannotReadFailsUnchanged) {
  // [0, an item of the unknown type 10]
  Receive(Hex("00 00 00 06 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 0A"));
  EXPECT_EQ(RaisedMessage<base::RZException>([this] { ReadResult(); }),
            "rzfoundation::io::Serializer::InternalDeserialize: Unknown type id: 10");
}

// Each call has one null argument and is otherwise valid, so the RZNullPtr can come only from that
// argument.
TEST_F(ResponseReaderTest, NeedsARequestAndAResponse) {
  IRZType* response = Response(0, {});
  EXPECT_THROW(InterpretResponse(nullptr, response, listener_), base::RZNullPtr);
  EXPECT_THROW(InterpretResponse(request_, nullptr, listener_), base::RZNullPtr);
}

// Ignoring a report must not end the read: the progress message is consumed and the empty result
// after it is returned.
TEST_F(ResponseReaderTest, TheNullListenerIgnoresProgress) {
  NullListener listener;
  Receive(Stream({Response(2, {Str("progress"), Num(1)}), Response(0, {})}));
  INCResult* result = ncomm::ReadResult(request_, listener, [this] { return Next(); });
  EXPECT_EQ(result->GetResults()->GetCount(), 0);
  EXPECT_EQ(Unread(), 0);
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
