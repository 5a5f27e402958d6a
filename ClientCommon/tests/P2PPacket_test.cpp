/*
 * Runs the handshake packet functions against exact bytes: written packets are compared with
 * literal text and read back, and a list of broken inputs shows what the reader turns away. The
 * log escaper is checked for its output and for how far it reads. The last test walks the whole
 * transition table of the proxy, which needs no proxy object because NextState works from the
 * state and rule alone.
 */
#include "P2PPacket.h"

#include <gtest/gtest.h>

#include <string>

#include "P2PProxy.h"

namespace {

using namespace std::string_literals;

TEST(P2PPacket, WritesTwoDigitCodeThenMediaIdWithoutTerminator) {
  EXPECT_EQ(p2p::WriteHandshakePacket(1, "m-1"), "01m-1");
  EXPECT_EQ(p2p::WriteHandshakePacket(8, "x"), "08x");
  EXPECT_EQ(p2p::WriteHandshakePacket(4, ""), "04");
  EXPECT_EQ(p2p::WriteHandshakePacket(12, "ab"), "12ab");
  for (int code = 1; code <= 8; ++code) {
    const std::string bytes = p2p::WriteHandshakePacket(code, "media-7");
    // Local codes must be allowed here, because 5 and 6 are in the range and are refused without
    // the flag, as the rows 05m and 06m below show.
    const auto back = p2p::ReadHandshakePacket(bytes.data(), bytes.size(), true);
    ASSERT_TRUE(back) << bytes;
    EXPECT_EQ(back->code, code);
    EXPECT_EQ(back->mediaId, "media-7");
  }
}

TEST(P2PPacket, ReadsUpToTheFirstZeroByte) {
  // The s suffix keeps the embedded zero, so size() is 9 and the reader itself has to stop after
  // m9.
  const std::string bytes = "04m9\0junk"s;
  const auto packet = p2p::ReadHandshakePacket(bytes.data(), bytes.size());
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->code, 4);
  EXPECT_EQ(packet->mediaId, "m9");
}

TEST(P2PPacket, RefusesWhatIsNotAHandshake) {
  const std::string longId(p2p::kMaxMediaIdLength + 1, 'a');
  // Literals with a leading zero byte are split, since \001 in one piece would be a single octal
  // escape.
  const struct {
    std::string bytes;
    bool allowLocal;
  } refused[] = {
      {"", false},
      {"0", false},
      {"01", false},
      {"1", false},
      {"00m", false},
      {"09m", false},
      {"99m", false},
      {"ab12", false},
      {"1xm", false},
      {" 1m", false},
      {"-1m", false},
      {"05m", false},
      {"06m", false},
      {"01a\nb", false},
      {"01a\x7f", false},
      {"01" + longId, false},
      {"\0"
       "01m"s,
       false},
      {"0\0"
       "1m"s,
       false},
      {"09m", true},
      {"01", true},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(p2p::ReadHandshakePacket(c.bytes.data(), c.bytes.size(), c.allowLocal))
        << p2p::EscapeForLog(c.bytes.data(), c.bytes.size());
  }
  EXPECT_FALSE(p2p::ReadHandshakePacket(nullptr, 4));
  // The limit itself is accepted; one byte more, as in longId, is refused.
  const std::string longest = "01" + std::string(p2p::kMaxMediaIdLength, 'a');
  EXPECT_TRUE(p2p::ReadHandshakePacket(longest.data(), longest.size()));
  EXPECT_TRUE(p2p::ReadHandshakePacket("05m", 3, true));
}

TEST(P2PPacket, EscapesLogTextAndBoundsItByLength) {
  const std::string bytes = "ab\0\xff\\\n"s;
  EXPECT_EQ(p2p::EscapeForLog(bytes.data(), bytes.size()), "ab\\x00\\xff\\x5c\\x0a");
  const std::string many(100, 'z');
  EXPECT_EQ(p2p::EscapeForLog(many.data(), many.size(), 8), "zzzzzzzz...");
  // Only length bytes are read: no terminator is looked for.
  const char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(p2p::EscapeForLog(unterminated, 2), "ab");
  EXPECT_EQ(p2p::EscapeForLog(nullptr, 5), "");
}

TEST(P2PProxyState, FollowsTheRuleTable) {
  // Rows: rule; columns: the state before, 0..8; each cell the state after.
  const int table[7][9] = {
      /* 1 task starts  */ {1, 1, 1, 1, 7, 5, 1, 7, 1},
      /* 2 open ok      */ {2, 2, 2, 2, 4, 5, 2, 7, 2},
      /* 3 accepted     */ {2, 2, 2, 2, 4, 5, 2, 7, 2},
      /* 4 open failed  */ {3, 3, 3, 3, 7, 5, 3, 7, 3},
      /* 5 closed       */ {6, 6, 6, 6, 5, 5, 6, 7, 6},
      /* 6 wait ended   */ {0, 8, 2, 3, 4, 5, 6, 7, 8},
      /* 7 close        */ {4, 4, 4, 3, 4, 5, 6, 7, 4},
  };
  for (int rule = 1; rule <= 7; ++rule) {
    for (int state = 0; state <= 8; ++state) {
      // States 5 and 7 are never left, whatever the rule, and rule 6 changes only state 1, to 8.
      EXPECT_EQ(CP2PProxy::NextState(state, rule), table[rule - 1][state])
          << "rule " << rule << " state " << state;
    }
  }
}

}  // namespace
