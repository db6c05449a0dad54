#include "foundation/ncomm/redacted_description.h"

#include "foundation/data/collection_description.h"
#include "foundation/data/list.h"
#include "foundation/data/literal.h"
#include "foundation/data/map.h"
#include "foundation/data/string.h"
#include "foundation/data/utf16_builder.h"
#include "foundation/ncomm/secret_keys.h"
#include "foundation/util/log_safe_text.h"

namespace rzfoundation {
namespace ncomm {
namespace {

constexpr char kMask[] = "<redacted>";

}  // namespace

void DescribeRedacted(data::IRZStringAppender& appender, const data::IRZString* call,
                      const IRZType* value) {
  if (const auto* map = dynamic_cast<const data::IRZMap*>(value)) {
    data::DescribeMapWith(appender, *map, [&](const data::RZMapEntry& entry) {
      // A secret value is not descended into: a whole map or list under such a key becomes one
      // mask.
      if (IsSecretEntry(call, entry.key)) {
        appender.AppendCString(kMask);
      } else {
        DescribeRedacted(appender, call, entry.value);
      }
    });
  } else if (const auto* list = dynamic_cast<const data::IRZList*>(value)) {
    // Items have no key to test, but maps inside the list still have their entries checked.
    data::DescribeListWith(appender, *list,
                           [&](const IRZType* item) { DescribeRedacted(appender, call, item); });
  } else {
    appender.AppendFormat("%@", value);
  }
}

data::IRZString* RedactedDescription(const data::IRZString* call, const IRZType* value) {
  data::UTF16BuilderT<255> text;
  DescribeRedacted(text, call, value);
  return text.TakeAutoreleasedString(text.GetLength());
}

data::IRZString* RedactedResponseDescription(const data::IRZString* call, const IRZType* response,
                                             bool afterSecret) {
  if (afterSecret || AnswersWithSecret(call)) return data::MakeLiteral(kMask, sizeof kMask - 1);
  return util::LogSafeText(RedactedDescription(call, response));
}

}  // namespace ncomm
}  // namespace rzfoundation
