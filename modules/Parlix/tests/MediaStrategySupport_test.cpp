// The readers the media strategies apply to what peers send: media ids, file
// names and download URLs.
#include "MediaStrategySupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace ms = parlix::media;

// Both sides must arrive at the same id without agreeing on it first, so each pair is tried from
// both ends. The ids above five billion would not fit in 32 bits.
TEST(MediaStrategySupport, AudioMediaIdPutsTheLargerUserFirstWhoeverAsks) {
  struct Case {
    std::int64_t own, peer;
    const char* id;
  };
  const Case cases[] = {
      {12, 9, "12_9"},
      {9, 12, "12_9"},
      // Numbers, not texts: 100 is larger than 99.
      {99, 100, "100_99"},
      {100, 99, "100_99"},
      {5000000001, 4999999999, "5000000001_4999999999"},
      {7, 7, "7_7"},
  };
  for (const Case& c : cases) EXPECT_EQ(ms::AudioMediaID(c.own, c.peer), c.id) << c.own << " " << c.peer;
}

TEST(MediaStrategySupport, VideoMediaIdParts) {
  struct Case {
    const char* id;
    std::int64_t owner;
    const char* device;
    std::int64_t receiver;
  };
  // The owner is the leading number, the device part is everything before "#", and the receiver is
  // the number after it. "12:cam0#9" gives 12, "12:cam0" and 9; without a "#" the whole text is
  // the device part and the receiver is 0.
  const Case cases[] = {
      {"12:cam0#9", 12, "12:cam0", 9},
      {"12:cam0", 12, "12:cam0", 0},
      {"12", 12, "12", 0},
      {"cam:x#9", 0, "cam:x", 9},  // no digits first: owner 0
      {"", 0, "", 0},
      {"5000000001:screen#4999999999", 5000000001, "5000000001:screen", 4999999999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ms::OwnerOf(c.id), c.owner) << c.id;
    EXPECT_EQ(ms::DevicePart(c.id), c.device) << c.id;
    EXPECT_EQ(ms::ReceiverOf(c.id), c.receiver) << c.id;
  }
}

// Only the slash separates directories in a local path, so a backslash stays part of the name. A
// path ending in a slash has no name and gives an empty text.
TEST(MediaStrategySupport, OfferedNameIsTheBasenameOfTheLocalPath) {
  EXPECT_EQ(ms::OfferedFileName("/home/ann/docs/report.pdf"), "report.pdf");
  EXPECT_EQ(ms::OfferedFileName("report.pdf"), "report.pdf");
  EXPECT_EQ(ms::OfferedFileName("/tmp/odd\\name.txt"), "odd\\name.txt");
  EXPECT_EQ(ms::OfferedFileName("/tmp/dir/"), "");
}

TEST(MediaStrategySupport, ReceivedNamesAreCutToASafeLocalName) {
  struct Case {
    const char* sent;
    std::optional<std::string> kept;
  };
  // Names from a peer may use either separator, so both are cut. A leading dot is then replaced:
  // "/abs/.profile" becomes ".profile" and then "_profile". Names that are empty or just dots
  // after the cut, or that hold control characters, give no value at all.
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\ann\\report.pdf", "report.pdf"},
      {"..\\..\\boot.ini", "boot.ini"},
      {".bashrc", "_bashrc"},
      {"/abs/.profile", "_profile"},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"dir/", std::nullopt},
      {"a\nb.txt", std::nullopt},
      {"tab\there", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ms::ReceivedFileName(c.sent), c.kept) << c.sent;
}

TEST(MediaStrategySupport, DownloadUrlsOnlyOverHttpToAConfiguredServer) {
  const std::vector<std::string> hosts = {"files.example", "127.0.0.1"};
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"http://files.example/offline/abc.bin", true},
      {"https://files.example/offline/abc.bin", true},
      {"HTTP://FILES.EXAMPLE/x", true},
      {"http://files.example:8080/x?id=1", true},
      {"http://127.0.0.1:80/x", true},
      {"http://files.example", true},
      {"http://files.example?x", true},
      {"ftp://files.example/x", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http://evil.example/x", false},
      {"http://files.example.evil.example/x", false},
      {"http://files.example@evil.example/x", false},
      {"http://user:pw@files.example/x", false},
      {"http://files.example:0/x", false},
      {"http://files.example:99999/x", false},
      {"http://files.example:/x", false},
      {"http://files.example:8a/x", false},
      {"http:///x", false},
      {"http://", false},
      {"http://files.example/a b", false},
      {"http://files.example/a\nb", false},
      {"http:\\\\files.example\\x", false},
      {"", false},
      {"files.example/x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ms::IsAcceptedDownloadURL(c.url, hosts), c.accepted) << c.url;
  EXPECT_FALSE(ms::IsAcceptedDownloadURL("http://files.example/x", {}));
  // An empty entry in the host list is no wildcard.
  EXPECT_FALSE(ms::IsAcceptedDownloadURL("http://files.example/x", {""}));
}

TEST(MediaStrategySupport, ServerIdsAndWindowIdsReadAsNumbersOrZero) {
  EXPECT_EQ(ms::ServerIdOf("3"), 3);
  EXPECT_EQ(ms::ServerIdOf(""), 0);
  EXPECT_EQ(ms::ServerIdOf("x"), 0);
  // 99999999999 does not fit in 32 bits and reads as 0, not as a truncated number.
  EXPECT_EQ(ms::ServerIdOf("99999999999"), 0);
  EXPECT_EQ(ms::NumberOf("1234"), 1234);
  EXPECT_EQ(ms::NumberOf("0"), 0);
  EXPECT_EQ(ms::NumberOf(""), 0);
  EXPECT_EQ(ms::NumberOf("-5"), -5);
}

}  // namespace
