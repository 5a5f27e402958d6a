#include "util/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/Utility.h"

namespace {

struct DigestCase {
  std::string text;
  const char* digest;
};

TEST(Md5, Rfc1321Suite) {
  const DigestCase cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      // Embedded NUL bytes are hashed too (md5sum of printf 'a\0b').
      {std::string("a\0b", 3), "70350F6027BCE3713F6B76473084309B"},
      // One million "a" (crosses many blocks).
      {std::string(1000000, 'a'), "7707D6AE4E027C70EEA2A935C2296F21"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetMD5String(c.text), c.digest) << "length " << c.text.size();
  }
}

// Feeding the bytes in two calls must give the same digest wherever the
// cut falls, also around the 56- and 64-byte padding edges.
TEST(Md5, SplitUpdateMatchesOneShot) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('A' + i % 26);
  for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
    const std::string whole = text.substr(0, length);
    const std::string expected = GetMD5String(whole);
    for (std::size_t cut = 0; cut <= length; ++cut) {
      MD5Context context;
      MD5Init(&context);
      const auto* bytes = reinterpret_cast<const unsigned char*>(whole.data());
      MD5Update(&context, bytes, cut);
      MD5Update(&context, bytes + cut, length - cut);
      unsigned char digest[16];
      MD5Final(digest, &context);
      char hex[33] = {};
      for (int i = 0; i < 16; ++i) std::snprintf(hex + i * 2, 3, "%02X", digest[i]);
      ASSERT_EQ(expected, hex) << "length " << length << " cut " << cut;
    }
  }
}

// A context is started again after its end; one that goes unfinished frees
// its digest state (LeakSanitizer would report it).
TEST(Md5, ContextStartedAgainOrDroppedUnfinished) {
  const auto* abc = reinterpret_cast<const unsigned char*>("abc");
  MD5Context context;
  unsigned char first[16], second[16];
  MD5Init(&context);
  MD5Update(&context, abc, 3);
  MD5Final(first, &context);
  MD5Init(&context);
  MD5Update(&context, abc, 3);
  MD5Final(second, &context);
  EXPECT_EQ(std::memcmp(first, second, 16), 0);
  MD5Context dropped;
  MD5Init(&dropped);
  MD5Update(&dropped, abc, 3);
}

TEST(Md5, HandshakeTextOfUuidIsUpperHex) {
  const std::string digest = GetMD5String(CreateUUIDString());
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

}  // namespace
