#include "foundation/ncomm/listener.h"

namespace rzfoundation {
namespace ncomm {

void NullListener::OnProgress(INCRequest*, data::IRZString*, double) {}

}  // namespace ncomm
}  // namespace rzfoundation
