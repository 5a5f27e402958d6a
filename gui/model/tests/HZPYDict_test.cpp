// Pinyin matching on a fixture dictionary made by the sqlite3 program, and
// the dictionary the build generates.
#include "quarv/HZPYDict.h"

#include <QFile>
#include <functional>

#include "ModelTestSupport.h"

namespace quarv {
namespace {

using modeltest::Sqlite3;
using modeltest::StorageTest;

class HZPYDictTest : public StorageTest {
 protected:
  void SetUp() override {
    m_file = Path(QStringLiteral("HZPY.dic"));
    // The rows cover the parsing cases: one reading, several split by semicolons with or without a
    // space after them, an empty reading, and a repeated character, whose first row counts.
    Sqlite3(m_file,
            QStringLiteral("create table HZToPY (HZ text, PY text);"
                           "insert into HZToPY values ('张', 'zhang'), ('三', 'san'), ('重', 'zhong; chong'),"
                           "('乙', 'ka;kb;kc;kd'), ('空', ''), ('张', 'second row unused'), ('丠', 'qiu');"));
  }
  QString m_file;
};

TEST_F(HZPYDictTest, MatchesFullSpellingsAndInitials) {
  THZPYDict dict(m_file);
  ASSERT_TRUE(dict.IsOpen());
  struct Case {
    const char* text;
    const char* keyword;
    bool match;
  };
  // A keyword matches as a substring of the joined full spellings or of the joined initials:
  // "ngsa" lies inside "zhangsan" across the character border. Blanks are dropped from the text
  // but not from the keyword, so "zhang san" fails. "zc" fails because 重 is read as zhong or
  // chong, never both at once. Latin characters take part in lower case beside a Chinese one, but
  // a purely Latin text never matches.
  const Case cases[] = {
      {"张三", "san", true},     {"张三", "ZHANG", true},      {"张三", "ngsa", true},
      {"张三", "zs", true},      {"张三", "zhang san", false}, {"张三", "", false},
      {"张三", "sz", false},     {"张 三", "zhangsan", true},  {"重", "chong", true},
      {"重", "c", true},         {"重", "zc", false},          {"Zhang", "zhang", false},
      {"张A1", "zhanga1", true}, {"空", "k", false},           {"张三", "zhangsanx", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.keyword);
    EXPECT_EQ(dict.MatchesPinyin(QString::fromUtf8(c.text), QString::fromUtf8(c.keyword)), c.match);
  }
  QStringList full;
  QStringList initials;
  // The blanks around the text are dropped, and the two readings of 重 times the one of 三 give two
  // spellings, listed in the order of the readings.
  ASSERT_TRUE(dict.GetTextPinyins(QStringLiteral(" 重三 "), full, initials));
  EXPECT_EQ(full, (QStringList{QStringLiteral("zhongsan"), QStringLiteral("chongsan")}));
  EXPECT_EQ(initials, (QStringList{QStringLiteral("zs"), QStringLiteral("cs")}));
  // A character whose row holds an empty reading counts as having none, so the text has no
  // spelling.
  EXPECT_FALSE(dict.GetTextPinyins(QStringLiteral("空"), full, initials));
}

// 张 (U+5F20) and 丠 (U+4E20) end in the same byte: read in turn, each keeps
// its own readings, and each is looked up once.
TEST_F(HZPYDictTest, CharactersEndingInTheSameByteKeepTheirOwnReadings) {
  THZPYDict dict(m_file);
  THZPYReadings readings;
  ASSERT_TRUE(dict.ReadText(QStringLiteral("张丠张丠"), readings));
  ASSERT_EQ(readings.size(), 4);
  EXPECT_EQ(readings[0]->Readings, QStringList{QStringLiteral("zhang")});
  EXPECT_EQ(readings[1]->Readings, QStringList{QStringLiteral("qiu")});
  // This compares pointers: the repeated 张 must get the very entry of the first one, which
  // therefore has to survive the lookup of 丠 in between.
  EXPECT_EQ(readings[2], readings[0]);
  EXPECT_EQ(readings[3], readings[1]);
  EXPECT_TRUE(THZPYDict::ReadingsMatch(readings, u"zhangqiuzhang"));
  EXPECT_TRUE(THZPYDict::ReadingsMatch(readings, u"qzq"));
  // The spelling is zhangqiuzhangqiu, where the two qiu are never adjacent.
  EXPECT_FALSE(THZPYDict::ReadingsMatch(readings, u"qiuqiu"));
  EXPECT_TRUE(dict.MatchesPinyin(QStringLiteral("丠张"), QStringLiteral("qiuzhang")));
  // The count runs over the whole life of the dictionary object: six characters were read in the
  // two texts, but only two were distinct.
  EXPECT_EQ(dict.LookupCount(), 2);
}

TEST_F(HZPYDictTest, LatinTextNeverQueriesAndNoDictionaryMatchesNothing) {
  THZPYDict dict(m_file);
  EXPECT_FALSE(dict.MatchesPinyin(QStringLiteral("Zhang San"), QStringLiteral("zhang")));
  EXPECT_EQ(dict.LookupCount(), 0);
  EXPECT_TRUE(dict.MatchesPinyin(QStringLiteral("张三"), QStringLiteral("zs")));
  EXPECT_TRUE(dict.MatchesPinyin(QStringLiteral("张三"), QStringLiteral("zhangsan")));
  EXPECT_EQ(dict.LookupCount(), 2);  // each character once, then the caches answer

  THZPYDict none(Path(QStringLiteral("missing.dic")));
  EXPECT_FALSE(none.IsOpen());
  EXPECT_FALSE(none.MatchesPinyin(QStringLiteral("张三"), QStringLiteral("san")));
  // SQLite creates a missing database file when it opens one with its default flags, so this
  // checks that a failed open leaves no empty file behind.
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("missing.dic"))));
}

