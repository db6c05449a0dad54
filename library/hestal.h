// IQORHestal: the process-wide owner of the two services the request objects
// reach the agent through (control, with agent launch; main, without), and
// of the event threads. QORHestal builds the services on first use, replaces
// the control service when asked to reconnect, and on Shutdown refuses
// further use, closes both services, wakes the event threads and joins them.
//
// The manager is its own monitor; a service's monitor and a launcher's are
// taken inside it, never the other way round. Building the main service
// runs a request on the control service under a lock of its own, taken
// before the manager's, so that Shutdown, which needs the manager's monitor,
// can cut that request.
#ifndef LIBRARY_HESTAL_H_
#define LIBRARY_HESTAL_H_

#include <atomic>
#include <vector>

#include "foundation/base/type.h"
#include "foundation/thread/critical_section.h"

namespace rzfoundation {
namespace data {
class IRZString;
}  // namespace data
namespace ncomm {
class NCService;
}  // namespace ncomm
namespace thread {
class Thread;
}  // namespace thread
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

class IQORHestal : public rzfoundation::IRZType {
 public:
  // The control service, autoreleased. Built on first use, or anew when
  // reconnect is set (the new launcher is made before the old service is
  // disposed of by force); launchTimeout, the seconds that launcher keeps
  // trying the agent after starting it (kLaunchTimeout for ordinary
  // requests, kReconnectLaunchTimeout for the event thread's reconnection),
  // matters only then. Once terminating, raises RZIllegalState "Tried to
  // aquire CtrlService although terminate is in progress".
  virtual rzfoundation::ncomm::NCService* GetCtrlService(bool reconnect, double launchTimeout) = 0;
  // The main-pipe service without launcher, autoreleased. Building it first
  // runs "qor_start_jvm" on the control service unless "qor_debug" is set.
  virtual rzfoundation::ncomm::NCService* GetMainService() = 0;
  // Sets the terminating flag, closes both services by force, wakes and
  // joins every event thread. Failures are logged and never stop it.
  virtual void Shutdown() = 0;
  virtual bool IsTerminating() const = 0;
  // Adds thread to those Shutdown wakes and joins.
  virtual void SetEventThread(rzfoundation::thread::Thread* thread) = 0;
};

class QORHestal final : public IQORHestal {
 public:
  // The singleton made at load; null if it could not be made, so callers
  // raise RZNullPtr through CheckedShared.
  static QORHestal* Shared();
  // Shared(), or RZNullPtr when there is none.
  static QORHestal& CheckedShared();

  // A manager of its own, with one reference: the singleton at load, and
  // tests.
  static QORHestal* Create();

  rzfoundation::ncomm::NCService* GetCtrlService(bool reconnect, double launchTimeout) override;
  rzfoundation::ncomm::NCService* GetMainService() override;
  void Shutdown() override;
  bool IsTerminating() const override;
  void SetEventThread(rzfoundation::thread::Thread* thread) override;

  // Once terminating, raises the RZIllegalState of the acquisitions.
  void RefuseWhileTerminating() const;

  // In a forked child, before it makes any call: forgets the services and
  // the event thread of the parent without closing, waking or joining them
  // and without the monitor, so that the child's requests make services of
  // their own and Shutdown waits for no thread the child does not have.
  void ForgetAfterFork();

 private:
  QORHestal();
  // Shutdown's body with every exception ignored, then what is left is
  // released.
  ~QORHestal() override;

  // The main service, autoreleased, or null before it is built; refuses
  // once terminating.
  rzfoundation::ncomm::NCService* ExistingMainService();
  void CloseMainService();
  // The event threads, taken out of the manager: Shutdown wakes and joins
  // them once, whichever thread calls it first.
  std::vector<rzfoundation::thread::Thread*> TakeEventThreads();
  void CloseControlService();

  // Held while the main service is built.
  rzfoundation::thread::CriticalSection mainServiceBuild_;
  // One count each; guarded by the manager's monitor.
  rzfoundation::ncomm::NCService* controlService_;
  rzfoundation::ncomm::NCService* mainService_;
  std::atomic<bool> terminating_;
  // One count each, one per registration, all woken and joined by
  // Shutdown; guarded by the manager's monitor.
  std::vector<rzfoundation::thread::Thread*> eventThreads_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_HESTAL_H_
