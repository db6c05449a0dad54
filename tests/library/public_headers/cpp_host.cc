// A C++ host of hestalclient.hpp, and so of hestalclient.h from C++, that
// only has to compile, with every warning an error and the standard's
// pedantic checks: every function of the wrapper called once.
#include "hestalclient.hpp"

#include <iostream>
#include <optional>
#include <string>

int CallEveryFunction() {
  hestalclient::SetFailureReporter([](const char* callback, const char* what) {
    std::cerr << callback << ": " << what << "\n";
  });
  std::optional<std::string> response = hestalclient::Invoke("svc", "fn", "request");
  std::optional<std::string> token = hestalclient::InvokeAsync(
      "svc", "fn", "request",
      [](std::string_view, std::string_view, std::string_view text) { std::cout << text; });
  const bool registered = hestalclient::RegisterForEvents(
      "svc", [](hestalclient::Event event) { std::cout << event.Type().value_or("?"); });
  hestalclient::Status dispatched =
      hestalclient::DispatchEvent("svc", {"type", "app", std::nullopt, "data"});
  hestalclient::Updates updates =
      hestalclient::CheckForUpdates("svc", "https://updates.invalid", "etag");
  hestalclient::Status connected = hestalclient::VUQConnect("svc", true);
  const std::string reference(connected.Message().value_or(""));
  hestalclient::VUQFetchAccessToken("svc", reference, "client", "secret", "user", "service",
                                    "scope");
  hestalclient::VUQFetchAccounts("svc", reference, "client");
  hestalclient::VUQSetProxyCredentials("svc", "user", "password");
  hestalclient::VUQDisconnect("svc", reference);
  hestalclient::Terminate2();
  hestalclient::Terminate();
  hestalclient::Buffer buffer(::Invoke("svc", "fn", "request"));
  return response && token && registered && !dispatched.Failed() && updates.Code() == 0 && buffer
             ? 0
             : 1;
}
