// Invoke, InvokeAsync and Terminate: the generic door to the agent's services.
#include <atomic>
#include <cstdint>

#include "foundation/base/raise.h"
#include "foundation/data/format.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/data/string_factory.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "foundation/system/environment.h"
#include "foundation/thread/native_thread.h"
#include "hestalclient.h"
#include "library/async_runnable.h"
#include "library/call_frame.h"
#include "library/host_memory.h"
#include "library/invoke_service.h"
#include "library/result_values.h"

namespace {

namespace data = rzfoundation::data;
namespace ncomm = rzfoundation::ncomm;
using kwex::hestal::library::CopyToHost;
using kwex::hestal::library::FreeHostString;
using kwex::hestal::library::RunInCallFrame;

// Source of the asynchronous tokens; the first of a process is 1.
std::atomic<std::uint32_t> tokenCounter{0};

// "qor.invoke" for the host's three texts, each decoded just before it is
// put, so that a NULL one stops the work there. Autoreleased.
ncomm::NCRequest* CreateInvocation(const char* serviceId, const char* function,
                                   const char* request) {
  ncomm::NCRequest* invocation = ncomm::NCRequest::Create(RZ_LITERAL("qor.invoke"));
  data::IRZMutableMap* params = invocation->GetParams();
  params->Put(RZ_LITERAL("qor.serviceId"), data::StringWithUTF8(serviceId));
  params->Put(RZ_LITERAL("qor.function"), data::StringWithUTF8(function));
  params->Put(RZ_LITERAL("qor.request"), data::StringWithUTF8(request));
  return invocation;
}

// Printed as a signed number, so that tokens past 2^31 - 1 are negative.
data::IRZString* NextToken() {
  return data::StringWithFormat("%d", static_cast<std::int32_t>(tokenCounter.fetch_add(1) + 1));
}

}  // namespace

extern "C" {

char* Invoke(const char* serviceId, const char* function, const char* request) {
  char* response = nullptr;
  RunInCallFrame([&] {
    ncomm::NCService* service = kwex::hestal::library::GetInvokeService();
    ncomm::NCRequest* invocation = CreateInvocation(serviceId, function, request);
    const data::IRZMap* results = service->Execute(invocation)->GetResults();
    response = CopyToHost(
        kwex::hestal::library::ResultValue<data::IRZString>(results, RZ_LITERAL("response")));
  });
  return response;
}

char* InvokeAsync(AsyncCallback callback, const char* serviceId, const char* function,
                  const char* request) {
  char* token = nullptr;
  RunInCallFrame([&] {
    if (callback == nullptr) rzfoundation::base::RaiseNullPtr();
    ncomm::NCRequest* invocation = CreateInvocation(serviceId, function, request);
    data::IRZString* asyncToken = NextToken();
    invocation->GetParams()->Put(RZ_LITERAL("qor.asyncToken"), asyncToken);
    const std::uint32_t processId = rzfoundation::system::IRZEnvironment::Shared()->GetProcessId();
    AsyncRunnable* runnable = AsyncRunnable::Create(callback, invocation);
    data::IRZString* threadName =
        data::StringWithFormat("QOR-InvocationHandler-%d", static_cast<int>(processId));
    // The host's copy is made first, so that a NULL token means that no
    // callback will come: nothing after a successful start can fail.
    char* copy = CopyToHost(asyncToken);
    try {
      rzfoundation::thread::Thread::Start(runnable, threadName, 0);
    } catch (...) {
      FreeHostString(copy);
      throw;
    }
    token = copy;
  });
  return token;
}

void Terminate(void) {
  RunInCallFrame([] { kwex::hestal::library::TerminateInvokeService(); });
}

}  // extern "C"
