// The header block's fields, encoded words, senders and dates, as tables of
// what mail servers hand out.
#include "MailHeader.h"

#include <gtest/gtest.h>

#include <string>

#include "MailText.h"
#include "utf/Utf.h"

namespace quillet {
namespace {

std::string U8(const std::u16string& text) { return utf::Utf16ToUtf8(text); }

TEST(MailHeaderText, EncodedWordsDecodeToUtf16) {
  struct Case {
    const char* raw;
    const char* decoded;
  };
  const Case cases[] = {
      {"Quarterly figures", "Quarterly figures"},
      // GB2312 in B, Chinese full-width colon included.
      {"=?GB2312?B?u+HS6c2o1qqjusP3zOzJz87nyq614w==?=", "会议通知：明天上午十点"},
      {"=?gbk?b?1cXOsA==?=", "张伟"},
      {"=?GB18030?B?1cXOsA==?=", "张伟"},
      {"=?UTF-8?Q?Bob_M=C3=BCller?=", "Bob Müller"},
      {"=?utf-8?q?caf=c3=a9?=", "café"},
      {"=?ISO-8859-1?Q?Andr=E9?= Pirard", "André Pirard"},
      {"=?ISO-8859-15?Q?=A4uro?=", "€uro"},
      {"=?ISO-8859-2?B?xWl2?=", "Ĺiv"},
      // Blanks between encoded words go; blanks beside plain text stay.
      {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=", "ab"},
      {"=?UTF-8?Q?a?=  x  =?UTF-8?Q?b?=", "a  x  b"},
      // A character cut between two words of one charset is joined.
      {"=?UTF-8?B?5Lit?= =?UTF-8?B?5paH?=", "中文"},
      {"=?UTF-8?B?5A==?= =?UTF-8?B?uK0=?=", "中"},
      // A language after the charset (RFC 2231).
      {"=?UTF-8*zh?Q?=E4=B8=AD?=", "中"},
      // Not encoded words: left as they are.
      {"=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
      {"=?UTF-8?Q?no end", "=?UTF-8?Q?no end"},
      {"=?UTF-8?Q?has blank?=", "=?UTF-8?Q?has blank?="},
      {"a =? b", "a =? b"},
      // A charset Quillet does not read stays as it came.
      {"=?KOI8-R?Q?abc?=", "=?KOI8-R?Q?abc?="},
      // Raw UTF-8 (RFC 6532) and bytes that are none.
      {"Grüße", "Grüße"},
      {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
      {"=?UTF-8?B?/w==?=", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const std::u16string decoded = DecodeHeaderText(c.raw);
    EXPECT_EQ(U8(decoded), c.decoded) << c.raw;
    EXPECT_TRUE(IsValidUtf16(decoded)) << c.raw;
  }
}

TEST(MailHeaderText, SenderSplitsIntoAddressAndName) {
  struct Case {
    const char* from;
    const char* address;
    const char* name;
  };
  const Case cases[] = {
      {"=?UTF-8?Q?Bob_M=C3=BCller?= <bob@example.com>", "bob@example.com", "Bob Müller"},
      {"\"Chen, Alice\" <alice@example.com>", "alice@example.com", "Chen, Alice"},
      {"\"say \\\"hi\\\"\" <a@b.c>", "a@b.c", "say \"hi\""},
      {"<only@example.com>", "only@example.com", ""},
      {"plain@example.com", "plain@example.com", ""},
      {"plain@example.com (Plain Person)", "plain@example.com", "Plain Person"},
      {"\"=?GB2312?B?1cXOsA==?=\" <wei@example.cn>", "wei@example.cn", "张伟"},
      {"First <first@a.b>, Second <second@a.b>", "first@a.b", "First"},
      {"Broken <no-end@a.b", "no-end@a.b", "Broken"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::u16string address;
    std::u16string name;
    SplitFrom(c.from, address, name);
    EXPECT_EQ(U8(address), c.address) << c.from;
    EXPECT_EQ(U8(name), c.name) << c.from;
  }
}

TEST(MailHeaderText, DatesBecomeUtcSeconds) {
  struct Case {
    const char* date;
    long long utc;
  };
  const Case cases[] = {
      {"Tue, 14 Nov 2023 22:13:20 +0100", 1699996400},
      {"Wed, 15 Nov 2023 09:30:00 +0800", 1700011800},
      {"15 Nov 2023 01:30:00 +0000", 1700011800},
      {"Wed, 15 Nov 2023 01:30 GMT", 1700011800},
      {"Tue, 14 Nov 2023 20:30:00 EST", 1700011800},
      {"Tue, 14 Nov 2023 21:30:00 EDT", 1700011800},
      {"Tue, 14 Nov 2023 17:30:00 PST", 1700011800},
      {"Wed, 15 Nov 2023 01:30:00 UT", 1700011800},
      // RFC 5322: military and unknown zones count as -0000.
      {"Wed, 15 Nov 2023 01:30:00 Q", 1700011800},
      {"Wed, 15 Nov 2023 01:30:00 CEST", 1700011800},
      {"Wed, 15 Nov 2023 09:30:00 +0800 (CST)", 1700011800},
      {"  Wed ,  15  Nov  2023  09:30:00  +0800  ", 1700011800},
      {"15 November 2023 01:30:00 +0000", 1700011800},
      {"Thu, 1 Jan 1970 00:00:00 +0000", 0},
      {"Mon, 29 Feb 2016 12:00:00 +0000", 1456747200},
      {"1 Jan 99 00:00:00 +0000", 915148800},
      {"1 Jan 05 00:00:00 +0000", 1104537600},
      {"Sat, 31 Dec 2016 23:59:60 +0000", 1483228800},
      // Unreadable: 0.
      {"", 0},
      {"yesterday", 0},
      {"Tue Nov 14 22:13:20 2023", 0},
      {"30 Feb 2023 00:00:00 +0000", 0},
      {"29 Feb 2023 00:00:00 +0000", 0},
      {"14 Nov 2023 24:00:00 +0000", 0},
      {"14 Nov 2023 10:61:00 +0000", 0},
      {"14 Nov 2023 10:00:00 +0099", 0},
      {"14 Foo 2023 10:00:00 +0000", 0},
      {"14 Nov 12345 10:00:00 +0000", 0},
      {"99999999999 Nov 2023 10:00:00 +0000", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMailDate(c.date), c.utc) << c.date;
}

TEST(MailHeaderBlock, FieldsAreUnfoldedFirstOfEachAndCapped) {
  const std::string block =
      "Received: from x\r\n"
      "subject: =?UTF-8?Q?first?=\r\n"
      " =?UTF-8?Q?_part?=\r\n"
      "From: A <a@b.c>\r\n"
      "Subject: second subject\r\n"
      "DATE: Wed, 15 Nov 2023 09:30:00\r\n"
      "\t+0800\r\n"
      "\r\n"
      "From: after the header <x@y.z>\r\n";
  const MailHeader header = DecodeHeaderBlock(block);
  EXPECT_EQ(U8(header.subject), "first part");
  EXPECT_EQ(U8(header.fromEmail), "a@b.c");
  EXPECT_EQ(U8(header.fromName), "A");
  EXPECT_EQ(header.date, 1700011800);

  // A field beyond its cap, and a block beyond its own, are cut.
  std::string huge = "Subject: " + std::string(3 * kMaxFieldValue, 'x') + "\r\n";
  EXPECT_EQ(ExtractHeaderFields(huge).subject.size(), kMaxFieldValue);
  std::string late = std::string(kMaxHeaderBlock, ' ') + "\r\nSubject: too late\r\n";
  late[0] = 'X';
  late[1] = ':';
  EXPECT_EQ(ExtractHeaderFields(late).subject, "");

  // Control characters become blanks: the texts go into XML attributes.
  const MailHeader controlled = DecodeHeaderBlock("Subject: =?UTF-8?Q?a=01b=0Dc?=\r\n\r\n");
  EXPECT_EQ(U8(controlled.subject), "a b c");
  // LF-only blocks read alike; no fields at all give empty texts and date 0.
  EXPECT_EQ(U8(DecodeHeaderBlock("Subject: lf\nFrom: x@y\n").subject), "lf");
  const MailHeader empty = DecodeHeaderBlock("");
  EXPECT_TRUE(empty.subject.empty() && empty.fromEmail.empty() && empty.fromName.empty());
  EXPECT_EQ(empty.date, 0);
}

TEST(MailHeaderText, Utf16ConversionsRoundTripAndRepairSurrogates) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a é 中 😀
  std::u16string wide = utf::Utf8ToUtf16(text);
  EXPECT_EQ(wide.size(), 5u);
  EXPECT_TRUE(IsValidUtf16(wide));
  EXPECT_EQ(utf::Utf16ToUtf8(wide), text);
  // Overlong forms and encoded surrogates are no UTF-8.
  wide = utf::Utf8ToUtf16("\xC0\xAF\xED\xA0\x80");
  for (char16_t c : wide) EXPECT_EQ(c, 0xFFFD);
  EXPECT_FALSE(IsValidUtf16(std::u16string(1, char16_t(0xD800))));
  EXPECT_EQ(utf::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quillet
