#include "foundation/io/serializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/base/ref.h"
#include "foundation/data/bool_value.h"
#include "foundation/data/data.h"
#include "foundation/data/double_value.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/nil.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"
#include "foundation/data/utf8_encoding.h"
#include "foundation/io/big_endian.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/payload_block.h"
#include "foundation/util/date.h"
#include "memory_channel.h"
#include "raised_message.h"
#include "support/utf8_forms.h"
#include "unbacked_items.h"

namespace rzfoundation {
namespace io {
namespace {

using data::Bool;
using data::Double;
using data::Int;
using data::Nil;

void Append(Bytes* bytes, const Bytes& more) {
  bytes->insert(bytes->end(), more.begin(), more.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) Append(&all, part);
  return all;
}

// Four bytes, most significant first, as ids, lengths and counts are laid out: 300 becomes 00 00
// 01 2C.
Bytes Word(std::uint32_t word) {
  Bytes bytes(4);
  StoreBigEndian32(bytes.data(), word);
  return bytes;
}

// A string or data item of the given payload, padded as on the wire.
Bytes PayloadItem(std::uint32_t id, const Bytes& payload) {
  // The outer remainder turns a padding of 4 into none: a payload of 3 bytes gets 1 byte, one of 5
  // gets 3, and one of 4 gets 0.
  Bytes padding((4 - payload.size() % 4) % 4, 0);
  // The length word counts the payload only, so a reader has to work out the padding for itself.
  return Concat({Word(id), Word(static_cast<std::uint32_t>(payload.size())), payload, padding});
}

// The object's text through the %@ format, used in failure messages.
std::string Described(const IRZType* object) {
  return data::StringWithFormat("%@", object)->GetUTF8();
}

// The owned count of a value handed to the current pool, typed as the root.
template <class T>
IRZType* Pooled(T* owned) {
  return IRZType::AutoRelease(static_cast<IRZType*>(owned));
}

IRZType* String(const char* utf8) { return data::StringWithUTF8(utf8); }

IRZType* DataOf(const Bytes& bytes) {
  // BlockSize() gives the size to allocate for this many payload bytes, and BytesOf() where in the
  // block they go. The block is filled first and then handed to Adopt(), so nothing here frees it.
  void* block = base::AllocateMemory(data::Data::BlockSize(bytes.size()));
  // An empty vector may have a null data(), which memcpy must not be given even for a length of 0.
  if (!bytes.empty()) std::memcpy(data::Data::BytesOf(block), bytes.data(), bytes.size());
  return Pooled(data::Data::Adopt(block, bytes.size(), static_cast<std::uint32_t>(bytes.size())));
}

IRZType* ListOf(std::vector<IRZType*> items) {
  return data::ListWithItems(static_cast<std::int32_t>(items.size()), items.data());
}

// Alternating keys and values, inserted in that order.
IRZType* MapOf(std::vector<IRZType*> keysAndValues) {
  data::IRZMutableMap* map =
      data::MutableMapWithCapacity(static_cast<std::int32_t>(keysAndValues.size() / 2));
  // Each step reads a key and the value after it, so the vector must hold an even number of
  // elements.
  for (std::size_t i = 0; i < keysAndValues.size(); i += 2) {
    // A key that repeats an earlier one keeps the earlier value.
    map->PutIfAbsent(keysAndValues[i], keysAndValues[i + 1]);
  }
  return map;
}

// A list of count Int 3, and its bytes on the wire.
IRZType* ListOfThrees(std::size_t count) {
  return ListOf(std::vector<IRZType*>(count, Int::Create(3)));
}
Bytes ThreesWritten(std::size_t count) {
  Bytes bytes = Concat({Word(6), Word(static_cast<std::uint32_t>(count))});
  for (std::size_t i = 0; i < count; ++i) Append(&bytes, Concat({Word(1), Word(3)}));
  return bytes;
}

// A real number that is not a Double, since a Double is never zero.
class RealNumber final : public data::IRZNumber {
 public:
  explicit RealNumber(double value) : value_(value) {}
  std::int32_t IntValue() const override { return static_cast<std::int32_t>(value_); }
  std::int64_t LongValue() const override { return static_cast<std::int64_t>(value_); }
  double DoubleValue() const override { return value_; }
  // Reports a real number whatever the value, so a zero reaches the writer as a real and not as an
  // integer.
  bool IsReal() const override { return true; }
  bool IsLong() const override { return false; }

 private:
  const double value_;
};

// The input of a serializer: a channel over bytes, read directly (capacity
// 0) or through a buffered reader of the capacity over it, from whose buffer
// the items are read in place where they are whole in it.
class Input {
 public:
  Input(const Bytes& bytes, std::int64_t capacity, std::int64_t perRead = MemoryChannel::kUnlimited)
      : channel_(MemoryChannel::Create(bytes, perRead)),
        reader_(capacity == 0 ? nullptr : BufferedReader::WithChannel(channel_.Get(), capacity)) {}

  Serializer* NewSerializer() const {
    return Serializer::Create(
        reader_ != nullptr ? static_cast<IRZChannel*>(reader_) : channel_.Get(), channel_.Get());
  }
  // The bytes not yet read, in the channel and the buffer.
  std::int64_t Unread() const {
    return channel_->Unread() + (reader_ != nullptr ? reader_->GetBufferedLength() : 0);
  }
  const MemoryChannel& Channel() const { return *channel_; }

 private:
  RZRef<MemoryChannel> channel_;
  BufferedReader* const reader_;  // in the caller's pool
};

class SerializerTest : public ::testing::Test {
 protected:
  // The bytes Serialize writes for value.
  static Bytes Written(const IRZType* value) {
    RZRef<MemoryChannel> channel(MemoryChannel::Create());
    // Create() refuses null for either channel, so a single channel plays both parts.
    Serializer::Create(channel.Get(), channel.Get())->Serialize(value);
    // No Flush() comes first: Serialize() must have handed everything to the channel by the time
    // it returns.
    return channel->Output();
  }

