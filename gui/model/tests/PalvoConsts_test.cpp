/*
 * Checks the tables of user-visible texts in three ways: their built-in defaults, what a language
 * file changes in them, and whether the language files in the source data folder match them. The
 * first two go through accessors such as AppStr() and SMSStr(), with UseLanguage putting an ini
 * text in force. The file checks walk the published properties of fresh table objects instead,
 * with the table's class name as ini section and the property name as key, so a newly published
 * text is covered without touching those loops.
 */
#include "quarv/PalvoConsts.h"

#include <QTemporaryDir>

#include "ModelDataTestSupport.h"
#include "quarv/IniImage.h"
#include "quarv/UIType.h"

namespace quarv {
namespace {

using datatest::DataTest;

class StringTables : public DataTest {};

TEST_F(StringTables, DefaultsAreTheDesignedChineseTexts) {
  EXPECT_EQ(AppStr().AppTitle, QStringLiteral("Kovela"));
  EXPECT_EQ(AppStr().CurrentFmt, QStringLiteral("%s  (当前)"));
  EXPECT_EQ(ImStr().RefuseReasonFmt, QStringLiteral("%s\r\n拒绝理由:\r\n%s"));
  EXPECT_EQ(ImStr().MeRefuseFileTransFmt, QStringLiteral("您拒绝接收“%s”(%s)，文件传输失败。 "));
  EXPECT_EQ(SMSStr().TextLengthFmt, QStringLiteral("信息长度：%d/300"));
  // The published counts: every text reaches the translator.
  EXPECT_EQ(TAppStr::StaticClassInfo().Props().size(), 96u);
  EXPECT_EQ(TConfStr::StaticClassInfo().Props().size(), 34u);
  EXPECT_EQ(TImStr::StaticClassInfo().Props().size(), 143u);
  EXPECT_EQ(TCaptionStr::StaticClassInfo().Props().size(), 4u);
  EXPECT_EQ(TSMSStr::StaticClassInfo().Props().size(), 6u);
}

TEST_F(StringTables, LanguageFileReplacesOnlyTheTextsItHolds) {
  // No section for the SMS table: its texts stay.
  UseLanguage("[Language]\r\nName=Test\r\n[TAppStr]\r\nAppTitle=Other\r\n");
  EXPECT_EQ(AppStr().AppTitle, QStringLiteral("Other"));
  EXPECT_EQ(SMSStr().TextLengthFmt, QStringLiteral("信息长度：%d/300"));
  EXPECT_EQ(SMSStr().CanReply, QStringLiteral("[可直接回复]"));

  // This file holds a single key of its section. The fallback therefore works per key and not per
  // section: CanReply and TextSendComplte keep their built-in texts beside the replaced
  // TextLengthFmt.
  UseLanguage("[TSMSStr]\r\nTextLengthFmt=Length: %d/300\r\n");
  EXPECT_EQ(SMSStr().TextLengthFmt, QStringLiteral("Length: %d/300"));
  EXPECT_EQ(SMSStr().CanReply, QStringLiteral("[可直接回复]"));
  EXPECT_EQ(SMSStr().TextSendComplte, QStringLiteral("信息发送完成。"));
}

TEST_F(StringTables, PasswordChar) {
  EXPECT_EQ(AppStr().GetPasswordChar(), QChar(0x25CF));
  // The key is present but its value is empty, which leaves no character to take. The result is
  // then '*' and not the built-in U+25CF.
  UseLanguage("[TAppStr]\r\nPasswordString=\r\n");
  EXPECT_EQ(AppStr().GetPasswordChar(), QLatin1Char('*'));
}

TEST_F(StringTables, DestObjectButtonHints) {
  const QString expected[] = {QStringLiteral("拨打电话"),     QStringLiteral("发送短信"),
                              QStringLiteral("发送邮件"),     QStringLiteral("发送即时消息"),
                              QStringLiteral("发起视频聊天"), QStringLiteral("发起语音通话"),
                              QStringLiteral("加入会议")};
  for (int b = 0; b < 7; ++b) EXPECT_EQ(ImStr().GetDestObjectButtonHint(b), expected[b]) << b;
  // Valid buttons are 0 to 6. The values next to both ends and one far outside give an empty hint
  // instead of reading past the texts.
  for (int b : {-1, 7, 100}) EXPECT_TRUE(ImStr().GetDestObjectButtonHint(b).isEmpty()) << b;
}

// The shipped English file translates every text of every table, with the
// same placeholders in the same order.
TEST_F(StringTables, ShippedEnglishCoversEveryText) {
  TIniImage english;
  english.LoadFromFile(datatest::SourceDataDir() + QStringLiteral("/Languages/en_us/Palvo.lng"));
  // Matches a percent sign, an optional run of minus, dot and digits, then s or d. "%s (%d)" gives
  // the list "%s", "%d", while the 300 in "%d/300" is plain text and is not captured.
  const QRegularExpression placeholder(QStringLiteral("%[-.0-9]*[sd]"));
  auto placeholders = [&](const QString& text) {
    QStringList list;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) list << it.next().captured();
    return list;
  };
  const std::unique_ptr<TRttiObject> tables[] = {New<TAppStr>(), New<TConfStr>(), New<TImStr>(),
                                                 New<TCaptionStr>(), New<TSMSStr>()};
  int count = 0;
  for (const auto& table : tables) {
    for (const TPropInfo& p : table->ClassInfo().Props()) {
      ++count;
      const QString section = table->ClassName();
      ASSERT_TRUE(english.ValueExists(section, p.Name))
          << section.toStdString() << "." << p.Name.toStdString();
      // The file keeps its texts in escaped form, so the value is unescaped before it is compared
      // with the built-in text.
      const QString translated =
          TQuarvTranslator::UnescapeText(english.ReadString(section, p.Name, QString()));
      EXPECT_FALSE(translated.isEmpty()) << p.Name.toStdString();
      // Arguments are filled in by position, so a translation that swaps a %s with a %d has to
      // fail even though it holds the same placeholders.
      EXPECT_EQ(placeholders(translated), placeholders(p.GetStr(*table))) << p.Name.toStdString();
    }
  }
  // 96 + 34 + 143 + 4 + 6 = 283, the table sizes of the first test. It fails when a table is left
  // out of the array above; adding a text means changing both places.
  EXPECT_EQ(count, 283);
}

// Every error kind a user can meet reads as words in both shipped languages,
// never as its internal name.
TEST_F(StringTables, ShippedLanguagesNameEveryErrorKind) {
  const TEnumInfo& kinds = QuarvEnumInfo(TFadexErrorTypeEnum{});
  for (const char* language : {"en_us", "zh_cn"}) {
    TIniImage file;
    ASSERT_TRUE(file.LoadFromFile(datatest::SourceDataDir() + QStringLiteral("/Languages/") +
                                  QLatin1String(language) + QStringLiteral("/Palvo.lng")));
    for (int i = 0; i < kinds.Count(); ++i) {
      if (i == cetNoError) continue;
      const QString text = file.ReadString(QStringLiteral("Common"), kinds.Name(i), QString());
      EXPECT_FALSE(text.trimmed().isEmpty()) << language << " " << kinds.Name(i).toStdString();
      // An entry that merely repeats the enum name is not empty, so it needs this check of its
      // own.
      EXPECT_NE(text, kinds.Name(i)) << language;
    }
  }
}

// The shipped Chinese file holds each table's built-in texts as the
// translator's recording mode writes them, so that a Chinese locale never
// falls back to the English file for them.
TEST_F(StringTables, ShippedChineseHoldsTheBuiltInTexts) {
  TIniImage chinese;
  ASSERT_TRUE(chinese.LoadFromFile(datatest::SourceDataDir() + QStringLiteral("/Languages/zh_cn/Palvo.lng")));
  QTemporaryDir scratch;
  const QString file = scratch.filePath(QStringLiteral("Recorded.lng"));
  const std::unique_ptr<TRttiObject> tables[] = {New<TAppStr>(), New<TConfStr>(), New<TImStr>(),
                                                 New<TCaptionStr>(), New<TSMSStr>()};
  {
    // The recorder lives in its own block and saves before the block ends, since the file is read
    // back right after it.
    TQuarvTranslator recorder;
    recorder.SetFileName(file);
    recorder.SetReadOnly(false);
    for (const auto& table : tables) recorder.RecordObject(table.get());
    recorder.Save();
  }
  TIniImage recorded;
  ASSERT_TRUE(recorded.LoadFromFile(file));
  for (const auto& table : tables) {
    const QString section = table->ClassName();
    for (const TPropInfo& p : table->ClassInfo().Props()) {
      if (p.GetStr(*table).isEmpty()) continue;  // nothing to record
      ASSERT_TRUE(recorded.ValueExists(section, p.Name)) << p.Name.toStdString();
      // Both sides are compared as stored, without unescaping, so the escapes must agree too. The
      // default "<missing>" makes an absent key show up as a plain mismatch.
      EXPECT_EQ(chinese.ReadString(section, p.Name, QStringLiteral("<missing>")),
                recorded.ReadString(section, p.Name, QString()))
          << section.toStdString() << "." << p.Name.toStdString();
    }
  }
}

}  // namespace
}  // namespace quarv
