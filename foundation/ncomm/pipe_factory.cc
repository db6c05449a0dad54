#include "foundation/ncomm/pipe_factory.h"

#include "foundation/base/ref.h"
#include "foundation/data/checks.h"
#include "foundation/data/string.h"
#include "foundation/io/pipe_channel.h"

namespace rzfoundation {
namespace ncomm {

PipeFactory* PipeFactory::Create(const data::IRZString* name) {
  data::CheckNotNull(name);
  RZRef<data::IRZString> copy(name->Clone());
  return AutoRelease(new PipeFactory(copy.Detach()));
}

PipeFactory::PipeFactory(data::IRZString* name) : name_(name) {}

PipeFactory::~PipeFactory() { Release(name_); }

io::IRZTimeoutChannel* PipeFactory::CreateChannel() {
  return io::PipeChannel::Open(name_, io::PipeChannel::kReadMode | io::PipeChannel::kWriteMode);
}

}  // namespace ncomm
}  // namespace rzfoundation
