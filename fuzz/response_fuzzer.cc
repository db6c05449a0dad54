// Any bytes as the agent's answers to one request, after a good opening:
// the service reads progress reports until a result or an error and fails
// only with the foundation's exceptions.
#include <iterator>

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/base/ref.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/ncomm/listener.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "foundation/ncomm/stream_constants.h"
#include "fuzz/byte_channel_factory.h"
#include "fuzz/fuzz_target.h"

namespace rzfoundation {
namespace fuzz {
namespace {

// The stream tag with the protocol, then an empty map as handshake reply.
Bytes Opening() {
  Bytes bytes(std::begin(ncomm::kStreamOpening), std::end(ncomm::kStreamOpening));
  const std::uint8_t emptyMap[] = {0, 0, 0, 7, 0, 0, 0, 0};
  bytes.insert(bytes.end(), std::begin(emptyMap), std::end(emptyMap));
  return bytes;
}

class CheckingListener final : public ncomm::INCListener {
 public:
  explicit CheckingListener(ncomm::INCRequest* request) : request_(request) {}

  void OnProgress(ncomm::INCRequest* request, data::IRZString* taskName, double) override {
    Require(request == request_, "progress names the request under way");
    // The reader has cast the name; describing it touches every unit.
    if (taskName != nullptr) taskName->GetUTF8();
  }

 private:
  ncomm::INCRequest* const request_;
};

// A call with secret entries, whose quoted responses are masked, for half
// of the inputs.
data::IRZString* CallFor(std::size_t size) {
  return size % 2 == 0 ? RZ_LITERAL("qor.invoke") : RZ_LITERAL("kwex.vuqfetchaccesstoken");
}

void Answer(const std::uint8_t* data, std::size_t size) {
  Bytes answer = Opening();
  answer.insert(answer.end(), data, data + size);
  RZRef<ByteChannelFactory> factory(
      ByteChannelFactory::Create(answer, 1 + static_cast<std::int64_t>(size % 8191)));
  ncomm::NCService* service = ncomm::NCService::Create(factory.Get(), 1, 0);
  ncomm::NCRequest* request = ncomm::NCRequest::Create(CallFor(size));
  request->GetParams()->Put(RZ_LITERAL("qor.serviceId"), RZ_LITERAL("echo"));
  CheckingListener listener(request);
  try {
    ncomm::INCResult* result = service->Execute(request, listener);
    Require(result->GetCall()->Equals(request->GetCall()), "a result names the request's call");
  } catch (const base::IRZException&) {
  }
  service->Dispose(false);
}

}  // namespace
}  // namespace fuzz
}  // namespace rzfoundation

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rzfoundation::base::AutoReleaseScope pool;
  rzfoundation::fuzz::Answer(data, size);
  return 0;
}
