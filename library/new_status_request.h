// QORNewStatusRequest: a request whose answer is a "status" number and an
// optional "message" text, copied into a StatusData the export owns.
#ifndef LIBRARY_NEW_STATUS_REQUEST_H_
#define LIBRARY_NEW_STATUS_REQUEST_H_

#include "library/request.h"

struct StatusData;

namespace kwex {
namespace hestal {
namespace library {

class QORNewStatusRequest : public QORRequest {
 public:
  // Reads "status" (required) and "message" before writing either, so a
  // failed answer leaves the record as it was.
  void HandleResult(const rzfoundation::data::IRZMap* results) override;

 protected:
  // record must outlive the request.
  QORNewStatusRequest(const rzfoundation::data::IRZString* callName,
                      const rzfoundation::data::IRZString* serviceId, StatusData* record);

 private:
  StatusData* const record_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_NEW_STATUS_REQUEST_H_
