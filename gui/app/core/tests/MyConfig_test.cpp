// The per-user settings: the default Config.ini byte for byte, the rules
// that loading enforces, and the hot-key table in both directions.

#include "quarv/MyConfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "quarv/HotKeyMap.h"
#include "quarv/QuarvPaths.h"
#include "quarv/XmlDocument.h"

namespace quarv {
namespace {

// Escapes a value before it goes into the golden text, so that a path or font name containing a
// character such as & still matches the written attribute.
QString Attr(const QString& text) { return QString::fromUtf8(XmlEncodeText(text)); }

// Lets TXmlAttribute turn the float into text, so the expected size does not depend on a number
// format chosen in the test.
QString FontSize(const TQuarvFont& font) {
  TXmlAttribute attribute;
  attribute.SetFloatValue(font.Size());
  return attribute.GetValue();
}

class MyConfigTest : public ::testing::Test {
 protected:
  // The shipped folder has to be set before a test builds its TMyConfig, since the default sound
  // files are expected to be absolute paths that exist. It is process-wide state, which is why
  // TearDown sets it back to an empty string.
  void SetUp() override {
    test::EnsureApp();
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
  }
  void TearDown() override { paths::SetShippedDataDir(QString()); }
};

// The golden file names the values of this machine by placeholders: the
// shipped folder and the fonts the desktop gives.
TEST_F(MyConfigTest, DefaultObjectIsWrittenAsTheGoldenFileAndIsWellFormed) {
  TMyConfig config;
  QByteArray golden =
      test::ReadAll(qEnvironmentVariable("PALVO_SESSION_DATA") + QStringLiteral("/MyConfigDefault.xml"));
  // An empty result would mean the golden file could not be read; stopping now gives a clearer
  // failure than a long text difference.
  ASSERT_FALSE(golden.isEmpty());
  QString expected = QString::fromUtf8(golden);
  expected.replace(QStringLiteral("@SHIPPED@"), Attr(QDir::cleanPath(paths::ShippedDataDir())));
  expected.replace(QStringLiteral("@CHATFONT@"), Attr(config.IMChatFormInfo().DefChatFont().Name()));
  expected.replace(QStringLiteral("@CHATSIZE@"), FontSize(config.IMChatFormInfo().DefChatFont()));
  expected.replace(QStringLiteral("@MENUFONT@"),
                   Attr(config.WBoardWBDataRecall().DesignData().Font().Name()));

  const QByteArray written = config.SaveToXmlUtf8(true);
  EXPECT_EQ(QString::fromUtf8(written), expected);

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Config.ini"));
  // The same document once more, through a file: it has to be well-formed for xmllint and equal
  // the in-memory bytes exactly.
  config.SaveToXmlFile(file);
  EXPECT_TRUE(test::XmllintAccepts(file));
  EXPECT_EQ(test::ReadAll(file), written);
}

TEST_F(MyConfigTest, DefaultsThatOtherWindowsReadFirst) {
  TMyConfig config;
  // The values are key code plus modifier bits: 49242 is 0xC05A, that is 0x4000 (Ctrl) + 0x8000
  // (Alt) + 0x5A (Z), and 49217 is 0xC041, the same modifiers with A.
  EXPECT_EQ(config.SysHotkeyInfo().PickMsgHotkey, 49242);
  EXPECT_EQ(config.SysHotkeyInfo().SnapshotHotkey, 49217);
  EXPECT_EQ(config.UserShowInfo().UserNameShowType, unsMemoName);
  EXPECT_EQ(config.ViewPictureInfo().BgColor, clAppWorkSpace);
  // A symbolic colour resolves to a concrete value, while an ordinary one such as 0x123456 passes
  // through unchanged.
  EXPECT_EQ(ResolveConfigColor(clAppWorkSpace), 0xABABAB);
  EXPECT_EQ(ResolveConfigColor(0x123456), 0x123456);
  EXPECT_TRUE(QDir::isAbsolutePath(config.SysSoundInfo().FriendOnlineSoundFile));
  EXPECT_TRUE(QFile::exists(config.SysSoundInfo().FriendOnlineSoundFile));
  const TUserStatusList& statuses = config.UserStatusInfo().UserStatusList();
  ASSERT_EQ(statuses.GetCount(), 5);
  EXPECT_EQ(statuses.GetItem(0)->Status, usOnline);
  EXPECT_EQ(statuses.GetItem(4)->Status, usHidden);
}

TEST_F(MyConfigTest, LoadingKeepsTheRulesOfTheSettings) {
  TMyConfig config;
  // One document that touches several rules at once: flags that do not survive loading, a status
  // entry marked as a system one, a reply index of -1 and a hot key that is not a number.
  config.LoadFromXmlText(
      QStringLiteral("<TMyConfig>"
                     "<IMMainFormInfo StayOnTop=\"True\" AutoHide=\"False\"/>"
                     "<IMChatFormInfo CombineChatForm=\"True\"/>"
                     "<UserStatusInfo><UserStatusList>"
                     "<TUserStatus Desc=\"lunch\" Status=\"usAway\" StatusType=\"ostCustom\"/>"
                     "<TUserStatus Desc=\"changed\" Status=\"usOnline\" StatusType=\"ostSystem\"/>"
                     "</UserStatusList></UserStatusInfo>"
                     "<UserReplyInfo AutoReplyIndex=\"-1\"><AutoReplyList><TQuarvStr "
                     "Str=\"first\"/><TQuarvStr Str=\"second\"/>"
                     "</AutoReplyList></UserReplyInfo>"
                     "<SysHotkeyInfo PickMsgHotkey=\"not a number\" SnapshotHotkey=\"16449\"/>"
                     "</TMyConfig>"));
  // The document says True for StayOnTop and for CombineChatForm, yet both read False after
  // loading.
  EXPECT_FALSE(config.IMMainFormInfo().StayOnTop());
  EXPECT_FALSE(config.IMMainFormInfo().AutoHide);
  EXPECT_FALSE(config.IMChatFormInfo().CombineChatForm());
  // The file adds a custom entry; the system entries stay the built-in ones.
  const TUserStatusList& statuses = config.UserStatusInfo().UserStatusList();
  // The custom usAway entry is placed straight after the system entry of the same status, not at
  // the end of the list. The document's usOnline entry adds no seventh item.
  const std::vector<std::pair<TUserStatusEnum, TOnlineStatusType>> order{
      {usOnline, ostSystem}, {usAway, ostSystem},  {usAway, ostCustom},
      {usBuzy, ostSystem},   {usQuiet, ostSystem}, {usHidden, ostSystem}};
  ASSERT_EQ(statuses.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(statuses.GetItem(i)->Status, order[i].first) << i;
    EXPECT_EQ(statuses.GetItem(i)->StatusType, order[i].second) << i;
    if (order[i].second == ostSystem) {
      // Covers the document's system entry as well: its text "changed" must not reach the built-in
      // usOnline item.
      EXPECT_TRUE(statuses.GetItem(i)->Desc().isEmpty()) << i;
    }
  }
  EXPECT_EQ(statuses.GetItem(2)->GetDisplayText(), QStringLiteral("lunch"));
  // The stored index is -1, but the reply text is still that of the first entry.
  EXPECT_EQ(config.UserReplyInfo().GetAutoReplyText(), QStringLiteral("first"));
  // An unparsable value keeps the default; a parsable one is taken.
  EXPECT_EQ(config.SysHotkeyInfo().PickMsgHotkey, 49242);
  // 16449 is 0x4041: Ctrl (0x4000) with A (0x41).
  EXPECT_EQ(config.SysHotkeyInfo().SnapshotHotkey, 16449);
}

TEST_F(MyConfigTest, StatusTextsAreOneLine) {
  TUserStatusList list;
  TUserStatus* entry = list.AddCustom(usBuzy, QStringLiteral("in a\r\nmeeting\n"));
  // Line breaks are dropped, not turned into spaces, so "in a" and "meeting" run together.
  EXPECT_EQ(entry->Desc(), QStringLiteral("in ameeting"));
  TMyConfig config;
  config.UserStatusInfo().UserStatusList().AddCustom(usAway, QStringLiteral("a\nb"));
  // A line feed kept in an attribute would be written as this character reference.
  EXPECT_FALSE(config.SaveToXmlText(false).contains(QStringLiteral("&#10;")));
}

TEST_F(MyConfigTest, SoundFilesAreRelativeOnlyInADocumentOfTheirOwn) {
  TMyConfig config;
  const QString absolute = config.SysSoundInfo().MediaInviteSoundFile;
  // Config.ini: absolute paths.
  EXPECT_TRUE(config.SaveToXmlText(false).contains(Attr(absolute)));
  // Its own document: relative to the shipped folder, expanded when read.
  const QString own = config.SysSoundInfo().SaveToXmlText(false);
  EXPECT_TRUE(own.contains(QStringLiteral("MediaInviteSoundFile=\"Sounds/Audio.wav\""))) << own.toStdString();
  TSysSoundInfo read;
  // Emptied first, so that the path compared below can only come from the loaded document and not
  // from the default.
  read.MediaInviteSoundFile.clear();
  read.LoadFromXmlText(own);
  EXPECT_EQ(read.MediaInviteSoundFile, absolute);
  // A file outside the shipped folder stays absolute.
  read.SysMsgSoundFile = QStringLiteral("/elsewhere/ding.wav");
  EXPECT_TRUE(read.SaveToXmlText(false).contains(QStringLiteral("SysMsgSoundFile=\"/elsewhere/ding.wav\"")));
}

TEST_F(MyConfigTest, EmailPasswordIsNeverStoredInClear) {
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
  // Points the per-user data folder at a temporary one while the password is handled. The checks
  // are all EXPECTs, so the line that restores the variable is reached even after a failure.
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  TEmailDetectInfo info;
  info.Email = QStringLiteral("alice@example.com");
  info.SetPassword(QStringLiteral("mail-secret"));
  EXPECT_FALSE(info.PasswordEn.isEmpty());
  EXPECT_FALSE(info.SaveToXmlText(false).contains(QStringLiteral("mail-secret")));
  EXPECT_EQ(info.GetPassword(), QStringLiteral("mail-secret"));
  // Setting an empty password leaves the stored field empty instead of holding an encoded empty
  // string.
  info.SetPassword(QString());
  EXPECT_TRUE(info.PasswordEn.isEmpty());
  qputenv("XDG_DATA_HOME", oldHome);
}

// Hot keys: the stored integer, its text and its Qt key sequence.
TEST(MyConfigHotKeyTest, StoredValuesMapToQtAndBack) {
  // The stored integer has the key code in its low byte and the modifiers above it: 0x2000 Shift,
  // 0x4000 Ctrl, 0x8000 Alt, 0x10000 Win. So 0x14031 is Ctrl+Win+1, with Win as Qt's META.
  struct Case {
    int stored;
    const char* text;
    QKeySequence keys;
  };
  const Case cases[] = {
      {49242, "Ctrl+Alt+Z", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
      {49217, "Ctrl+Alt+A", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A)},
      {0x2000 | 0x70, "Shift+F1", QKeySequence(Qt::SHIFT | Qt::Key_F1)},
      {0x4000 | 0x87, "Ctrl+F24", QKeySequence(Qt::CTRL | Qt::Key_F24)},
      {0x10000 | 0x4000 | 0x31, "Ctrl+Win+1", QKeySequence(Qt::CTRL | Qt::META | Qt::Key_1)},
      {0x8000 | 0x20, "Alt+Space", QKeySequence(Qt::ALT | Qt::Key_Space)},
      {0x4000 | 0xBD, "Ctrl+-", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
      {0x6000 | 0x2E, "Shift+Ctrl+Del", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Delete)},
      {0x0D, "Return", QKeySequence(Qt::Key_Return)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(THotKeyMap::ToKeySequence(c.stored), c.keys);
    EXPECT_EQ(THotKeyMap::FromKeySequence(c.keys), c.stored);
    EXPECT_EQ(THotKeyMap::TextToHotKey(QString::fromLatin1(c.text)), c.stored);
    // HotKeyToText is checked by a round trip, not against the text column, so its spelling may
    // differ as long as it parses back to the same integer.
    EXPECT_EQ(THotKeyMap::TextToHotKey(THotKeyMap::HotKeyToText(c.stored)), c.stored);
  }
  // The numeric pad's minus reads as a minus; it is written as the main key's.
  EXPECT_EQ(THotKeyMap::ToKeySequence(0x4000 | 0x6D), QKeySequence(Qt::CTRL | Qt::Key_Minus));
  // Nothing to map: no key, an unknown code, an unknown modifier.
  EXPECT_TRUE(THotKeyMap::ToKeySequence(0).isEmpty());
  // Ctrl is known but the code 0xFF is not; the result is empty, not a sequence of the modifier
  // alone.
  EXPECT_TRUE(THotKeyMap::ToKeySequence(0x4000 | 0xFF).isEmpty());
  // In the other direction 0 stands for no hot key, both for a key without a code and for text
  // that cannot be parsed.
  EXPECT_EQ(THotKeyMap::FromKeySequence(QKeySequence(Qt::CTRL | Qt::Key_VolumeUp)), 0);
  EXPECT_EQ(THotKeyMap::TextToHotKey(QStringLiteral("Hyper+Z")), 0);
  EXPECT_EQ(THotKeyMap::TextToHotKey(QString()), 0);
}

}  // namespace
}  // namespace quarv
