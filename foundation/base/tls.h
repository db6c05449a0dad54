// TLS: the per-thread record of the library and the thread-end cleanup.
#ifndef FOUNDATION_BASE_TLS_H_
#define FOUNDATION_BASE_TLS_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace thread {

struct TLS {
  // What a thread's record points to: its innermost pool and its thread
  // object, each told when the thread ends.
  struct Base : public IRZBase {
    virtual void OnThreadExit() = 0;
  };

  struct Slots {
    Base* currentPool;
    Base* currentThread;
    // The thread's slot of the heap caches (thread_caches.h), given back
    // after the pools at the thread's end.
    void* heapCache;
  };

  // The calling thread's record, created on first need.
  static Slots* Get();
  // The record of the thread that loaded the library.
  static bool IsLoadingThread(const Slots* slots);
  // Ends the calling thread's life in the library: its thread object, then
  // its pools, are told, and its heap cache is given back; the record is
  // freed. Nothing happens on the loading
  // thread. Exceptions are swallowed.
  static void EndThread();
};

}  // namespace thread
}  // namespace rzfoundation

#endif  // FOUNDATION_BASE_TLS_H_
