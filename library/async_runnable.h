// AsyncRunnable: the work of one InvokeAsync, on the invocation thread it
// started. It executes the request on the invocation service and gives the
// host's callback the response, or an error envelope in its place.
#ifndef LIBRARY_ASYNC_RUNNABLE_H_
#define LIBRARY_ASYNC_RUNNABLE_H_

#include "foundation/thread/runnable.h"
#include "hestalclient.h"

namespace rzfoundation {
namespace ncomm {
class NCRequest;
}  // namespace ncomm
}  // namespace rzfoundation

class AsyncRunnable final : public rzfoundation::thread::IRZRunnable {
 public:
  // Autoreleased; holds request, whose parameters carry the strings
  // "qor.serviceId" and "qor.asyncToken" for the callback. A null callback
  // or request raises RZNullPtr.
  static AsyncRunnable* Create(AsyncCallback callback, rzfoundation::ncomm::NCRequest* request);

  // Calls back with the service identifier, the token and the response. A
  // failure, one the callback raised included, leads to a call with the
  // envelope of the failure instead; nothing is logged and nothing escapes.
  void Run() override;

 private:
  AsyncRunnable(AsyncCallback callback, rzfoundation::ncomm::NCRequest* request);
  ~AsyncRunnable() override;

  const AsyncCallback callback_;
  rzfoundation::ncomm::NCRequest* const request_;
};

#endif  // LIBRARY_ASYNC_RUNNABLE_H_
