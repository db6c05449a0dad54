/*
 * Builds an XML error document by joining a fixed head, the escaped message and a fixed tail.
 * Escaping goes through the text once and appends to the target, so an entity just written is
 * never escaped again.
 */
#include "library/error_envelope.h"

#include "foundation/data/checks.h"
#include "foundation/data/literal.h"
#include "foundation/data/mutable_string.h"
#include "foundation/data/string_factory.h"

namespace kwex {
namespace hestal {
namespace library {

namespace data = rzfoundation::data;

namespace {

// Null for a unit that stands for itself.
const data::IRZString* EntityOf(rzfoundation::UniChar unit) {
  switch (unit) {
    case '"':
      return RZ_LITERAL("&quot;");
    case '&':
      return RZ_LITERAL("&amp;");
    case '\'':
      return RZ_LITERAL("&apos;");
    case '<':
      return RZ_LITERAL("&lt;");
    case '>':
      return RZ_LITERAL("&gt;");
    default:
      return nullptr;
  }
}

}  // namespace

data::IRZString* ErrorEnvelope(const data::IRZString* message) {
  data::IRZMutableString* envelope = data::MutableStringWithCapacity(0);
  envelope->Append(RZ_LITERAL(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><genericResponse status=\"error\"> <message>"));
  // AppendXMLEscaped refuses null, so a missing message has to be skipped here.
  if (message != nullptr) AppendXMLEscaped(envelope, message);
  envelope->Append(RZ_LITERAL("</message></genericResponse>"));
  return envelope;
}

void AppendXMLEscaped(data::IRZMutableString* target, const data::IRZString* text) {
  data::CheckNotNull(text);
  const std::int32_t length = text->GetLength();
  for (std::int32_t i = 0; i < length; ++i) {
    const rzfoundation::UniChar unit = text->CharAt(i);
    // For example, a&b goes in as a&amp;b, and text that already holds &lt; goes in as &amp;lt;
    // and so reads as it was once parsed.
    if (const data::IRZString* entity = EntityOf(unit)) {
      target->Append(entity);
    } else {
      target->Append(unit);
    }
  }
}

}  // namespace library
}  // namespace hestal
}  // namespace kwex