  // The value Deserialize makes of bytes, delivered at most perRead bytes per
  // read; every byte must be consumed.
  static IRZType* Read(const Bytes& bytes, std::int64_t perRead = MemoryChannel::kUnlimited) {
    return ReadBuffered(bytes, 0, perRead);
  }

  // As Read, through a buffered reader of the given capacity, or straight
  // from the channel for 0 (Input).
  static IRZType* ReadBuffered(const Bytes& bytes, std::int64_t capacity,
                               std::int64_t perRead = MemoryChannel::kUnlimited) {
    const Input input(bytes, capacity, perRead);
    IRZType* value = input.NewSerializer()->Deserialize();
    EXPECT_EQ(input.Unread(), 0);
    return value;
  }

 private:
  // Each test gets its own fixture, so the autoreleased values that the helpers make last until
  // the end of that test.
  base::AutoReleaseScope pool_;
};

struct WireCase {
  const char* name;
  // A function and not a finished object, because the table is set up before any test runs, when
  // the fixture's pool is not yet open.
  std::function<IRZType*()> value;
  // Hex text for Hex(). An integer that fits in 32 bits has id 1 and a longer one id 8, so
  // 2147483648 is written as 00 00 00 00 80 00 00 00 under id 8. A date has id 9 and a signed
  // 64-bit number of milliseconds: 1.5 gives 1500, ending in 05 DC, and -1.5 gives -1500, ending
  // in FA 24.
  const char* bytes;
};

// Written exactly so, and read back as an equal value that writes the same
// bytes again.
const WireCase kWireCases[] = {
    {"Null", [] { return Nil::Instance(); }, "00 00 00 00"},
    {"True", [] { return Bool::True(); }, "00 00 00 02 00 00 00 01"},
    {"False", [] { return Bool::False(); }, "00 00 00 02 00 00 00 00"},
    {"Int300", [] { return Pooled(Int::Create(300)); }, "00 00 00 01 00 00 01 2C"},
    {"IntMinusOne", [] { return Pooled(Int::Create(-1)); }, "00 00 00 01 FF FF FF FF"},
    {"IntMin32", [] { return Pooled(Int::Create(-2147483648LL)); }, "00 00 00 01 80 00 00 00"},
    {"IntJustBeyond32", [] { return Pooled(Int::Create(2147483648LL)); },
     "00 00 00 08 00 00 00 00 80 00 00 00"},
    {"Int2To32", [] { return Pooled(Int::Create(4294967296LL)); },
     "00 00 00 08 00 00 00 01 00 00 00 00"},
    {"IntMin64", [] { return Pooled(Int::Create(INT64_MIN)); },
     "00 00 00 08 80 00 00 00 00 00 00 00"},
    {"Double1.5", [] { return Pooled(Double::Create(1.5)); },
     "00 00 00 03 3F F8 00 00 00 00 00 00"},
    {"Double0.1", [] { return Pooled(Double::Create(0.1)); },
     "00 00 00 03 3F B9 99 99 99 99 99 9A"},
    {"DoubleMinusTwo", [] { return Pooled(Double::Create(-2.0)); },
     "00 00 00 03 C0 00 00 00 00 00 00 00"},
    {"StringPid", [] { return String("pid"); }, "00 00 00 04 00 00 00 03 70 69 64 00"},
    {"EmptyString", [] { return String(""); }, "00 00 00 04 00 00 00 00"},
    {"StringOfFour", [] { return String("abcd"); }, "00 00 00 04 00 00 00 04 61 62 63 64"},
    {"StringTwoByteCharacter", [] { return String("\xC3\xA9"); },
     "00 00 00 04 00 00 00 02 C3 A9 00 00"},
    {"StringSurrogatePair", [] { return String("\xF0\x9F\x98\x80"); },
     "00 00 00 04 00 00 00 04 F0 9F 98 80"},
    {"StringUnpairedSurrogate",
     [] {
       // Half of a surrogate pair on its own is not refused. Its bits 1101 100000 000000 are
       // spread over three bytes, which gives ED A0 80.
       const UniChar unit = 0xD800;
       return static_cast<IRZType*>(data::StringWithChars(&unit, 1));
     },
     "00 00 00 04 00 00 00 03 ED A0 80 00"},
    {"MutableString", [] { return data::MutableCopy(data::StringWithUTF8("pid")); },
     "00 00 00 04 00 00 00 03 70 69 64 00"},
    {"FiveBytes", [] { return DataOf(Hex("01 02 03 04 05")); },
     "00 00 00 05 00 00 00 05 01 02 03 04 05 00 00 00"},
    {"FourBytes", [] { return DataOf(Hex("FF 00 FF 00")); }, "00 00 00 05 00 00 00 04 FF 00 FF 00"},
    {"EmptyData", [] { return DataOf({}); }, "00 00 00 05 00 00 00 00"},
    {"Date1.5s", [] { return Pooled(util::Date::Create(1.5)); },
     "00 00 00 09 00 00 00 00 00 00 05 DC"},
    {"DateBeforeEpoch", [] { return Pooled(util::Date::Create(-1.5)); },
     "00 00 00 09 FF FF FF FF FF FF FA 24"},
    {"ListOfOneAndNull",
     [] {
       // The count of two is followed by each item in full; the null takes just its id word.
       return ListOf({Int::Create(1), Nil::Instance()});
     },
     "00 00 00 06 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00 00"},
    {"EmptyList", [] { return ListOf({}); }, "00 00 00 06 00 00 00 00"},
    {"MapPidSeven",
     [] {
       // The count is of entries, so 1 here stands before two items, the key and then its value.
       return MapOf({String("pid"), Int::Create(7)});
     },
     "00 00 00 07 00 00 00 01 00 00 00 04 00 00 00 03 70 69 64 00 00 00 00 01 00 00 00 07"},
    // "a" lands in bucket 2 and "b" in bucket 5, so the order is fixed.
    {"MapInBucketOrder",
     [] {
       // "b" is inserted first but "a" is written first: the writer follows the map's iteration
       // order, not the order of insertion.
       return MapOf({String("b"), Bool::True(), String("a"), Nil::Instance()});
     },
     "00 00 00 07 00 00 00 02 00 00 00 04 00 00 00 01 61 00 00 00 00 00 00 00"
     " 00 00 00 04 00 00 00 01 62 00 00 00 00 00 00 02 00 00 00 01"},
    {"EmptyMap", [] { return MapOf({}); }, "00 00 00 07 00 00 00 00"},
    {"MapOfListKeyedByInt",
     [] {
       // A key is an ordinary item with its own id, so it need not be a string, and a value may be
       // a container.
       return MapOf({Int::Create(2), ListOf({String("x")})});
     },
     "00 00 00 07 00 00 00 01 00 00 00 01 00 00 00 02"
     " 00 00 00 06 00 00 00 01 00 00 00 04 00 00 00 01 78 00 00 00"},
};

TEST_F(SerializerTest, WireFormatBothWays) {
  for (const WireCase& c : kWireCases) {
    SCOPED_TRACE(c.name);
    IRZType* value = c.value();
    const Bytes bytes = Hex(c.bytes);
    EXPECT_EQ(Written(value), bytes);
    // Short reads must not change what is read, nor a buffer that holds
    // the item whole, in part or only a byte of it.
    for (std::int64_t perRead : {MemoryChannel::kUnlimited, std::int64_t{1}, std::int64_t{3}}) {
      IRZType* read = Read(bytes, perRead);
      EXPECT_TRUE(value->Equals(read)) << Described(read) << " per read " << perRead;
      EXPECT_EQ(Written(read), bytes) << "per read " << perRead;
      for (std::int64_t capacity : {1, 4, 7, 8, 8192}) {
        IRZType* buffered = ReadBuffered(bytes, capacity, perRead);
        EXPECT_TRUE(value->Equals(buffered))
            << Described(buffered) << " per read " << perRead << ", buffer " << capacity;
      }
    }
  }
}

// One message of every kind of item, and a second behind it, through a
// buffer of every size up to the whole: each item is met whole in the
// buffer, cut by a refill, and ending exactly where the buffer ends.
TEST_F(SerializerTest, ItemsInTheBufferAndAcrossRefillsReadAlike) {
  IRZType* first = ListOf(
      {Pooled(Int::Create(-7)), String("pid"), DataOf(Hex("01 02 03 04 05")),
       Pooled(Double::Create(0.1)), Pooled(Int::Create(INT64_MIN)), Pooled(util::Date::Create(1.5)),
       String(std::string(600, 'q').c_str()), DataOf(Bytes(700, 0x5A)),
       MapOf({String("k"), ListOf({Nil::Instance()})}), Bool::True(), String("")});
  IRZType* second = MapOf({String("version"), Pooled(Int::Create(300))});
  const Bytes bytes = Concat({Written(first), Written(second)});
  const auto whole = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t perRead : {MemoryChannel::kUnlimited, std::int64_t{5}}) {
    for (std::int64_t capacity = 1; capacity <= whole + 1; ++capacity) {
      SCOPED_TRACE(testing::Message() << "buffer " << capacity << ", per read " << perRead);
      base::AutoReleaseScope pool;
      const Input input(bytes, capacity, perRead);
      Serializer* serializer = input.NewSerializer();
      EXPECT_TRUE(first->Equals(serializer->Deserialize()));
      // What the buffer holds of the second message stays there for it.
      EXPECT_EQ(input.Unread(), static_cast<std::int64_t>(Written(second).size()));
      EXPECT_TRUE(second->Equals(serializer->Deserialize()));
      EXPECT_EQ(input.Unread(), 0);
    }
  }
}

// Each object of a tree that has a count of its own has exactly one, its
// container's, or the pool's for the root.
void ExpectOneCountEach(const IRZType* value, std::vector<std::string>* path) {
  if (!value->IsImmortal()) {
    EXPECT_EQ(value->RetainCount(), 1)
        << Described(value) << " at " << ::testing::PrintToString(*path);
  }
  if (const auto* list = dynamic_cast<const data::IRZList*>(value)) {
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
      path->push_back(std::to_string(i));
      ExpectOneCountEach(list->ItemAt(i), path);
      path->pop_back();
    }
  } else if (const auto* map = dynamic_cast<const data::IRZMap*>(value)) {
    for (data::IRZMap::Iterator* entries = map->NewIterator(); entries->HasNext();) {
      const data::RZMapEntry entry = entries->Next();
      path->push_back(Described(entry.key));
      ExpectOneCountEach(entry.key, path);
      ExpectOneCountEach(entry.value, path);
      path->pop_back();
    }
  }
}

TEST_F(SerializerTest, ReadObjectsAreHeldOnlyByTheirContainers) {
  // Of equal keys the first stays; the second and its value go at once.
  const Bytes duplicate = Concat({Word(7), Word(2), Written(String("k")), Written(String("1")),
                                  Written(String("k")), Written(String("2"))});
  const Bytes bytes =
      Concat({Word(6), Word(6), Written(String("pid")), Written(DataOf(Hex("01 02 03"))),
              Written(MapOf({String("k"), ListOf({String("x"), Pooled(Double::Create(1.5))})})),
              Written(Pooled(util::Date::Create(1.5))), Written(Pooled(Int::Create(INT64_MAX))),
              duplicate});
  for (std::int64_t capacity : {0, 8192}) {
    SCOPED_TRACE(testing::Message() << "buffer " << capacity);
    std::vector<std::string> path;
    ExpectOneCountEach(ReadBuffered(bytes, capacity), &path);
  }
}

TEST_F(SerializerTest, AMessageWhollyInTheBufferCostsOneChannelRead) {
  const Bytes bytes = Written(MapOf(
      {String("version"), Pooled(Int::Create(300)), String("client-id"), String("host.exe-4660")}));
  const Input input(bytes, 8192);
  input.NewSerializer()->Deserialize();
  EXPECT_EQ(input.Channel().Reads(), (std::vector<std::int64_t>{8192}));
}

// Records what Deserialize charges it with, and refuses at a charge.
class RecordingBudget final : public IRZItemBudget {
 public:
  explicit RecordingBudget(std::size_t refuseAt = SIZE_MAX) : refuseAt_(refuseAt) {}
  void Charge(std::int64_t items) override {
    charges_.push_back(items);
    if (charges_.size() == refuseAt_) base::RaiseIllegalState("refused");
  }
  const std::vector<std::int64_t>& Charges() const { return charges_; }

