#include "util/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using palvo::util::Base64Decode;
using palvo::util::Base64Encode;

TEST(Base64, Rfc4648VectorsBothWays) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    const auto decoded = Base64Decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(*decoded, plain);
  }
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (std::size_t length = 0; length <= bytes.size(); length += 37) {
    const std::string part = bytes.substr(0, length);
    const std::string encoded = Base64Encode(part);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(Base64Decode(encoded), part);
  }
  EXPECT_EQ(Base64Encode("\xfb\xff"), "+/8=");
  EXPECT_EQ(Base64Encode("user:pa ss"), "dXNlcjpwYSBzcw==");
}

TEST(Base64, RefusesBadInput) {
  const char* bad[] = {
      "Zg",        // length not a multiple of 4
      "Zg=",       // same
      "Zm9v\n",    // white space
      "Zm 9",      // white space inside
      "Zm9-",      // URL-safe alphabet is not this one
      "Zm_v",      // same
      "Z===",      // three padding characters
      "=Zm9",      // padding first
      "Zg==Zg==",  // padding before the end
      "Zm=v",      // padding inside a group
      "Zh==",      // non-zero bits under the padding
      "Zm9=",      // same, one padding character
      "Zm9v\xc3\xa4==",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}

}  // namespace
