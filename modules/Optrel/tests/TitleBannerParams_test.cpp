// The title texts' store: the defaults of a fresh installation, the
// conversion into the engine's record (a table of style values, and golden
// bytes for one style and text), VidText.cfg written and read back with its
// line breaks, the parameter XML, and what does not parse.

#include "TitleBannerParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "OptrelTestLog.h"
#include "TestMedia.h"

namespace {

using optrel::OverlayStyle;
using optrel::TitleBannerParams;

// Binary mode hands every CR through as it stands in the file, which the check for CR CR LF in the
// save test relies on.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class OptrelTitleParams : public optrel::test::LoggedSuite {
 protected:
  // The folder lies inside the suite's directory, so SetUp empties it before each test. Without
  // that, the VidText.cfg saved by one test would be loaded by the next one's store.
  std::string Folder() { return s_dir->File("work") + "/"; }
  void SetUp() override {
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
  }
};

TEST_F(OptrelTitleParams, AFreshInstallationHasTheDefaultsOfBothOverlays) {
  TitleBannerParams params(Folder());
  const OverlayStyle banner = params.GetOverlay("cam", optrel::kBannerType).style;
  const OverlayStyle caption = params.GetOverlay("cam", 1).style;
  EXPECT_EQ(
      optrel::StyleToXml(banner),
      "<xml align='1' bgclear='0' bgcolor='000000ff' direction='0' ftchset='0' ftcolor='0000ffff' fth='21' "
      "ftita='0' ftname='Arial' ftstrik='0' ftunder='0' ftwei='400' h='12' roll='1' speed='1' y='100'/>");
  EXPECT_EQ(
      optrel::StyleToXml(caption),
      "<xml align='1' bgclear='0' bgcolor='00d17b0a' direction='0' ftchset='0' ftcolor='00ffffff' fth='16' "
      "ftita='0' ftname='Arial' ftstrik='0' ftunder='0' ftwei='400' h='9' roll='1' speed='1' y='9'/>");
  EXPECT_FALSE(optrel::IsEnabled(banner));
  EXPECT_FALSE(optrel::IsEnabled(caption));
  EXPECT_EQ(params.GetOverlay("cam", 5).style, banner) << "any type but 1 is the banner";
  // A camera the store has never heard of answers with 240. One loaded without a height answers 0,
  // as the last test shows.
  EXPECT_EQ(params.GetHeight("cam"), 240);
  // Asking for defaults must not write them: the constructor and the Get calls leave the folder
  // without a file.
  EXPECT_FALSE(std::filesystem::exists(params.Path()));
}

