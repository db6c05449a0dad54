// The agent's side of an exchange: each answer is a list [format, map], with
// any number of progress reports (format 2) before exactly one result
// (format 0) or error (format 1).
#ifndef FOUNDATION_NCOMM_RESPONSE_READER_H_
#define FOUNDATION_NCOMM_RESPONSE_READER_H_

#include "foundation/base/type.h"

namespace rzfoundation {
namespace ncomm {

class INCListener;
class INCRequest;
class INCResult;

// The result a response ends the request with, autoreleased, or null after
// a progress report, which the listener has heard (with progress 0 when the
// report carries none). Raises NCException for an error, with the reason
// "kUnknown" and the empty message where the agent sent none; RZException
// "Unknown response format: %@" for a format other than 0 to 2; RZException
// "Bad response (%@): %@" wherever a value that is looked at has the wrong
// kind, including a cast that fails inside the listener; and the list's
// RZOutOfRange for fewer than two elements. Entries that are not looked at
// are never checked. The response quoted by either RZException has the
// secrets of the request's call masked, and is not quoted at all for a call
// whose answer carries a secret, nor on a stream that has carried such an
// answer (afterSecret; RedactedResponseDescription); the agent's own error
// text is passed on as it came.
INCResult* InterpretResponse(INCRequest* request, IRZType* response, INCListener& listener,
                             bool afterSecret = false);

// Interprets the messages that receive returns, one at a time, until one
// ends the request. What receive raises passes through unchanged.
template <class Receive>
INCResult* ReadResult(INCRequest* request, INCListener& listener, Receive receive,
                      bool afterSecret = false) {
  for (;;) {
    if (INCResult* result = InterpretResponse(request, receive(), listener, afterSecret)) {
      return result;
    }
  }
}

}  // namespace ncomm
}  // namespace rzfoundation

#endif  // FOUNDATION_NCOMM_RESPONSE_READER_H_
