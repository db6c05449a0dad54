// What a test agent sends: the agent's answers to a request and the bytes
// that open and end a stream.
#ifndef TESTS_SUPPORT_AGENT_MESSAGES_H_
#define TESTS_SUPPORT_AGENT_MESSAGES_H_

#include <cstdint>
#include <string>

#include "foundation/base/type.h"

namespace rzfoundation {
namespace data {
class IRZMap;
}  // namespace data
}  // namespace rzfoundation

namespace test_agent {

using rzfoundation::IRZType;

// [format, map], autoreleased, as every answer of an agent is framed.
IRZType* Response(std::int32_t format, IRZType* map);
IRZType* Result(rzfoundation::data::IRZMap* results);
// A null reason or text leaves its entry out.
IRZType* Error(const char* reason, const char* why);
// A null task leaves "taskname" out.
IRZType* Progress(const char* task, double progress);

// The 8 bytes that open a stream: the tag, then the protocol big-endian.
std::string StreamTag(const std::string& tag = "RZNC", std::uint32_t protocol = 300);
// The null value, with which a client ends a connection.
std::string ClosingValue();

}  // namespace test_agent

#endif  // TESTS_SUPPORT_AGENT_MESSAGES_H_
