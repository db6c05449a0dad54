// CheckForUpdatesRequest: asks the agent for update information with
// "kwex.checkforupdates" and writes the answer into the host's
// UpdateExtensionsData.
#ifndef LIBRARY_CHECK_FOR_UPDATES_REQUEST_H_
#define LIBRARY_CHECK_FOR_UPDATES_REQUEST_H_

#include "foundation/base/ref.h"
#include "foundation/data/string.h"
#include "hestalclient.h"
#include "library/request.h"

namespace kwex {
namespace hestal {
namespace library {

class CheckForUpdatesRequest final : public QORRequest {
 public:
  // Autoreleased; keeps immutable copies of the strings and writes result,
  // the host's, during Perform. Any null argument raises RZNullPtr.
  static CheckForUpdatesRequest* Create(const rzfoundation::data::IRZString* serviceId,
                                        const rzfoundation::data::IRZString* updateUrl,
                                        const rzfoundation::data::IRZString* etag,
                                        UpdateExtensionsData* result);

  // The base request with "etag", then "updateurl".
  rzfoundation::ncomm::NCRequest* CreateRequest() override;
  // Sets status, etag and message; the two strings become NULL when the
  // agent sent none. A missing status raises RZNullPtr before anything is
  // set.
  void HandleResult(const rzfoundation::data::IRZMap* results) override;

 private:
  CheckForUpdatesRequest(const rzfoundation::data::IRZString* serviceId,
                         const rzfoundation::data::IRZString* updateUrl,
                         const rzfoundation::data::IRZString* etag, UpdateExtensionsData* result);

  const rzfoundation::RZRef<rzfoundation::data::IRZString> updateUrl_;
  const rzfoundation::RZRef<rzfoundation::data::IRZString> etag_;
  UpdateExtensionsData* const result_;
};

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_CHECK_FOR_UPDATES_REQUEST_H_
