// ForkHandlers: the fork handlers of one of the foundation's process-wide
// tables, added at load by a static object of the table's own file, while no
// other thread can be inside the table:
//
//   ForkHandlers forkHandlers __attribute__((init_priority(200))){
//       "rzfoundation::thread::MonitorTable", &LockForFork, &UnlockAfterFork, &InChild};
#ifndef FOUNDATION_BASE_FORK_HANDLERS_H_
#define FOUNDATION_BASE_FORK_HANDLERS_H_

namespace rzfoundation {
namespace base {

class ForkHandlers {
 public:
  // Handlers that cannot be kept are a fatal error of owner, since a forked
  // child could then find the table held by a thread it does not have.
  ForkHandlers(const char* owner, void (*prepare)(), void (*parent)(), void (*child)());

  ForkHandlers(const ForkHandlers&) = delete;
  ForkHandlers& operator=(const ForkHandlers&) = delete;
};

}  // namespace base
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_FORK_HANDLERS_H_