 private:
  const std::size_t refuseAt_;
  std::vector<std::int64_t> charges_;
};

// Each list and map is charged with all it announces (a map's entries twice,
// key and value) before any of it is read, in the order they are met; a
// budget that refuses stops the read there.
TEST_F(SerializerTest, ChargesAGivenItemBudgetWithEveryAnnouncedCount) {
  const Bytes bytes =
      Written(ListOf({MapOf({String("a"), Pooled(Int::Create(1)), String("b"), ListOf({})}),
                      ListOf({String("x")})}));
  {
    const Input input(bytes, 8192);
    RecordingBudget budget;
    Serializer* serializer = input.NewSerializer();
    serializer->SetItemBudget(&budget);
    serializer->Deserialize();
    EXPECT_EQ(budget.Charges(), (std::vector<std::int64_t>{2, 4, 0, 1}));
  }
  {
    // The first map announces its entries at byte 16; none of them is read.
    const Input input(bytes, 0, 4);
    RecordingBudget budget(2);
    Serializer* serializer = input.NewSerializer();
    serializer->SetItemBudget(&budget);
    EXPECT_EQ(RaisedMessage<base::RZIllegalState>([&] { serializer->Deserialize(); }), "refused");
    EXPECT_EQ(input.Unread(), static_cast<std::int64_t>(bytes.size()) - 16);
  }
}

// Input the reader accepts, the value it must make of it, and how that value is written
// afterwards.
struct ReadCase {
  const char* name;
  const char* bytes;
  std::function<IRZType*()> expected;
  // Whether the very object expected must come back (a cached instance).
  bool identical;
  // Differs from bytes where the input is not in the writer's own form: a 5 under id 8 comes back
  // under id 1, and padding of FF comes back as zeros.
  const char* rewritten;
};

const ReadCase kReadCases[] = {
    {"DoubleOfZeroBits", "00 00 00 03 00 00 00 00 00 00 00 00", [] { return Int::Create(0); }, true,
     "00 00 00 01 00 00 00 00"},
    {"DoubleOfNegativeZeroBits", "00 00 00 03 80 00 00 00 00 00 00 00",
     [] { return Int::Create(0); }, true, "00 00 00 01 00 00 00 00"},
    {"BoolOfAnyNonZeroWord", "00 00 00 02 00 00 01 00", [] { return Bool::True(); }, true,
     "00 00 00 02 00 00 00 01"},
    {"LongHoldingFive", "00 00 00 08 00 00 00 00 00 00 00 05", [] { return Int::Create(5); }, true,
     "00 00 00 01 00 00 00 05"},
    {"SmallIntIsCached", "00 00 00 01 00 00 00 09", [] { return Int::Create(9); }, true,
     "00 00 00 01 00 00 00 09"},
    {"NullIsTheInstance", "00 00 00 00", [] { return Nil::Instance(); }, true, "00 00 00 00"},
    {"PaddingIsNotLookedAt", "00 00 00 04 00 00 00 01 61 FF FF FF", [] { return String("a"); },
     false, "00 00 00 04 00 00 00 01 61 00 00 00"},
    {"DataPaddingIsNotLookedAt", "00 00 00 05 00 00 00 03 01 02 03 04",
     [] { return DataOf(Hex("01 02 03")); }, false, "00 00 00 05 00 00 00 03 01 02 03 00"},
    {"FirstOfEqualKeysStays",
     "00 00 00 07 00 00 00 02"
     " 00 00 00 04 00 00 00 03 70 69 64 00 00 00 00 01 00 00 00 01"
     " 00 00 00 04 00 00 00 03 70 69 64 00 00 00 00 01 00 00 00 02",
     [] {
       // The input gives "pid" twice, first with 1 and then with 2. Only the entry with 1 remains,
       // so the count falls from 2 to 1 when the map is written again.
       return MapOf({String("pid"), Int::Create(1)});
     },
     false, "00 00 00 07 00 00 00 01 00 00 00 04 00 00 00 03 70 69 64 00 00 00 00 01 00 00 00 01"},
};

TEST_F(SerializerTest, ReadsWhatTheWriterWouldWriteOtherwise) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    IRZType* read = Read(Hex(c.bytes));
    IRZType* expected = c.expected();
    EXPECT_TRUE(expected->Equals(read)) << Described(read);
    if (c.identical) {
      EXPECT_EQ(read, expected);
    }
    EXPECT_EQ(Written(read), Hex(c.rewritten));
  }
}

