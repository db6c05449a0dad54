// NCException: an error the agent reported in answer to a request. The
// message is the agent's text, kept as it came for whoever reads it; the
// reason is its code for the error. Its log line carries the text made fit
// for one line (util::LogSafeText).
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

  void Log(std::int32_t level) const override;

 private:
  data::IRZString* reason_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_NC_EXCEPTION_H_
