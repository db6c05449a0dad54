// The frame every working export runs its work in: a pool for the calling
// thread and a barrier that keeps every exception inside the library.
#ifndef LIBRARY_CALL_FRAME_H_
#define LIBRARY_CALL_FRAME_H_

#include "foundation/base/autorelease_pool.h"
#include "foundation/base/exception.h"
#include "foundation/util/log.h"

namespace kwex {
namespace hestal {
namespace library {

// How the work of one call ended.
enum class Outcome { kDone, kLibraryFailure, kOtherFailure };

// Runs work inside an autorelease pool that is released before this returns,
// on every path. A library exception is logged at ERROR; any other is not.
template <class Work>
Outcome RunInCallFrame(Work&& work) {
  Outcome outcome = Outcome::kDone;
  try {
    rzfoundation::base::AutoReleaseScope pool;
    try {
      work();
    } catch (const rzfoundation::base::IRZException& exception) {
      outcome = Outcome::kLibraryFailure;
      exception.Log(rzfoundation::util::kLogError);
    } catch (...) {
      outcome = Outcome::kOtherFailure;
    }
  } catch (...) {
    // No pool could be opened, or logging failed: still nothing crosses.
    if (outcome == Outcome::kDone) outcome = Outcome::kOtherFailure;
  }
  return outcome;
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_CALL_FRAME_H_
