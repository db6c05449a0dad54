#include "library/client_id.h"

#include <atomic>
#include <cstdint>
#include <ctime>

#include "foundation/base/ref.h"
#include "foundation/data/format.h"
#include "foundation/data/int_value.h"
#include "foundation/data/string.h"
#include "foundation/system/environment.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;

namespace {

// One count. Made at load, and in a forked child by its first request;
// then unchanged until unload.
std::atomic<data::IRZString*> clientId{nullptr};

}  // namespace

const data::IRZString* ClientId() {
  if (const data::IRZString* id = clientId.load(std::memory_order_acquire)) return id;
  FixClientId();
  return clientId.load(std::memory_order_acquire);
}

void FixClientId() {
  if (clientId.load(std::memory_order_acquire) != nullptr) return;
  rzfoundation::RZRef<data::Int> processId(
      data::Int::Create(rzfoundation::system::IRZEnvironment::Shared()->GetProcessId()));
  rzfoundation::RZRef<data::Int> loadTime(
      data::Int::Create(static_cast<std::int64_t>(std::time(nullptr))));
  rzfoundation::RZRef<data::UTF16String> text(
      data::CreateStringWithFormat("%@.%@", processId.Get(), loadTime.Get()));
  data::IRZString* made = text->Clone();
  data::IRZString* none = nullptr;
  // Two requests of a child may make one at once; the first one stays.
  if (!clientId.compare_exchange_strong(none, made, std::memory_order_acq_rel)) {
    rzfoundation::IRZType::Release(made);
  }
}

void ReleaseClientId() {
  rzfoundation::IRZType::Release(clientId.exchange(nullptr, std::memory_order_acq_rel));
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
