/*
 * Compares the client's etag with one worked out afresh from the update URL and returns the new
 * one with the verdict. Nothing is fetched or stored, so a client that sends the returned etag
 * back with the same URL is told that it is up to date.
 */
#include "agent/update_check_handler.h"

#include "agent/call_params.h"
#include "agent/text_digest.h"
#include "foundation/data/literal.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;

UpdateCheckHandler* UpdateCheckHandler::Create() {
  return IRZType::AutoRelease(new UpdateCheckHandler);
}

data::IRZMap* UpdateCheckHandler::Handle(const data::IRZMap* params, IProgressReporter&) {
  data::IRZString* url = RequiredString(params, RZ_LITERAL("updateurl"));
  data::IRZString* clientEtag = OptionalString(params, RZ_LITERAL("etag"));
  // The prefix and 16 hexadecimal digits make 20 characters; the URL is digested as given, without
  // normalising it.
  data::IRZString* etag = TextDigest().Add(url).ToText("yav-");
  const bool current = etag->Equals(clientEtag);
  data::IRZMutableMap* results =
      StatusResult(0, current ? RZ_LITERAL("Up to date") : RZ_LITERAL("Update available"));
  results->Put(RZ_LITERAL("etag"), etag);
  return results;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
