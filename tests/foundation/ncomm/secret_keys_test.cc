/*
 * Checks which entries IsSecretEntry marks as secret, given a call and a key. Some key names are
 * secret whatever the call, while "message" is secret under just one call. The table runs through
 * matching and near-matching pairs, and the second test passes nulls and a key that is not a
 * string.
 */
#include "foundation/ncomm/secret_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/autorelease_pool.h"
#include "foundation/data/int_value.h"
#include "foundation/data/literal.h"
#include "foundation/data/string.h"
#include "foundation/data/string_factory.h"

namespace rzfoundation {
namespace ncomm {
namespace {

// Holds plain C strings, since the table is initialized before the test's pool exists; the loop
// turns them into string objects.
struct KeyCase {
  const char* call;
  const char* key;
  bool secret;
};

const KeyCase kKeyCases[] = {
    {"kwex.vuqfetchaccesstoken", "clientsecret", true},
    {"kwex.vuqsetproxycredentials", "proxypassword", true},
    // The names of secret parameters are secret under any call.
    {"qor.invoke", "clientsecret", true},
    {"qor.invoke", "proxypassword", true},
    // The token is the message of one call only.
    {"kwex.vuqfetchaccesstoken", "message", true},
    {"kwex.vuqfetchaccounts", "message", false},
    {"kwex.vuqsetproxycredentials", "message", false},
    {"kwex.vuqfetchaccesstoken", "clientid", false},
    {"kwex.vuqfetchaccesstoken", "status", false},
    {"kwex.vuqsetproxycredentials", "proxyusername", false},
    // Names match whole and with their case.
    {"kwex.vuqfetchaccesstoken", "ClientSecret", false},
    {"kwex.vuqfetchaccesstoken", "clientsecret2", false},
    {"kwex.vuqfetchaccesstoken", "", false},
    {"kwex.VUQfetchaccesstoken", "message", false},
};

TEST(SecretKeysTest, NamesTheSecretEntriesOfEachCall) {
  base::AutoReleaseScope pool;
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.key);
    EXPECT_EQ(IsSecretEntry(data::StringWithUTF8(c.call), data::StringWithUTF8(c.key)), c.secret);
  }
}

TEST(SecretKeysTest, AKeyOrCallThatIsNoStringNamesNoSecret) {
  base::AutoReleaseScope pool;
  IRZType* number = data::Int::CreateAutoreleased(1);
  EXPECT_FALSE(IsSecretEntry(RZ_LITERAL("kwex.vuqfetchaccesstoken"), number));
  EXPECT_FALSE(IsSecretEntry(RZ_LITERAL("kwex.vuqfetchaccesstoken"), nullptr));
  // A null call matches no call, so "message" stays visible, whereas "clientsecret" needs no call
  // to be secret.
  EXPECT_FALSE(IsSecretEntry(nullptr, RZ_LITERAL("message")));
  EXPECT_TRUE(IsSecretEntry(nullptr, RZ_LITERAL("clientsecret")));
}

}  // namespace
}  // namespace ncomm
}  // namespace rzfoundation
