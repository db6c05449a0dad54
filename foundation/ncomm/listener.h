// INCListener: hears the progress the agent reports while it works on a
// request, on the thread that executes the request.
#ifndef FOUNDATION_NCOMM_LISTENER_H_
#define FOUNDATION_NCOMM_LISTENER_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZString;
}  // namespace data

namespace ncomm {

class INCRequest;

class INCListener : public IRZBase {
 public:
  // taskName is null when the agent named no task.
  virtual void OnProgress(INCRequest* request, data::IRZString* taskName, double progress) = 0;
};

// For callers that do not follow progress.
class NullListener final : public INCListener {
 public:
  void OnProgress(INCRequest* request, data::IRZString* taskName, double progress) override;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_LISTENER_H_
