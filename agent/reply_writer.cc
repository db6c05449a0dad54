/*
 * Wraps each reply in a two-item list, the format number first and the map second, so that the
 * number tells the receiver how to read the map. The public senders build a map or pass one on;
 * Send alone writes to the serializer and sets the failure flag, which nothing here clears again.
 */
#include "agent/reply_writer.h"

#include "foundation/data/double_value.h"
#include "foundation/data/int_value.h"
#include "foundation/data/list_factory.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;
using rzfoundation::IRZType;

namespace {

constexpr std::int32_t kResultFormat = 0;
constexpr std::int32_t kErrorFormat = 1;
constexpr std::int32_t kProgressFormat = 2;

}  // namespace

void ReplyWriter::ReportProgress(data::IRZString* taskName, double progress) {
  data::IRZMutableMap* map = data::MutableMapWithCapacity(2);
  if (taskName != nullptr) map->Put(RZ_LITERAL("taskname"), taskName);
  map->Put(RZ_LITERAL("progress"), IRZType::AutoRelease(data::Double::Create(progress)));
  Send(kProgressFormat, map);
}

void ReplyWriter::SendResult(data::IRZMap* results) { Send(kResultFormat, results); }

void ReplyWriter::SendError(data::IRZString* reason, data::IRZString* text) {
  data::IRZMutableMap* map = data::MutableMapWithCapacity(2);
  map->Put(RZ_LITERAL("errReason"), reason);
  map->Put(RZ_LITERAL("errWhy"), text);
  Send(kErrorFormat, map);
}

void ReplyWriter::Send(std::int32_t format, data::IRZMap* map) {
  // A progress report of 0.5 for the task "copy" leaves here as [2, {"taskname": "copy",
  // "progress": 0.5}].
  IRZType* const items[] = {data::Int::CreateAutoreleased(format), map};
  IRZType* const message = data::ListWithItems(2, items);
  try {
    serializer_->Serialize(message)->Flush();
  } catch (...) {
    // Set before the exception goes on, so that whoever catches it can tell from HasFailed that an
    // error message would not get through either.
    failed_ = true;
    throw;
  }
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
