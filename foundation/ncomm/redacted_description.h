// Descriptions of what crosses the pipe that leave the secrets out, for
// every text that may be logged or carried by an exception.
#ifndef FOUNDATION_NCOMM_REDACTED_DESCRIPTION_H_
#define FOUNDATION_NCOMM_REDACTED_DESCRIPTION_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZString;
class IRZStringAppender;
}  // namespace data

namespace ncomm {

// What "%@" writes for value (a parameter map, a results map, a whole
// response), except that in each map met in it, at any depth, the value of
// every secret entry of call (IsSecretEntry) is written as "<redacted>".
// Maps and lists are written in the format of their own descriptions
// (data/collection_description.h), every other value by its own Describe.
void DescribeRedacted(data::IRZStringAppender& appender, const data::IRZString* call,
                      const IRZType* value);
// The same text as a string, autoreleased.
data::IRZString* RedactedDescription(const data::IRZString* call, const IRZType* value);
// For a response that has not the shape of an answer, which cannot tell
// where its secret is: "<redacted>" as a whole when call answers with a
// secret (AnswersWithSecret) or when the stream has carried such an answer
// before (afterSecret: the response may be a late piece of it), else
// RedactedDescription made fit for one log line (util::LogSafeText: the
// agent's line breaks escaped, a long text cut). Autoreleased.
data::IRZString* RedactedResponseDescription(const data::IRZString* call, const IRZType* response,
                                             bool afterSecret);

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_REDACTED_DESCRIPTION_H_
