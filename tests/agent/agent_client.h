// AgentClient: a client of the agent for the tests, speaking the stream
// itself over a real pipe: the tag, the handshake, requests read back with
// the library's response reader, and the closing null value.
#ifndef TESTS_AGENT_AGENT_CLIENT_H_
#define TESTS_AGENT_AGENT_CLIENT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/ref.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"
#include "foundation/data/nil.h"
#include "foundation/data/string_factory.h"
#include "foundation/io/buffered_reader.h"
#include "foundation/io/buffered_writer.h"
#include "foundation/io/pipe_channel.h"
#include "foundation/io/serializer.h"
#include "foundation/ncomm/listener.h"
#include "foundation/ncomm/nc_exception.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/response_reader.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/stream_constants.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
namespace io = rzfoundation::io;
namespace ncomm = rzfoundation::ncomm;
using rzfoundation::IRZType;
using rzfoundation::RetainRef;
using rzfoundation::RZRef;

// The values below are autoreleased.
inline data::IRZString* Text(const char* utf8) { return data::StringWithUTF8(utf8); }

inline IRZType* Number(std::int64_t value) {
  return IRZType::AutoRelease(static_cast<IRZType*>(data::Int::Create(value)));
}

inline data::IRZMutableMap* MapOf(std::initializer_list<std::pair<const char*, IRZType*>> entries) {
  data::IRZMutableMap* map =
      data::MutableMapWithCapacity(static_cast<std::int32_t>(entries.size()));
  for (const auto& entry : entries) map->Put(Text(entry.first), entry.second);
  return map;
}

inline std::string Utf8(const IRZType* string) {
  return string == nullptr ? "(none)" : static_cast<const data::IRZString*>(string)->GetUTF8();
}

// The string under key of results, "(none)" when there is none.
inline std::string StringOf(const data::IRZMap* results, const char* key) {
  return Utf8(results->Get(Text(key)));
}

inline std::int32_t StatusOf(const data::IRZMap* results) {
  auto* status = dynamic_cast<data::IRZNumber*>(results->Get(Text("status")));
  EXPECT_NE(status, nullptr) << "no status";
  return status == nullptr ? -1 : status->IntValue();
}

// What the agent reported while a request ran.
class ProgressLog final : public ncomm::INCListener {
 public:
  struct Report {
    std::string taskName;
    double progress;
  };

  void OnProgress(ncomm::INCRequest*, data::IRZString* taskName, double progress) override {
    reports_.push_back({Utf8(taskName), progress});
  }
  const std::vector<Report>& reports() const { return reports_; }

 private:
  std::vector<Report> reports_;
};

// The reason and the text of an error the agent answered.
struct RemoteError {
  std::string reason;
  std::string text;
};

class AgentClient {
 public:
  // A client whose stream has not begun: the tests of the stream's start.
  static constexpr bool kRaw = false;

  // Opens the pipe and, unless raw, exchanges the tag and the handshake.
  // Every wait is bounded, so that an agent that does not answer fails the
  // test instead of holding it.
  explicit AgentClient(const data::IRZString* pipe, bool begin = true)
      : pipe_(RetainRef(
            io::PipeChannel::Open(pipe, io::PipeChannel::kReadMode | io::PipeChannel::kWriteMode))),
        reader_(RetainRef(io::BufferedReader::WithChannel(pipe_.Get(), ncomm::kStreamBufferSize))),
        writer_(RetainRef(io::BufferedWriter::WithChannel(pipe_.Get(), ncomm::kStreamBufferSize))),
        serializer_(RetainRef(io::Serializer::Create(reader_.Get(), writer_.Get()))) {
    pipe_->SetTimeout(60);
    if (!begin) return;
    const std::string opening(std::begin(ncomm::kStreamOpening), std::end(ncomm::kStreamOpening));
    WriteBytes(ncomm::kStreamOpening, opening.size());
    EXPECT_EQ(ReadBytes(opening.size()), opening);
    Send(MapOf({{"client-id", Text("agent_tests.exe-1")},
                {"version", Number(300)},
                {"pid", Number(1)},
                {"protocol", Number(300)}}));
    handshake_ = RetainRef(dynamic_cast<data::IRZMap*>(Receive()));
    EXPECT_TRUE(handshake_) << "the handshake reply is no map";
  }

  ~AgentClient() { Close(); }

  AgentClient(const AgentClient&) = delete;
  AgentClient& operator=(const AgentClient&) = delete;

  // The agent's handshake reply; borrowed.
  const data::IRZMap* Handshake() const { return handshake_.Get(); }

  void WriteBytes(const std::uint8_t* bytes, std::size_t count) {
    writer_->Write(bytes, static_cast<std::int64_t>(count));
    writer_->Flush();
  }
  // Exactly count bytes, or fewer when the agent closes first.
  std::string ReadBytes(std::size_t count) {
    std::string bytes(count, '\0');
    const std::int64_t read = reader_->Read(&bytes[0], static_cast<std::int64_t>(count));
    bytes.resize(static_cast<std::size_t>(read));
    return bytes;
  }
  // True when the agent has closed its end: nothing more comes.
  bool AgentClosed() { return ReadBytes(1).empty(); }

  void Send(IRZType* value) { serializer_->Serialize(value)->Flush(); }
  IRZType* Receive() { return serializer_->Deserialize(); }

  // The result's map of the call, autoreleased. An error answer raises
  // NCException.
  data::IRZMap* Call(const char* call, data::IRZMap* params,
                     ncomm::INCListener* listener = nullptr) {
    ncomm::NCRequest* request = ncomm::NCRequest::Create(Text(call));
    data::IRZMap::Iterator* entries = params->NewIterator();
    while (entries->HasNext()) {
      const data::RZMapEntry entry = entries->Next();
      request->GetParams()->Put(entry.key, entry.value);
    }
    IRZType* const message[] = {request->GetCall(), request->GetParams()};
    Send(data::ListWithItems(2, message));
    ncomm::NullListener ignored;
    return ncomm::ReadResult(request, listener != nullptr ? *listener : ignored,
                             [this] { return Receive(); })
        ->GetResults();
  }

  // The error the agent answers the call with.
  RemoteError CallFailing(const char* call, data::IRZMap* params) {
    try {
      Call(call, params);
    } catch (const ncomm::NCException& error) {
      return {Utf8(error.GetReason()), Utf8(error.Message())};
    }
    ADD_FAILURE() << call << " did not fail";
    return {};
  }

  // Ends the connection as the library does: the null value, then the pipe
  // is closed. Once only.
  void Close() {
    if (!pipe_) return;
    try {
      Send(data::Nil::Instance());
    } catch (const rzfoundation::base::IRZException&) {
      // The agent may have closed its end already.
    }
    Abandon();
  }

  // Closes the pipe without a word, as a client that crashed.
  void Abandon() {
    if (pipe_) pipe_->Close();
    pipe_.Reset();
  }

 private:
  RZRef<io::PipeChannel> pipe_;
  const RZRef<io::BufferedReader> reader_;
  const RZRef<io::BufferedWriter> writer_;
  const RZRef<io::Serializer> serializer_;
  RZRef<data::IRZMap> handshake_;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // TESTS_AGENT_AGENT_CLIENT_H_