TEST_F(SerializerTest, AnyRealZeroIsWrittenAsZeroBits) {
  // The bits of -0.0 begin with 80 because its sign is set; both zeros must nevertheless give
  // eight zero bytes under id 3.
  for (double zero : {0.0, -0.0}) {
    RZRef<RealNumber> number(new RealNumber(zero));
    EXPECT_EQ(Written(number.Get()), Hex("00 00 00 03 00 00 00 00 00 00 00 00")) << zero;
  }
}

TEST_F(SerializerTest, SmallItemsReachTheChannelTogetherAndLargePayloadsStraight) {
  const struct {
    const char* name;
    IRZType* value;
    std::vector<std::int64_t> writes;
  } cases[] = {
      {"SmallItems",
       ListOf({Int::Create(1), String("pid"), DataOf(Hex("01 02 03 04 05")),
               Pooled(util::Date::Create(0)), Nil::Instance()}),
       {60}},
      // The items before the payload go first; its padding joins what
      // follows it.
      {"LargeData",
       ListOf({Int::Create(1), DataOf(Bytes(10001, 0x5A)), Int::Create(2)}),
       {24, 10001, 11}},
      {"LargeString", ListOf({Int::Create(1), String(std::string(5000, 'q').c_str())}), {24, 5000}},
      // Once the first stage is full, the value is held in larger ones until
      // it is complete, a payload that fits them included: 16 bytes of
      // headers and 510 integers fill the first.
      {"LargeDataBeyondTheFirstStage",
       ListOf({ListOfThrees(600), DataOf(Bytes(10001, 0x5A))}),
       {4096, 90 * 8 + 8 + 10004}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RZRef<MemoryChannel> channel(MemoryChannel::Create());
    Serializer::Create(channel.Get(), channel.Get())->Serialize(c.value);
    EXPECT_EQ(channel->Writes(), c.writes);
    EXPECT_EQ(channel->Flushes(), 0);
  }
}

TEST_F(SerializerTest, WhatPrecedesAFailureReachesTheChannel) {
  RZRef<MemoryChannel> channel(MemoryChannel::Create());
  Serializer* serializer = Serializer::Create(channel.Get(), channel.Get());
  EXPECT_THROW(serializer->Serialize(ListOf({Int::Create(7), data::UTF8::Instance()})),
               base::RZIllegalArgument);
  EXPECT_EQ(channel->Output(), Hex("00 00 00 06 00 00 00 02 00 00 00 01 00 00 00 07"));
  serializer->Serialize(Nil::Instance());
  EXPECT_EQ(channel->Writes(), (std::vector<std::int64_t>{16, 4}));
  // So, too, when what precedes it outgrew the first stage.
  RZRef<MemoryChannel> larger(MemoryChannel::Create());
  EXPECT_THROW(Serializer::Create(larger.Get(), larger.Get())
                   ->Serialize(ListOf({ListOfThrees(600), data::UTF8::Instance()})),
               base::RZIllegalArgument);
  EXPECT_EQ(larger->Output(), Concat({Word(6), Word(2), ThreesWritten(600)}));
}

// Around the sizes at which a value fills the first stage, the held stages
// and more than they hold: the same bytes, in writes of the stages' sizes.
TEST_F(SerializerTest, ValuesOfAnySizeAreWrittenWhole) {
  constexpr std::size_t kFirst = Serializer::kStageSize / 8;
  constexpr std::size_t kHeld = Serializer::kHeldStageSize / 8;
  constexpr std::size_t kAllHeld = kFirst - 1 + (Serializer::kHeldStages - 1) * kHeld + kHeld;
  const std::size_t kStage = Serializer::kStageSize;
  const std::size_t kHeldStage = Serializer::kHeldStageSize;
  const struct {
    const char* name;
    std::size_t count;
    std::vector<std::size_t> writes;
  } cases[] = {
      {"FillsTheFirstStage", kFirst - 1, {kStage}},
      {"OneBeyondTheFirstStage", kFirst, {kStage, 8}},
      {"FillsEveryHeldStage", kAllHeld, {}},
      {"OneBeyondTheHeldStages", kAllHeld + 1, {}},
      {"FarBeyondTheHeldStages", kAllHeld + 3 * kFirst, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RZRef<MemoryChannel> channel(MemoryChannel::Create());
    Serializer* serializer = Serializer::Create(channel.Get(), channel.Get());
    serializer->Serialize(ListOfThrees(c.count));
    EXPECT_EQ(channel->Output(), ThreesWritten(c.count));
    std::vector<std::size_t> expected = c.writes;
    if (expected.empty()) {
      // The first stage, every held one, and beyond them stages of the first
      // size again.
      expected.push_back(kStage);
      expected.insert(expected.end(), Serializer::kHeldStages, kHeldStage);
      std::size_t rest = 8 + 8 * c.count - kStage - Serializer::kHeldStages * kHeldStage;
      for (; rest > 0; rest -= std::min(rest, kStage)) expected.push_back(std::min(rest, kStage));
    }
    EXPECT_EQ(channel->Writes(), std::vector<std::int64_t>(expected.begin(), expected.end()));
    // The next value starts in the first stage again.
    serializer->Serialize(ListOfThrees(kFirst));
    const std::vector<std::int64_t>& writes = channel->Writes();
    EXPECT_EQ(std::vector<std::int64_t>(writes.end() - 2, writes.end()),
              (std::vector<std::int64_t>{static_cast<std::int64_t>(kStage), 8}));
  }
}

TEST_F(SerializerTest, HoldsItsChannelsAndFlushesTheOutput) {
  RZRef<MemoryChannel> input(MemoryChannel::Create());
  RZRef<MemoryChannel> output(MemoryChannel::Create());
  RZRef<Serializer> serializer;
  {
    // Draining this pool gives up the count that came with Create(), which leaves the one taken by
    // RetainRef(). Without this scope, Reset() below would not destroy the serializer.
    base::AutoReleaseScope pool;
    serializer = RetainRef(Serializer::Create(input.Get(), output.Get()));
  }
  // One count is the test's and the other the serializer's.
  EXPECT_EQ(input->RetainCount(), 2);
  EXPECT_EQ(output->RetainCount(), 2);
  // Serialize() returns the serializer itself, so calls can be chained.
  EXPECT_EQ(serializer->Serialize(Nil::Instance()), serializer.Get());
  serializer->Flush();
  EXPECT_EQ(output->Flushes(), 1);
  EXPECT_EQ(input->Flushes(), 0);
  serializer.Reset();
  EXPECT_EQ(input->RetainCount(), 1);
  EXPECT_EQ(output->RetainCount(), 1);
}

TEST_F(SerializerTest, NeedsBothChannels) {
  RZRef<MemoryChannel> channel(MemoryChannel::Create());
  EXPECT_THROW(Serializer::Create(nullptr, channel.Get()), base::RZNullPtr);
  EXPECT_THROW(Serializer::Create(channel.Get(), nullptr), base::RZNullPtr);
}

// The message of the exception of class Exception that call raises.
template <class Exception, class Call>
std::string MessageOf(Call call) {
  try {
    call();
  } catch (const Exception& exception) {
    // The text is copied into the returned string before the exception, which owns the message,
    // goes away.
    return exception.Message()->GetUTF8();
  }
  // Reached only when call returns normally. The failure is recorded without ending the test, and
  // the empty text lets the caller's comparison go on.
  ADD_FAILURE() << "nothing raised";
  return "";
}

TEST_F(SerializerTest, RefusesWhatItCannotWrite) {
  RZRef<MemoryChannel> channel(MemoryChannel::Create());
  Serializer* serializer = Serializer::Create(channel.Get(), channel.Get());
  // A null pointer is an error, unlike Nil::Instance(), which is the value written as null.
  EXPECT_THROW(serializer->Serialize(nullptr), base::RZNullPtr);
  // An encoding describes itself by its name.
  EXPECT_EQ(
      MessageOf<base::RZIllegalArgument>([&] { serializer->Serialize(data::UTF8::Instance()); }),
      "RZSerialize unknown Type: UTF-8");
  EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] {
              // The message names the item that was refused, not the list around it.
              serializer->Serialize(ListOf({Nil::Instance(), data::UTF8::Instance()}));
            }),
            "RZSerialize unknown Type: UTF-8");
}

