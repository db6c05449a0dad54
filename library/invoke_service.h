// The invocation service: the process-wide service on the main pipe that
// Invoke and InvokeAsync send their requests over, starting the agent when
// it is not running. It is made on first use and closed only by Terminate;
// a request after that makes a new one.
#ifndef LIBRARY_INVOKE_SERVICE_H_
#define LIBRARY_INVOKE_SERVICE_H_

namespace rzfoundation {
namespace ncomm {
class NCService;
}  // namespace ncomm
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

// The service, autoreleased; made with its launcher on first use, which
// connects nothing yet.
rzfoundation::ncomm::NCService* GetInvokeService();

// Disposes of the service by force, cutting the requests under way, and
// forgets it; nothing when there is none.
void TerminateInvokeService();

// In a forked child, before it makes any call: forgets the parent's service
// without closing it or taking the lock, so that the child's first request
// makes a service of its own.
void ForgetInvokeServiceInChild();

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_INVOKE_SERVICE_H_
