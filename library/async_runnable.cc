/*
 * Carries one request from a thread's entry point to the host's callback. Create checks and wraps
 * the pair, and Run reads the two identifying strings from the request's parameters, executes the
 * request and passes the response text on as UTF-8. Failures inside the execution or the callback
 * go through CallBackWithEnvelope, so the host sees them in the same three-argument form.
 */
#include "library/async_runnable.h"

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/checked_cast.h"
#include "foundation/base/exception.h"
#include "foundation/base/raise.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_map.h"
#include "foundation/ncomm/request.h"
#include "foundation/ncomm/result.h"
#include "foundation/ncomm/service.h"
#include "library/error_envelope.h"
#include "library/invoke_service.h"
#include "library/result_values.h"

namespace data = rzfoundation::data;
namespace library = kwex::hestal::library;
using rzfoundation::CheckedCast;

namespace {

// The envelope of message; whatever the callback raises from it is dropped,
// since this is already the failure path and it logs nothing.
void CallBackWithEnvelope(AsyncCallback callback, const data::IRZString* serviceId,
                          const data::IRZString* token, const data::IRZString* message) {
  // The try also covers building the envelope and the UTF-8 conversions, not just the call.
  try {
    callback(serviceId->GetUTF8(), token->GetUTF8(), library::ErrorEnvelope(message)->GetUTF8());
  } catch (...) {
  }
}

}  // namespace

AsyncRunnable* AsyncRunnable::Create(AsyncCallback callback,
                                     rzfoundation::ncomm::NCRequest* request) {
  if (callback == nullptr || request == nullptr) rzfoundation::base::RaiseNullPtr();
  return AutoRelease(new AsyncRunnable(callback, request));
}

AsyncRunnable::AsyncRunnable(AsyncCallback callback, rzfoundation::ncomm::NCRequest* request)
    : callback_(callback), request_(Retain(request)) {}

AsyncRunnable::~AsyncRunnable() { Release(request_); }

void AsyncRunnable::Run() {
  const data::IRZMutableMap* params = request_->GetParams();
  const data::IRZString* serviceId =
      CheckedCast<data::IRZString>(params->Get(RZ_LITERAL("qor.serviceId")));
  const data::IRZString* token =
      CheckedCast<data::IRZString>(params->Get(RZ_LITERAL("qor.asyncToken")));
  // Opened outside the try, so it also collects what the handlers below autorelease, the envelope
  // among them.
  rzfoundation::base::AutoReleaseScope pool;
  try {
    const data::IRZMap* results = library::GetInvokeService()->Execute(request_)->GetResults();
    const data::IRZString* response =
        library::ResultValue<data::IRZString>(results, RZ_LITERAL("response"));
    // An execution that succeeds without a "response" entry still has to answer the host, so it
    // gets an envelope too.
    if (response == nullptr) {
      response = library::ErrorEnvelope(RZ_LITERAL("AsyncRunnable General Error"));
    }
    callback_(serviceId->GetUTF8(), token->GetUTF8(), response->GetUTF8());
  } catch (const rzfoundation::base::IRZException& exception) {
    // When the callback itself raised, this is its second call for the same token.
    CallBackWithEnvelope(callback_, serviceId, token, exception.Message());
  } catch (...) {
    CallBackWithEnvelope(callback_, serviceId, token,
                         RZ_LITERAL("AsyncRunnable Runtime Exception"));
  }
}