TEST_F(SerializerTest, PayloadLengthsUpToTheReadersLimitFit) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(Serializer::kMaxLength);
  // The reader's own limit: the largest length whose padded size is a
  // signed 32-bit count.
  EXPECT_EQ(kMax, 0x7FFFFFFCu);
  for (std::uint64_t length : {std::uint64_t{0}, kMax}) {
    EXPECT_NO_THROW(Serializer::CheckLength("string", length)) << length;
  }
  for (std::uint64_t length : {kMax + 1, std::uint64_t{1} << 32, ~std::uint64_t{0}}) {
    EXPECT_THROW(Serializer::CheckLength("string", length), base::RZIllegalArgument) << length;
  }
  EXPECT_EQ(
      MessageOf<base::RZIllegalArgument>([] { Serializer::CheckLength("byte data", kMax + 1); }),
      "byte data of 2147483645 bytes is longer than the 2147483644 bytes an item may hold");
}

// Wherever a payload too long for its length field is in a value, nothing
// of the value reaches the channel, and the serializer goes on with the
// next value.
TEST_F(SerializerTest, TooLongPayloadsAreRefusedBeforeAnyByteIsWritten) {
  RZRef<UnbackedData> data(new UnbackedData((std::uint64_t{1} << 32) + 8));
  RZRef<UnbackedString> string(new UnbackedString(Serializer::kMaxLength + 1));
  const char* const dataMessage =
      "byte data of 4294967304 bytes is longer than the 2147483644 bytes an item may hold";
  const char* const stringMessage =
      "string of 2147483645 bytes is longer than the 2147483644 bytes an item may hold";
  const struct {
    const char* name;
    IRZType* value;
    const char* message;
  } cases[] = {
      {"Data", data.Get(), dataMessage},
      {"String", string.Get(), stringMessage},
      {"AfterSmallItems", ListOf({Int::Create(1), String("pid"), data.Get()}), dataMessage},
      // What comes first outgrows the serializer's own stage.
      {"AfterALargePayload", ListOf({DataOf(Bytes(10001, 0x5A)), string.Get()}), stringMessage},
      {"AfterManySmallItems", ListOf({ListOfThrees(2000), data.Get()}), dataMessage},
      // Beyond what the held stages hold, the rest of the value is looked
      // through before the first byte leaves.
      {"AfterMoreItemsThanTheStagesHold",
       ListOf({ListOfThrees(Serializer::kHeldStages * Serializer::kHeldStageSize / 8 + 1000),
               data.Get()}),
       dataMessage},
      {"InAMapAfterMoreItemsThanTheStagesHold",
       MapOf({String("a"),
              ListOfThrees(Serializer::kHeldStages * Serializer::kHeldStageSize / 8 + 1000),
              String("b"), ListOf({string.Get()})}),
       stringMessage},
      {"InAMap",
       MapOf({String("a"), String(std::string(5000, 'q').c_str()), String("b"),
              ListOf({string.Get()})}),
       stringMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RZRef<MemoryChannel> channel(MemoryChannel::Create());
    Serializer* serializer = Serializer::Create(channel.Get(), channel.Get());
    EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] { serializer->Serialize(c.value); }),
              c.message);
    EXPECT_TRUE(channel->Writes().empty());
    serializer->Serialize(Nil::Instance());
    EXPECT_EQ(channel->Output(), Hex("00 00 00 00"));
  }
}