// Every spelling of n characters of the readings ka, kb, kc, kd, listed here.
bool BruteForce(int n, const QString& keyword, bool initials) {
  // All four initials are the same letter, but the list keeps four entries so that both modes walk
  // the same tree.
  const QStringList readings = initials ? QStringList{QStringLiteral("k"), QStringLiteral("k"),
                                                      QStringLiteral("k"), QStringLiteral("k")}
                                        : QStringList{QStringLiteral("ka"), QStringLiteral("kb"),
                                                      QStringLiteral("kc"), QStringLiteral("kd")};
  // A lambda cannot name itself, so the recursion goes through a std::function captured by
  // reference.
  std::function<bool(int, const QString&)> walk = [&](int i, const QString& prefix) {
    // The keyword is tested only on complete spellings, up to 4^6 = 4096 of them for six
    // characters.
    if (i == n) return prefix.contains(keyword);
    for (const QString& r : readings) {
      if (walk(i + 1, prefix + r)) return true;
    }
    return false;
  };
  return walk(0, QString());
}

TEST_F(HZPYDictTest, TextsBeyondTheBoundAreWalkedWithTheSameAnswers) {
  THZPYDict dict(m_file);
  // 4^6 spellings: beyond the listing bound, still small enough to list here.
  const QString six(6, QChar(0x4E59));
  QStringList full;
  QStringList initials;
  // Here false means too many spellings to list, and the list stays empty rather than partly
  // filled; MatchesPinyin still has to answer for the same text.
  EXPECT_FALSE(dict.GetTextPinyins(six, full, initials));
  EXPECT_TRUE(full.isEmpty());
  // "kkkkkk" fits the six initials and "kkkkkkk" is one too long. "dkdkdkdkdkdk" has the full 12
  // letters but starts inside a reading, so it would need a seventh character.
  const char* keywords[] = {"kakbkc", "kdkdkdkdkdkd", "akb",   "kdk",          "kkkkkk", "kkkkkkk",
                            "kakz",   "ka kb",        "bkcka", "dkdkdkdkdkdk", "k",      "a"};
  for (const char* k : keywords) {
    SCOPED_TRACE(k);
    const QString keyword = QString::fromLatin1(k);
    // A keyword must fit full spellings alone or initials alone; the two are never mixed within
    // one match.
    EXPECT_EQ(dict.MatchesPinyin(six, keyword),
              BruteForce(6, keyword, false) || BruteForce(6, keyword, true));
  }
  // A 40-character name: 4^40 spellings, answered by the walk.
  const QString forty(40, QChar(0x4E59));
  EXPECT_TRUE(dict.MatchesPinyin(forty, QStringLiteral("kdkckbka")));
  EXPECT_TRUE(dict.MatchesPinyin(forty, QString(40, QLatin1Char('k'))));
  EXPECT_FALSE(dict.MatchesPinyin(forty, QString(41, QLatin1Char('k'))));
  // "ka" followed by two bare k would need a full spelling and initials in the same match.
  EXPECT_FALSE(dict.MatchesPinyin(forty, QStringLiteral("kakk")));
  EXPECT_TRUE(dict.MatchesPinyin(QStringLiteral("张") + forty, QStringLiteral("zhangka")));
  // Keywords of 64 characters and more are walked with a state per length.
  const QString seventy(70, QChar(0x4E59));
  EXPECT_TRUE(dict.MatchesPinyin(seventy, QString(70, QLatin1Char('k'))));
  EXPECT_FALSE(dict.MatchesPinyin(seventy, QString(71, QLatin1Char('k'))));
  EXPECT_TRUE(dict.MatchesPinyin(seventy, QStringLiteral("ka").repeated(35)));
  // The match may start inside a reading: the "a" ends the first character, and 34 whole readings
  // follow.
  EXPECT_TRUE(dict.MatchesPinyin(seventy, QStringLiteral("a") + QStringLiteral("kd").repeated(34)));
  // The first 69 letters fit and only the last one fails, so the walk has to carry its state right
  // to the end.
  EXPECT_FALSE(dict.MatchesPinyin(seventy, QStringLiteral("ka").repeated(34) + QStringLiteral("kz")));
}

TEST_F(HZPYDictTest, GeneratedDictionaryHasTheCommonReadings) {
  // The build's output folder comes from the environment, so PALVO_BIN_DIR must be set for this
  // test to find its file.
  THZPYDict dict(QString::fromLocal8Bit(qgetenv("PALVO_BIN_DIR")) + QStringLiteral("/HZPY.dic"));
  ASSERT_TRUE(dict.IsOpen());
  QStringList readings;
  QStringList initials;
  ASSERT_TRUE(dict.GetCharPinyins(U'张', readings, initials));
  EXPECT_EQ(readings, QStringList{QStringLiteral("zhang")});
  ASSERT_TRUE(dict.GetCharPinyins(U'三', readings, initials));
  EXPECT_EQ(readings, QStringList{QStringLiteral("san")});
  ASSERT_TRUE(dict.GetCharPinyins(U'重', readings, initials));
  // Only membership is checked, so the generated table may hold further readings of 重 in any
  // order.
  EXPECT_TRUE(readings.contains(QStringLiteral("zhong")));
  EXPECT_TRUE(readings.contains(QStringLiteral("chong")));
  EXPECT_TRUE(dict.MatchesPinyin(QStringLiteral("张三"), QStringLiteral("zs")));
}

}  // namespace
}  // namespace quarv
