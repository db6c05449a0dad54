// ICallHandler: the agent's work for one call name. IProgressReporter: where
// a handler reports the progress of a call that takes a while.
#ifndef AGENT_CALL_HANDLER_H_
#define AGENT_CALL_HANDLER_H_

#include "foundation/base/type.h"
#include "foundation/data/map.h"
#include "foundation/data/string.h"

namespace kwex {
namespace hestal {
namespace agent {

class IProgressReporter : public rzfoundation::IRZBase {
 public:
  // taskName may be null; the client hears each report at once.
  virtual void ReportProgress(rzfoundation::data::IRZString* taskName, double progress) = 0;
};

class ICallHandler : public rzfoundation::IRZType {
 public:
  // The results of the call, borrowed or autoreleased. A failure the client
  // is to hear of is raised as NCException with its reason; any other
  // exception is answered as an internal error.
  virtual rzfoundation::data::IRZMap* Handle(const rzfoundation::data::IRZMap* params,
                                             IProgressReporter& progress) = 0;
};

}  // namespace agent
}  // namespace hestal
}  // namespace kwex

#endif  // AGENT_CALL_HANDLER_H_