// Input the reader must refuse, with the exact exception and how far reading got. In UnknownId10
// there are eight bytes and the id takes four, so four stay unread.
struct FailureCase {
  const char* name;
  Bytes bytes;
  // Objects named by typeid live until the program ends, so a reference may be kept in this table.
  const std::type_info& kind;
  const char* message;
  // Bytes the reader must not have consumed when it fails.
  std::int64_t unread;
};

// Payload lengths are checked before any payload is read, which is why 4 bytes stay unread in
// those cases. Rounding 0x7FFFFFFD up to a multiple of four gives 0x80000000, too large for a
// signed 32-bit number, while 0x7FFFFFFC is a multiple of four already and is accepted. Counts
// have no such limit: 0x7FFFFFFF is accepted and fails only when the items run out.
const FailureCase kFailureCases[] = {
    {"EmptyStream", {}, typeid(RZEndOfFile), "<End Of File>", 0},
    {"IdCutShort", Hex("00 00 00"), typeid(RZEndOfFile), "<End Of File>", 0},
    {"IntWithoutValue", Hex("00 00 00 01 00 00"), typeid(RZEndOfFile), "<End Of File>", 0},
    {"StringStopsAfterHeader", Hex("00 00 00 04 00 00 00 03"), typeid(RZEndOfFile), "<End Of File>",
     0},
    {"StringStopsInPadding", Hex("00 00 00 04 00 00 00 03 70 69 64"), typeid(RZEndOfFile),
     "<End Of File>", 0},
    {"ListItemMissing", Hex("00 00 00 06 00 00 00 02 00 00 00 00"), typeid(RZEndOfFile),
     "<End Of File>", 0},
    {"MapValueMissing", Hex("00 00 00 07 00 00 00 01 00 00 00 04 00 00 00 01 61 00 00 00"),
     typeid(RZEndOfFile), "<End Of File>", 0},
    {"UnknownId10", Hex("00 00 00 0A 00 00 00 00"), typeid(base::RZException),
     "rzfoundation::io::Serializer::InternalDeserialize: Unknown type id: 10", 4},
    {"UnknownIdIsSigned", Hex("FF FF FF FF"), typeid(base::RZException),
     "rzfoundation::io::Serializer::InternalDeserialize: Unknown type id: -1", 0},
    {"UnknownIdInsideList", Hex("00 00 00 06 00 00 00 01 00 00 00 0B"), typeid(base::RZException),
     "rzfoundation::io::Serializer::InternalDeserialize: Unknown type id: 11", 0},
    {"ListCountMinusOne", Hex("00 00 00 06 FF FF FF FF 00 00 00 00"),
     typeid(base::RZIllegalArgument), "size < 0", 4},
    {"MapCountMostNegative", Hex("00 00 00 07 80 00 00 00 00 00 00 00"),
     typeid(base::RZIllegalArgument), "size < 0", 4},
    {"StringLengthAtTheLimit", Hex("00 00 00 04 7F FF FF FD 70 69 64 00"),
     typeid(base::RZIllegalArgument), "length < 0", 4},
    {"DataLengthAllOnes", Hex("00 00 00 05 FF FF FF FF 01 02 03 04"),
     typeid(base::RZIllegalArgument), "length < 0", 4},
    // The largest accepted length: the payload is awaited, not refused.
    {"DataLengthJustBelowTheLimit", Hex("00 00 00 05 7F FF FF FC 01 02 03 04"), typeid(RZEndOfFile),
     "<End Of File>", 0},
    {"StringThatDoesNotDecode", Hex("00 00 00 04 00 00 00 01 C3 00 00 00"),
     typeid(base::RZIllegalArgument), "decode failed", 0},
    // Counts far beyond what follows cost no storage of their size.
    {"ListCountFarBeyondItsItems", Hex("00 00 00 06 7F FF FF FF 00 00 00 00 00 00 00 00"),
     typeid(RZEndOfFile), "<End Of File>", 0},
    {"MapCountFarBeyondItsEntries",
     Hex("00 00 00 07 7F FF FF FF 00 00 00 01 00 00 00 01 00 00 00 00"), typeid(RZEndOfFile),
     "<End Of File>", 0},
};

