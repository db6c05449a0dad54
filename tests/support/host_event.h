// HostEvent: an event record as a host fills it, its strings in arrays of
// its own. It has the two strings a dispatch requires; the optional ones
// are at hand for a test to set.
#ifndef TESTS_SUPPORT_HOST_EVENT_H_
#define TESTS_SUPPORT_HOST_EVENT_H_

#include "hestalclient.h"

namespace test_agent {

struct HostEvent {
  HostEvent() {
    event.type = type;
    event.appid = appid;
  }
  HostEvent(const HostEvent&) = delete;
  HostEvent& operator=(const HostEvent&) = delete;

  char type[6] = "click";
  char appid[4] = "app";
  char extensionid[4] = "ext";
  char data[8] = "payload";
  EventData event = {};
};

}  // namespace test_agent

#endif  // TESTS_SUPPORT_HOST_EVENT_H_