TEST_F(OptrelTitleParams, StyleValuesConvertIntoTheEngineRecord) {
  struct Case {
    const char* what;
    std::function<void(OverlayStyle&)> change;
    std::function<bool(const TitleBannerInfo&)> holds;
  };
  // Each row changes one or two fields of the default banner and checks what they become. Font
  // heights scale by 10/16 with the sign dropped: 16 and -16 give 10, and 21 gives 21 x 0.625 =
  // 13.125. Bold starts at weight 700 exactly, and the top byte of a colour is masked off, so
  // ff123456 leaves 0x123456.
  const Case cases[] = {
      {"fth -16", [](OverlayStyle& s) { s.fth = "-16"; },
       [](const auto& i) { return i.fontHeight == 10.0f; }},
      {"fth 16", [](OverlayStyle& s) { s.fth = "16"; }, [](const auto& i) { return i.fontHeight == 10.0f; }},
      {"fth 21", [](OverlayStyle& s) { s.fth = "21"; },
       [](const auto& i) { return i.fontHeight == 13.125f; }},
      {"ftwei 699", [](OverlayStyle& s) { s.ftwei = "699"; }, [](const auto& i) { return i.bold == 0; }},
      {"ftwei 700", [](OverlayStyle& s) { s.ftwei = "700"; }, [](const auto& i) { return i.bold == 1; }},
      {"no bgcolor", [](OverlayStyle& s) { s.bgcolor = ""; }, [](const auto& i) { return i.bgColor == 0; }},
      {"a colour's top byte", [](OverlayStyle& s) { s.ftcolor = "ff123456"; },
       [](const auto& i) { return i.fontColor == 0x123456; }},
      {"align 0, 2, 7", [](OverlayStyle& s) { s.align = "0"; },
       [](const auto& i) { return i.alignment == 1; }},
      {"align 2", [](OverlayStyle& s) { s.align = "2"; }, [](const auto& i) { return i.alignment == 2; }},
      {"align 7", [](OverlayStyle& s) { s.align = "7"; }, [](const auto& i) { return i.alignment == 3; }},
      {"to the right, speed 2",
       [](OverlayStyle& s) {
         // Direction "1" is 2 in the record and the default "0" is 1. The speed changes too: 2 to
         // the right gives 4, while 1 and 3 to the left give 11 and 15.
         s.direction = "1";
         s.speed = "2";
       },
       [](const auto& i) { return i.direction == 2 && i.speed == 4; }},
      {"to the left, speed 3", [](OverlayStyle& s) { s.speed = "3"; },
       [](const auto& i) { return i.direction == 1 && i.speed == 15; }},
      {"a number beyond 32 bits", [](OverlayStyle& s) { s.h = "99999999999"; },
       [](const auto& i) { return i.height == INT32_MAX; }},
      {"a long face name is cut to 31 units", [](OverlayStyle& s) { s.ftname = std::string(40, 'F'); },
       [](const auto& i) { return i.faceName[30] == u'F' && i.faceName[31] == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OverlayStyle style = optrel::DefaultStyle(optrel::kBannerType);
    c.change(style);
    TitleBannerInfo info;
    // The record starts full of a nonzero pattern, so a conversion that forgot to clear it would
    // leave 0x5A5A in text[0].
    std::memset(&info, 0x5A, sizeof info);
    optrel::ToEngineInfo(style, info);
    EXPECT_TRUE(c.holds(info));
    EXPECT_EQ(info.text[0], 0) << "zero-filled";
  }

  // A text longer than the record holds is cut and terminated.
  TitleBannerInfo info{};
  // 2000 characters cannot fit: the record is 2168 bytes with its text from byte 120 on, which
  // leaves 2048 bytes or at most 1024 units. The checks look at the last unit kept and at the zero
  // right behind it.
  optrel::SetEngineText(std::string(2000, 'x'), info);
  EXPECT_EQ(info.text[optrel::kMaxOverlayTextUnits - 1], u'x');
  EXPECT_EQ(info.text[optrel::kMaxOverlayTextUnits], 0);
}

TEST_F(OptrelTitleParams, TheRecordOfTheDefaultBannerHasItsGoldenBytes) {
  // All that is not put below is expected to be zero, padding and the unused tail of both texts
  // included, because memcmp compares the whole record.
  std::vector<std::uint8_t> golden(2168, 0);
  // Lowest byte first, so 0x41520000 lands as 00 00 52 41.
  const auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) golden[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  // UTF-16 with the low byte first: U+00E4 becomes e4 00.
  const auto putText = [&](std::size_t at, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      golden[at + 2 * i] = static_cast<std::uint8_t>(text[i]);
      golden[at + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
  };
  // Align "1" shares the value 3 with the "7" of the table above, while "0" and "2" give 1 and 2.
  put32(0, 3);             // align "1"
  golden[4] = 1;           // roll
  put32(8, 1);             // direction "0"
  put32(16, 11);           // speed 1 to the left
  put32(24, 0xff);         // bgcolor
  put32(28, 12);           // h
  put32(32, 100);          // y
  // Height 21 x 10/16 = 13.125, which as an IEEE float is 1.640625 x 8.
  put32(36, 0x41520000u);  // 13.125f
  put32(44, 0xffff);       // ftcolor
  golden[49] = 1;          // ftwei 700
  // The face name has bytes 56 to 119, that is 32 units: the 31 a long name is cut to and a
  // terminator.
  putText(56, u"Arial");
  putText(120, u"Hi\r\n\u00e4");
  OverlayStyle style = optrel::DefaultStyle(optrel::kBannerType);
  style.ftwei = "700";
  TitleBannerInfo info;
  optrel::ToEngineInfo(style, info);
  // This has to follow ToEngineInfo, which zeroes the text. The two bytes c3 a4 are UTF-8 and
  // become the single unit 00e4.
  optrel::SetEngineText("Hi\r\n\xc3\xa4", info);
  ASSERT_EQ(sizeof info, golden.size());
  EXPECT_EQ(std::memcmp(&info, golden.data(), golden.size()), 0);
}

TEST_F(OptrelTitleParams, TextsAndStylesSurviveSaveAndLoad) {
  const std::string twoLines = "first <line> & more\r\nsecond line";
  {
    TitleBannerParams params(Folder());
    OverlayStyle bold = optrel::DefaultStyle(1);
    bold.ftwei = "700";
    // The style's XML carries no switch for showing the overlay; the last argument sets it, and
    // IsEnabled finds it again after loading.
    EXPECT_EQ(params.SetOverlay("A", 1, optrel::StyleToXml(bold), twoLines, true).text, twoLines);
    params.SetHeight("A", 480);
    // The ampersand tests the escaping of a camera name, and the short XML shows which fields stay
    // empty.
    params.SetOverlay("B&C", 0, "<xml y='50'/>", "banner", false);
    ASSERT_TRUE(params.Save());
  }
  const std::string file = ReadAll(Folder() + "VidText.cfg");
  // The file writes each line feed of a text as CR LF, so the text's own CR LF becomes CR CR LF.
  // Loading has to undo exactly this.
  EXPECT_NE(file.find("first &lt;line&gt; &amp; more\r\r\nsecond line"), std::string::npos) << file;
  EXPECT_FALSE(std::filesystem::exists(Folder() + "VidText.cfg.part"));
  TitleBannerParams again(Folder());
  const optrel::TitleOverlay caption = again.GetOverlay("A", 1);
  EXPECT_EQ(caption.text, twoLines);
  EXPECT_EQ(caption.style.ftwei, "700");
  EXPECT_TRUE(optrel::IsEnabled(caption.style));
  EXPECT_EQ(again.GetHeight("A"), 480);
  const optrel::TitleOverlay banner = again.GetOverlay("B&C", 0);
  EXPECT_EQ(banner.text, "banner");
  EXPECT_EQ(banner.style.y, "50");
  EXPECT_EQ(banner.style.bgcolor, "") << "what the parameter XML leaves out is empty";
  EXPECT_EQ(again.SaveText(), TitleBannerParams(Folder()).SaveText());
}

// Every line break of a text is kept as CR LF (the engine draws a lone CR
// or LF alike), so that a text reads back as it was written whatever its
// breaks (a lone line feed beside a CR LF read back as another text).
TEST_F(OptrelTitleParams, EveryMixOfLineBreaksSurvivesSaveAndLoad) {
  // Each break counts once whatever its form. In the second row LF and CR LF before the b make two
  // breaks and the three LF behind it make three; in the third a lone CR and a CR LF make two.
  const struct {
    const char* set;
    const char* kept;
  } cases[] = {{"a\n\nb", "a\r\n\r\nb"},
               {"a\n\r\nb\n\n\n", "a\r\n\r\nb\r\n\r\n\r\n"},
               {"\r\r\n", "\r\n\r\n"},
               {"a\rb\r\n", "a\r\nb\r\n"},
               {"one line", "one line"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    {
      TitleBannerParams params(Folder());
      // SetOverlay already returns the unified breaks, so the text in memory and the text loaded
      // later can be compared directly.
      ASSERT_EQ(params.SetOverlay("A", 1, "<xml/>", c.set, true).text, c.kept);
      ASSERT_TRUE(params.Save());
    }
    TitleBannerParams again(Folder());
    EXPECT_EQ(again.GetOverlay("A", 1).text, c.kept);
    TitleBannerParams third(Folder());
    ASSERT_TRUE(third.LoadText(again.SaveText()));
    EXPECT_EQ(third.SaveText(), again.SaveText());
  }
}

TEST_F(OptrelTitleParams, WhatDoesNotParseChangesNothing) {
  TitleBannerParams params(Folder());
  const optrel::TitleOverlay before = params.GetOverlay("A", 1);
  // The unclosed element makes SetOverlay return an empty overlay, and the stored one stays as it
  // was.
  EXPECT_EQ(params.SetOverlay("A", 1, "<xml y='1'", "text", true), optrel::TitleOverlay{});
  EXPECT_EQ(params.GetOverlay("A", 1), before);
  EXPECT_FALSE(params.LoadText("not xml"));
  // A banner element without bgcolor and a camera without a height.
  EXPECT_TRUE(
      params.LoadText("<xml><Cam CamName='Z'><Banner y='3'>a&#10;&#10;b</Banner><Other/></Cam></xml>"));
  EXPECT_EQ(params.GetOverlay("Z", 0).style.bgcolor, "");
  // An XML parser reads the file's CR CR LF as two line feeds, so in loaded text two of them stand
  // for one break. The same two passed to SetOverlay are two breaks.
  EXPECT_EQ(params.GetOverlay("Z", 0).text, "a\r\nb");
  EXPECT_EQ(params.GetHeight("Z"), 0);
  const std::string log = optrel::test::ReadLog();
  EXPECT_NE(log.find("TitleBannerParams error: IncompleteParse"), std::string::npos);
}

}  // namespace
