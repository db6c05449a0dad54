// INCService: executes requests against the agent. NCService keeps a pool of
// connections made by a channel factory: a request borrows one, sends
// itself, reads the agent's messages until a result or an error, and gives
// the connection back. Any number of threads may execute at once; up to
// maxConnections of them talk to the agent in parallel and the others wait
// for a connection to come back.
#ifndef FOUNDATION_NCOMM_SERVICE_H_
#define FOUNDATION_NCOMM_SERVICE_H_

#include <cstdint>

#include "foundation/base/type.h"
#include "foundation/thread/critical_section.h"

namespace rzfoundation {
namespace data {
class IRZMutableList;
}  // namespace data

namespace io {
class IRZTimeoutChannel;
}  // namespace io

namespace ncomm {

class Connection;
class INCChannelFactory;
class INCListener;
class INCRequest;
class INCResult;

class INCService : public IRZType {
 public:
  // The result, autoreleased; the agent's progress reports reach listener
  // on the calling thread.
  virtual INCResult* Execute(INCRequest* request, INCListener& listener) = 0;
  virtual INCResult* Execute(INCRequest* request) = 0;
  // True until the service is disposed.
  virtual bool IsOpen() const = 0;
  // Closes the pool and returns once no connection is left. With force, the
  // pipes of requests under way are cut; without, they finish first.
  virtual void Dispose(bool force) = 0;
};

// The service is its own monitor. It holds the monitor while it opens a
// connection, so a slow agent start holds up every thread that wants a new
// one, and the channel factory's own lock is taken inside it. A Dispose by
// force first cuts that opening without the monitor: it interrupts the
// factory and closes the channel being opened, which cutLock_ keeps known.
class NCService final : public INCService {
 public:
  // Autoreleased; holds factory. Connections are opened when needed, at most
  // maxConnections at a time, and retire after maxRequests requests (0 for
  // never). A null factory raises RZNullPtr, maxConnections below 1
  // RZIllegalArgument "maxConnections <= 0", a negative maxRequests
  // RZIllegalArgument "maxRequests < 0".
  static NCService* Create(INCChannelFactory* factory, std::int32_t maxConnections,
                           std::int32_t maxRequests);

  // Each call sends the request once, with the request's time-out on every
  // wait, and never retries it. A null request raises RZNullPtr, a disposed
  // service RZIllegalState "NCService already disposed."; the failures of
  // opening a connection, of the pipe and of the agent's answer propagate.
  // A connection whose answer was read completely, an error included, goes
  // back to the pool; one whose transfer failed is closed.
  INCResult* Execute(INCRequest* request, INCListener& listener) override;
  INCResult* Execute(INCRequest* request) override;
  bool IsOpen() const override;
  // Idle connections close at once; a second call only waits again. With
  // force, an opening under way is cut too, an agent launch among it, so
  // that the call returns once the threads under way have seen their
  // failures.
  void Dispose(bool force) override;

 private:
  // Takes over the counts of the lists and retains factory.
  NCService(INCChannelFactory* factory, std::int32_t maxConnections, std::int32_t maxRequests,
            data::IRZMutableList* idle, data::IRZMutableList* all);
  ~NCService() override;

  // An owned count: the most recently returned idle connection, else a new
  // one while there is room, else the next to come back.
  Connection* AcquireConnection();
  void ReleaseConnection(Connection* connection);
  // Inside the monitor: the factory's channel, opened as a connection.
  Connection* OpenNewConnection();
  // Inside the monitor.
  void Discard(Connection* connection);
  // Raises RZIllegalState once cut, closing channel if there is one; else
  // makes channel, if any, the one a cut closes.
  void RaiseIfCut(io::IRZTimeoutChannel* channel);
  // Without the monitor: interrupts the factory and closes the channel being
  // opened; an opening that starts later fails at once.
  void CutOpening();

  // Owned; kept until the service goes, for a Dispose that comes while
  // another runs.
  INCChannelFactory* const factory_;
  const std::int32_t maxConnections_;
  const std::int32_t maxRequests_;
  std::int32_t openCount_;
  // Null once the service is disposed.
  data::IRZMutableList* idle_;
  data::IRZMutableList* const all_;

  // Guards opening_ and cut_; held only for moments, never while waiting.
  thread::CriticalSection cutLock_;
  // The channel of the connection being opened, owned while it is; null
  // otherwise. Guarded by cutLock_.
  io::IRZTimeoutChannel* opening_;
  // Set by a Dispose by force. Guarded by cutLock_.
  bool cut_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_SERVICE_H_