// Over the channel itself, and over buffered readers whose buffer holds the
// failing item whole or cuts it: the same failure, and the bytes left
// unread, in the channel and the buffer, are the same.
TEST_F(SerializerTest, FailuresOfTheReader) {
  for (const FailureCase& c : kFailureCases) {
    for (std::int64_t capacity : {0, 4, 7, 8192}) {
      SCOPED_TRACE(testing::Message() << c.name << ", buffer " << capacity);
      const Input input(c.bytes, capacity);
      try {
        input.NewSerializer()->Deserialize();
        ADD_FAILURE() << "nothing raised";
      } catch (const base::IRZException& exception) {
        EXPECT_EQ(typeid(exception), c.kind);
        EXPECT_STREQ(exception.Message()->GetUTF8(), c.message);
      }
      EXPECT_EQ(input.Unread(), c.unread);
    }
  }
}

// Containers nested depth deep around a null, each holding one item: maps
// under the key "k" when maps is set, else lists. offsets receives where
// each container's id starts.
Bytes Nested(int depth, bool maps, std::vector<std::size_t>* offsets) {
  Bytes bytes;
  for (int i = 0; i < depth; ++i) {
    // Noted before anything is appended, so it is the position of this container's id.
    offsets->push_back(bytes.size());
    // A map level takes 20 bytes, 4 for the id, 4 for the count and 12 for the key "k" with its
    // padding; a list level takes 8.
    Append(&bytes,
           maps ? Concat({Word(7), Word(1), PayloadItem(4, {'k'})}) : Concat({Word(6), Word(1)}));
  }
  // Containers have no end mark. This null completes the innermost one, and with it all those
  // around it.
  Append(&bytes, Word(0));
  return bytes;
}

TEST_F(SerializerTest, NestingIsCapped) {
  const struct {
    int depth;
    bool maps;
  } cases[] = {{Serializer::kMaxNesting, false},
               {Serializer::kMaxNesting, true},
               {Serializer::kMaxNesting + 1, false},
               {Serializer::kMaxNesting + 1, true},
               {100000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << (c.maps ? " maps" : " lists"));
    std::vector<std::size_t> offsets;
    const Bytes bytes = Nested(c.depth, c.maps, &offsets);
    if (c.depth <= Serializer::kMaxNesting) {
      EXPECT_EQ(Written(Read(bytes)), bytes);
      EXPECT_EQ(Written(ReadBuffered(bytes, 8192)), bytes);
      continue;
    }
    for (std::int64_t capacity : {0, 8192}) {
      SCOPED_TRACE(testing::Message() << "buffer " << capacity);
      const Input input(bytes, capacity);
      Serializer* serializer = input.NewSerializer();
      EXPECT_EQ(MessageOf<base::RZIllegalArgument>([&] { serializer->Deserialize(); }),
                "lists and maps nested deeper than 128");
      // Nothing of the refused container is read beyond its id.
      const std::size_t refused = offsets[Serializer::kMaxNesting] + 4;
      EXPECT_EQ(input.Unread(), static_cast<std::int64_t>(bytes.size() - refused));
    }
  }
}

