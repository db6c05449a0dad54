// Thread: the thread object over an operating-system thread. A started
// thread runs its runnable inside an autorelease pool and an exception
// barrier that logs what escapes. A thread the library did not start is
// adopted on first use: "Main" for the thread that loaded the library,
// "RZThread-1", "RZThread-2", ... for the others, in the order they come.
#ifndef FOUNDATION_THREAD_NATIVE_THREAD_H_
#define FOUNDATION_THREAD_NATIVE_THREAD_H_

#include <cstdint>

#include "foundation/thread/abstract_thread.h"

namespace rzfoundation {
namespace thread {

class Thread : public AbstractThread {
 public:
  // Starts runnable at once on a new thread with stackSize bytes of stack (0
  // for the default). Owned; the running thread holds a count of its own
  // until its body ends. Raises the system error when the system refuses the
  // thread.
  static Thread* Create(IRZRunnable* runnable, const data::IRZString* name,
                        std::uint32_t stackSize);
  // Create, autoreleased. Raises RZNullPtr for a null runnable or name.
  static Thread* Start(IRZRunnable* runnable, const data::IRZString* name, std::uint32_t stackSize);
  // Borrowed: the calling thread's object, adopted on first use.
  static Thread* Current();
  static void Sleep(double seconds);

  bool IsAlive() const override;
  double GetPriority() const override;
  void SetPriority(double priority) override;
  void Join() override;
  void JoinFor(double seconds) override;

 private:
  friend struct ThreadEntry;

  // A thread about to be started.
  Thread(const data::IRZString* name, IRZRunnable* runnable);
  // Adopts the calling thread and becomes its object.
  explicit Thread(const data::IRZString* name);
  ~Thread() override;

  // Gives back the count that the thread's record holds.
  void OnThreadExit() override;

  void WaitForEnd(std::uint32_t milliseconds);

  void* handle_;
  std::uint32_t threadId_;
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_THREAD_NATIVE_THREAD_H_
