#include "agent/invoke_handler.h"

#include <string>

#include "agent/call_params.h"
#include "agent/echo_service.h"
#include "agent/named_entries.h"
#include "foundation/data/literal.h"
#include "foundation/data/map_factory.h"

namespace kwex {
namespace hestal {
namespace agent {

namespace data = rzfoundation::data;

InvokeHandler* InvokeHandler::Create() {
  rzfoundation::RZRef<InvokeHandler> handler(new InvokeHandler);
  handler->services_->Put(RZ_LITERAL("echo"), EchoService::Create());
  return handler.AutoRelease();
}

InvokeHandler::InvokeHandler() : services_(data::CreateMutableMap(8)) {}

data::IRZMap* InvokeHandler::Handle(const data::IRZMap* params, IProgressReporter& progress) {
  data::IRZString* serviceId = RequiredString(params, RZ_LITERAL("qor.serviceId"));
  data::IRZString* function = RequiredString(params, RZ_LITERAL("qor.function"));
  data::IRZString* request = RequiredString(params, RZ_LITERAL("qor.request"));
  // The cast holds because Create stores nothing but sample services in the map; a new entry must
  // be an ISampleService too.
  auto* service = static_cast<ISampleService*>(services_->Get(serviceId));
  if (service == nullptr) RaiseCallError("kUnknownService", "Unknown service \"%@\"", serviceId);
  data::IRZMutableMap* results = data::MutableMapWithCapacity(1);
  // If the function raises an error, it passes straight through and no response map is returned.
  results->Put(RZ_LITERAL("response"), service->Invoke(function, request, progress));
  return results;
}

std::string InvokeHandler::Describe(const std::string& indent) const {
  std::string text;
  for (const auto& [name, service] : NamedEntries<ISampleService>(services_.Get())) {
    text += indent + "service \"" + name + "\" (qor.serviceId), its functions (qor.function):\n";
    text += service->Describe(indent + "  ");
  }
  return text;
}

}  // namespace agent
}  // namespace hestal
}  // namespace kwex