TEST_F(SerializerTest, MapsOfAnySizeComeOutAsIfMadeAtTheirCount) {
  for (std::int32_t count : {7, 1000, 1024, 1025, 5000}) {
    SCOPED_TRACE(count);
    // The last entry repeats the first key, which must keep its first value.
    std::vector<IRZType*> keys;
    std::vector<IRZType*> values;
    for (std::int32_t i = 0; i < count; ++i) {
      // With a count of 7 the keys run from key0 to key5 and then key0 again, with the value 6.
      // The count must be above 1, or the remainder would divide by zero.
      keys.push_back(data::StringWithFormat("key%d", i % (count - 1)));
      values.push_back(Int::CreateAutoreleased(i));
    }
    // The announced count includes the repeated key, so the map ends up with one entry fewer than
    // the count says.
    Bytes bytes = Concat({Word(7), Word(static_cast<std::uint32_t>(count))});
    // Made for the whole count from the start. It is the measure for the iteration order, which a
    // map that the reader builds up in another way must still match.
    data::IRZMutableMap* expected = data::MutableMapWithCapacity(count);
    for (std::int32_t i = 0; i < count; ++i) {
      Append(&bytes, Written(keys[i]));
      Append(&bytes, Written(values[i]));
      expected->PutIfAbsent(keys[i], values[i]);
    }
    IRZType* read = Read(bytes);
    EXPECT_TRUE(expected->Equals(read));
    // The same entries in the same iteration order.
    EXPECT_EQ(Written(read), Written(expected));
  }
}

TEST_F(SerializerTest, StringsAroundTheStackBuffer) {
  const std::string e = "\xC3\xA9";
  const std::string smiley = "\xF0\x9F\x98\x80";
  const struct {
    const char* name;
    std::string utf8;
  } cases[] = {
      {"Ascii511", std::string(511, 'a')},
      {"Ascii512", std::string(512, 'a')},
      {"Ascii513", std::string(513, 'a')},
      {"WholeItemInTheStage", std::string(1362, 'a')},
      {"ItemCouldOutgrowTheStage", std::string(1363, 'a')},
      {"TwoByteCharacterAcrossTheEnd", std::string(511, 'a') + e},
      {"SurrogatePairAcrossTheEnd", std::string(510, 'a') + smiley + "z"},
      {"ManyTwoByteCharacters",
       [&] {
         std::string text;
         for (int i = 0; i < 1000; ++i) text += e;
         return text;
       }()},
      {"BeyondOneReadChunk", std::string(kPayloadChunk * 2 + 1, 'q') + e},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IRZType* string = String(c.utf8.c_str());
    const Bytes bytes = PayloadItem(4, Bytes(c.utf8.begin(), c.utf8.end()));
    EXPECT_EQ(Written(string), bytes);
    EXPECT_TRUE(string->Equals(Read(bytes)));
    // Whole in the buffer, or longer than it.
    EXPECT_TRUE(string->Equals(ReadBuffered(bytes, 8192)));
  }
}

// Agent text as it comes off the wire, in the stack buffer and beyond it: a
// form that does not decode fails the read once the whole item is in.
TEST_F(SerializerTest, UTF8FormsOfAgentText) {
  for (const test_agent::Utf8Form& form : test_agent::kUtf8Forms) {
    for (const bool inLongText : {false, true}) {
      SCOPED_TRACE(std::string(form.name) + (inLongText ? " in long text" : ""));
      const std::string text = inLongText ? test_agent::InLongText(form.bytes) : form.bytes;
      const Bytes bytes = PayloadItem(4, Bytes(text.begin(), text.end()));
      if (!form.decodes) {
        for (std::int64_t capacity : {0, 8192}) {
          const Input input(bytes, capacity);
          EXPECT_EQ(
              MessageOf<base::RZIllegalArgument>([&] { input.NewSerializer()->Deserialize(); }),
              "decode failed");
          EXPECT_EQ(input.Unread(), 0);
        }
        continue;
      }
      const std::u16string units = inLongText ? test_agent::InLongText(form.units) : form.units;
      for (IRZType* read : {Read(bytes), ReadBuffered(bytes, 8192)}) {
        auto* string = dynamic_cast<data::IRZString*>(read);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(string->GetUTF16()),
                                 static_cast<std::size_t>(string->GetLength())),
                  units);
      }
    }
  }
}

TEST_F(SerializerTest, PayloadsArriveInBoundedReads) {
  // Exactly one chunk, one byte more, and three chunks with a remainder; the last two also need
  // padding.
  const Bytes sizes[] = {Bytes(kPayloadChunk, 0x5A), Bytes(kPayloadChunk + 1, 0x5A),
                         Bytes(3 * kPayloadChunk + 5, 0x5A)};
  for (const Bytes& payload : sizes) {
    SCOPED_TRACE(payload.size());
    const Bytes bytes = PayloadItem(5, payload);
    // The channel would deliver everything at once, so the limit on reads seen below comes from
    // the reader. Read() cannot be used here because it keeps its channel to itself.
    RZRef<MemoryChannel> channel(MemoryChannel::Create(bytes));
    IRZType* read = Serializer::Create(channel.Get(), channel.Get())->Deserialize();
    EXPECT_TRUE(DataOf(payload)->Equals(read));
    EXPECT_EQ(channel->Unread(), 0);
    EXPECT_LE(channel->LargestRead(), static_cast<std::int64_t>(kPayloadChunk));
  }
}

TEST_F(SerializerTest, AnnouncedPayloadsCostMemoryOnlyAsTheyArrive) {
  for (std::uint32_t id : {4u, 5u}) {
    SCOPED_TRACE(id);
    for (std::int64_t capacity : {0, 8192}) {
      SCOPED_TRACE(testing::Message() << "buffer " << capacity);
      const Input input(Concat({Word(id), Word(0x7FFFFFFC), Bytes(100, 'x')}), capacity);
      EXPECT_THROW(input.NewSerializer()->Deserialize(), RZEndOfFile);
      // Each read fills memory the reader already has, so no read asking for
      // more than a chunk shows that no block of the announced size was
      // made.
      EXPECT_LE(input.Channel().LargestRead(), static_cast<std::int64_t>(kPayloadChunk));
    }
  }
}

}  // namespace
}  // namespace io
}  // namespace rzfoundation
