/*
 * Supplies the shared null object, whose description reads the same as that of the string "null".
 */
#include "foundation/data/nil.h"

#include "foundation/data/string_appender.h"

namespace rzfoundation {
namespace data {

Nil* Nil::Instance() { return base::StaticInstance<Nil>(); }

void Nil::Describe(IRZStringAppender& appender) const { appender.AppendCString("null"); }

}  // namespace data
}  // namespace rzfoundation
