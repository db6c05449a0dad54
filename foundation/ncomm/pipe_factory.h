// PipeFactory: channels over a named pipe, opened by its name.
#ifndef FOUNDATION_NCOMM_PIPE_FACTORY_H_
#define FOUNDATION_NCOMM_PIPE_FACTORY_H_

#include "foundation/ncomm/channel_factory.h"

namespace rzfoundation {
namespace data {
class IRZString;
}  // namespace data

namespace ncomm {

class PipeFactory final : public INCChannelFactory {
 public:
  // Autoreleased, with an immutable copy of name. A null name raises
  // RZNullPtr.
  static PipeFactory* Create(const data::IRZString* name);

  // The pipe opened for reading and writing. A missing pipe raises
  // RZFileNotFound, a busy one RZSysError, each with "CreateFile('<name>')
  // failed".
  io::IRZTimeoutChannel* CreateChannel() override;

 private:
  // Takes over the count of name.
  explicit PipeFactory(data::IRZString* name);
  ~PipeFactory() override;

  data::IRZString* const name_;
};

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_PIPE_FACTORY_H_
