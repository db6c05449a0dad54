// NCException: an error the agent reported in answer to a request. The
// message is the agent's text; the reason is its code for the error.
#ifndef FOUNDATION_NCOMM_NC_EXCEPTION_H_
#define FOUNDATION_NCOMM_NC_EXCEPTION_H_

#include "foundation/base/exception.h"

namespace rzfoundation {
namespace ncomm {

class NCException : public base::RZException {
 public:
  // Keeps immutable copies of both, either of which may be null.
  NCException(const data::IRZString* message, const data::IRZString* reason);
  NCException(const NCException& other);
  NCException& operator=(const NCException& other);
  ~NCException() override;

  // Borrowed; may be null.
  virtual data::IRZString* GetReason() const;

 private:
  data::IRZString* reason_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_NC_EXCEPTION_H_
