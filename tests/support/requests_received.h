// The requests a test agent received from the library, and the bytes a
// request travels as, to compare them with.
#ifndef TESTS_SUPPORT_REQUESTS_RECEIVED_H_
#define TESTS_SUPPORT_REQUESTS_RECEIVED_H_

#include <string>
#include <vector>

#include "foundation/base/checked_cast.h"
#include "foundation/base/ref.h"
#include "foundation/data/list.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/map.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string.h"
#include "foundation/io/memory_channel.h"
#include "foundation/io/serializer.h"
#include "foundation/ncomm/request.h"
#include "support/test_agent.h"

namespace test_agent {

// The parameters of a request as the agent received it: [call, parameters].
inline rzfoundation::data::IRZMap* ParamsOf(IRZType* request) {
  using rzfoundation::CheckedCast;
  return CheckedCast<rzfoundation::data::IRZMap>(
      CheckedCast<rzfoundation::data::IRZList>(request)->ItemAt(1));
}

// What the agent read of each request, over all its connections in order;
// the handshake maps are left out.
inline std::vector<Received> RequestsReceived(const TestAgent& agent) {
  std::vector<Received> requests;
  for (int index = 0; index < agent.ConnectionCount(); ++index) {
    for (const Received& received : agent.Record(index).received) {
      if (dynamic_cast<rzfoundation::data::IRZList*>(received.value.Get()) != nullptr) {
        requests.push_back(received);
      }
    }
  }
  return requests;
}

// A request as a connection sends it: [call, parameters], serialized.
inline std::string RequestBytes(const rzfoundation::ncomm::INCRequest* request) {
  IRZType* items[] = {request->GetCall(), request->GetParams()};
  RZRef<rzfoundation::io::MemoryChannel> channel(rzfoundation::io::MemoryChannel::Create());
  rzfoundation::io::Serializer::Create(channel.Get(), channel.Get())
      ->Serialize(rzfoundation::data::ListWithItems(2, items))
      ->Flush();
  const rzfoundation::io::Bytes& bytes = channel->Output();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_REQUESTS_RECEIVED_H_
