// The text an asynchronous callback receives in place of a response: a
// generic error document that carries the failure's message.
#ifndef LIBRARY_ERROR_ENVELOPE_H_
#define LIBRARY_ERROR_ENVELOPE_H_

namespace rzfoundation {
namespace data {
class IRZMutableString;
class IRZString;
}  // namespace data
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

// The document around message, escaped; a null message leaves the element
// empty. Autoreleased.
rzfoundation::data::IRZString* ErrorEnvelope(const rzfoundation::data::IRZString* message);

// Appends text to target code unit by code unit, each of the five characters
// XML reserves as its entity; every other unit, a lone surrogate or a
// control character too, goes in as it is. A null text raises RZNullPtr.
void AppendXMLEscaped(rzfoundation::data::IRZMutableString* target,
                      const rzfoundation::data::IRZString* text);

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_ERROR_ENVELOPE_H_
