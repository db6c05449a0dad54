// What a host does with what the invocation exports hand out: reads the
// string, then gives it back; and waits for the callback of an InvokeAsync.
// And strings made as the library makes those it hands out.
#ifndef TESTS_SUPPORT_HOST_BUFFER_H_
#define TESTS_SUPPORT_HOST_BUFFER_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "hestalclient.h"
#include "support/thread_ends.h"
#include "support/wait.h"

namespace test_agent {

// A copy of text in a calloc block, as the library hands strings out: for
// the free exports and the owners of hestalclient.hpp to free.
inline char* HostString(const char* text) {
  char* copy = static_cast<char*>(std::calloc(std::strlen(text) + 1, 1));
  std::strcpy(copy, text);
  return copy;
}

// The block's text, or "(NULL)"; the block is freed.
inline std::string TakeResponse(char* block) {
  if (block == nullptr) return "(NULL)";
  std::string text(block);
  FreeBuffer(block);
  return text;
}

// The same, with a failure for NULL.
inline std::string TakeBuffer(char* block) {
  if (block == nullptr) ADD_FAILURE() << "NULL returned";
  return TakeResponse(block);
}

// InvokeAsync, and the response its callback delivers, once the thread of
// the callback has ended; "(no callback)" when none came within the
// patience. One at a time.
inline std::string AwaitAsyncResponse(const char* serviceId, const char* function,
                                      const char* request) {
  // Outlives a callback that comes too late.
  static std::promise<std::string> response;
  static ThreadEnds callbackThreads;
  response = std::promise<std::string>();
  std::future<std::string> delivered = response.get_future();
  const AsyncCallback keep = [](const char*, const char*, const char* text) {
    callbackThreads.NoteCallingThread();
    response.set_value(text);
  };
  TakeBuffer(InvokeAsync(keep, serviceId, function, request));
  if (delivered.wait_for(kPatience) != std::future_status::ready) return "(no callback)";
  EXPECT_TRUE(callbackThreads.AwaitAll());
  return delivered.get();
}

}  // namespace test_agent

#endif  // TESTS_SUPPORT_HOST_BUFFER_H_
