/*
 * Builds one process-wide string from the process id and the current time and holds it in a global
 * until unload. FixClientId has to run before ClientId returns anything but null, and none of the
 * functions takes a lock.
 */
#include "library/client_id.h"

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

// Written once at load, before any other thread can ask for it.
data::IRZString* clientId = nullptr;

}  // namespace

const data::IRZString* ClientId() { return clientId; }

void FixClientId() {
  if (clientId != nullptr) return;
  rzfoundation::RZRef<data::Int> processId(
      data::Int::Create(rzfoundation::system::IRZEnvironment::Shared()->GetProcessId()));
  rzfoundation::RZRef<data::Int> loadTime(
      data::Int::Create(static_cast<std::int64_t>(std::time(nullptr))));
  // Process 4120 at second 1000000 gives "4120.1000000".
  rzfoundation::RZRef<data::UTF16String> text(
      data::CreateStringWithFormat("%@.%@", processId.Get(), loadTime.Get()));
  // The global needs its own reference, since text releases its string on return.
  clientId = text->Clone();
}

void ReleaseClientId() {
  rzfoundation::IRZType::Release(clientId);
  clientId = nullptr;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
