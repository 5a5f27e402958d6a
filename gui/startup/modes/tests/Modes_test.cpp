// The command-line modes: the mode table, the restart keywords, the
// language choice at start and the server-address rewrite of the shipped
// configuration.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "quarv/AppInfo.h"
#include "quarv/PalvoUtils.h"
#include "quarv/ParseParams.h"
#include "quarv/QuarvPaths.h"

namespace quarv {
namespace {

// Builds an argument list without a program name, so the keyword is item 0; an empty initializer
// stands for a start without arguments.
QStringList Args(std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* item : items) list << QString::fromUtf8(item);
  return list;
}

// Pairs each argument list with the mode it must give. Case does not matter, but the number of
// arguments does: LoginAgain needs exactly three more, and with two or four it falls back to
// Normal. ViewLog and ServerAddress also match inside a longer word, as "--vIEWlOGs" shows, while
// "/SetupX" is refused. The restart keywords count as Normal here because ParseRestart reads them
// separately.
TEST(ModesTest, ModeTable) {
  struct Case {
    QStringList args;
    TStartMode mode;
  };
  const Case cases[] = {
      {Args({}), TStartMode::Normal},
      {Args({"ViewLog"}), TStartMode::ViewLog},
      {Args({"--vIEWlOGs"}), TStartMode::ViewLog},
      {Args({"ViewLog", "x"}), TStartMode::Normal},
      {Args({"/setup"}), TStartMode::Setup},
      {Args({"/SetupX"}), TStartMode::Normal},
      {Args({"/Setup", "x"}), TStartMode::Normal},
      {Args({"UserDeleted", "Default"}), TStartMode::UserDeleted},
      {Args({"userdeleted"}), TStartMode::Normal},
      {Args({"ServerAddress", "10.0.0.2"}), TStartMode::ServerAddress},
      {Args({"xSERVERADDRESSx", "10.0.0.2"}), TStartMode::ServerAddress},
      {Args({"LoginAgain", "Default", "reason", "http://h/p"}), TStartMode::LoginAgain},
      {Args({"LoginAgain", "Default", "reason"}), TStartMode::Normal},
      {Args({"LoginAgain", "Default", "reason", "http://h/p", "x"}), TStartMode::Normal},
      {Args({"LogoutToLogin", "4242"}), TStartMode::Normal},
      {Args({"GuestJoinConf", "4242"}), TStartMode::Normal},
  };
  for (const Case& c : cases) {
    // Puts the arguments of the current row into a failure message, since all rows share the same
    // checks.
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    const TStartCommand command = TParseParams::Parse(c.args);
    EXPECT_EQ(command.Mode, c.mode);
    // Everything behind the keyword must be handed on unchanged: {"UserDeleted", "Default"} leaves
    // {"Default"}, and a lone "ViewLog" leaves an empty list. For Normal the content of Args is
    // not checked.
    if (c.mode != TStartMode::Normal) {
      EXPECT_EQ(command.Args, c.args.mid(1));
    }
  }
}

// ParseRestart answers which restart keyword was given and the process id behind it. The
// lower-case spelling in the first call shows that case is ignored here too.
TEST(ModesTest, RestartKeywordsGiveTheOldProcess) {
  const TRestartRequest logout = TParseParams::ParseRestart(Args({"logouttologin", "4242"}));
  EXPECT_TRUE(logout.LogoutToLogin);
  EXPECT_FALSE(logout.GuestJoinConf);
  EXPECT_EQ(logout.OldProcessId, 4242);
  const TRestartRequest guest = TParseParams::ParseRestart(Args({"GuestJoinConf", "77"}));
  EXPECT_TRUE(guest.GuestJoinConf);
  EXPECT_EQ(guest.OldProcessId, 77);
  // A bad id gives 0 and not the part that could be read: "12ab" does not become 12. A negative
  // number or an extra argument also ends in 0.
  EXPECT_EQ(TParseParams::ParseRestart(Args({"LogoutToLogin", "-3"})).OldProcessId, 0);
  EXPECT_EQ(TParseParams::ParseRestart(Args({"LogoutToLogin", "12ab"})).OldProcessId, 0);
  EXPECT_EQ(TParseParams::ParseRestart(Args({"LogoutToLogin", "12", "x"})).OldProcessId, 0);
  // Unlike ServerAddress in the mode table, a restart keyword must match as a whole word, so a
  // leading "x" is enough to miss it.
  EXPECT_FALSE(TParseParams::ParseRestart(Args({"xLogoutToLogin", "1"})).LogoutToLogin);
  EXPECT_FALSE(TParseParams::ParseRestart(Args({})).LogoutToLogin);
}

// UIConfig.ini in a scratch shipped folder.
class ModesLanguageTest : public ::testing::Test {
 protected:
  // The shipped folder is set through a free function and outlives the fixture object, so each
  // test points it at its own scratch folder first.
  void SetUp() override {
    ASSERT_TRUE(m_shipped.isValid());
    paths::SetShippedDataDir(m_shipped.path());
  }
  // Runs before m_shipped is destroyed and removes its folder, so the path setting does not keep
  // pointing at a deleted directory.
  void TearDown() override { paths::SetShippedDataDir(QString()); }
  // The value goes in unquoted between CRLF line ends; an empty value leaves the key present with
  // nothing behind the equals sign.
  void WriteUIConfig(const char* value) {
    test::WriteAll(m_shipped.filePath(QStringLiteral("UIConfig.ini")),
                   QByteArray("[Settings]\r\nDefaultLanguage=") + value + "\r\n");
  }
  QTemporaryDir m_shipped;
};

// Short codes and folder names are both accepted in either case and give the lower-case folder
// name. An unknown language gives an empty string, and so does "EN", which is not taken as a
// shortened "ENG".
TEST_F(ModesLanguageTest, LanguageCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"CHS", "zh_cn"}, {"zh_CN", "zh_cn"}, {"cht", "zh_tw"}, {"zh_tw", "zh_tw"},
      {"ENG", "en_us"}, {"en_us", "en_us"}, {"JPN", "ja_jp"}, {"ko_kr", "ko_kr"},
      {"", ""},         {"fr_fr", ""},      {"EN", ""}};
  for (const auto& [value, code] : cases) {
    // The file changes between calls within one process, so GetDefaultLanguage has to read it
    // anew; an answer kept from "CHS" would fail at "cht".
    WriteUIConfig(value);
    EXPECT_EQ(TPalvofn::GetDefaultLanguage(), QString::fromLatin1(code)) << value;
  }
  // A missing file must look the same to the caller as an unknown value: an empty string.
  QFile::remove(m_shipped.filePath(QStringLiteral("UIConfig.ini")));
  EXPECT_EQ(TPalvofn::GetDefaultLanguage(), QString());
}

// Follows one choice through three TAppInfo objects: the first takes it from UIConfig.ini, the
// second gets a saved choice, and the third loads settings that mark the choice as not yet read.
TEST_F(ModesLanguageTest, UIConfigDecidesOnlyUntilTheSettingsHoldAChoice) {
  WriteUIConfig("ENG");
  TAppInfo first;
  EXPECT_EQ(first.GetDisplayLangFolderName(), QStringLiteral("en_us"));
  EXPECT_TRUE(first.DefLangLoaded);
  // The user picks another language and the settings are saved.
  first.SetDisplayLangFolderName(QStringLiteral("zh_cn"));
  const QString saved = first.SaveToXmlText(false);
  // The file now names a third language, so the next check can tell the sources apart: zh_cn can
  // only come from the saved text, ja_jp only from the file.
  WriteUIConfig("JPN");
  TAppInfo later;
  later.LoadFromXmlText(saved);
  EXPECT_EQ(later.GetDisplayLangFolderName(), QStringLiteral("zh_cn"));
  // Settings saved before any choice was read still follow UIConfig.ini.
  TAppInfo loaded;
  // The flag is False and no language is given, so the JPN written above decides and the answer is
  // ja_jp.
  loaded.LoadFromXmlText(QStringLiteral("<TAppInfo DefLangLoaded=\"False\"/>"));
  EXPECT_EQ(loaded.GetDisplayLangFolderName(), QStringLiteral("ja_jp"));
}

// The shipped configuration's server address.
class ModesServerAddressTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  // Uses the same file name on each call, so a later call in a test replaces the earlier content.
  QString Write(const QByteArray& content) {
    const QString file = m_dir.filePath(QStringLiteral("quarvplatform.cfg"));
    test::WriteAll(file, content);
    return file;
  }
  QTemporaryDir m_dir;
};

const QByteArray kConfig =
    "<quarvplatform>\r\n"
    "  <C2SProxy>\r\n"
    "    <ipv4 value=\"10.0.0.1\"/>\r\n"
    "    <tcpport value=\"9100\"/>\r\n"
    "  </C2SProxy>\r\n"
    "  <http>\r\n"
    "    <ip>10.0.0.1</ip>\r\n"
    "    <addr>http://10.0.0.1/update/</addr>\r\n"
    "    <modifypwd>HTTP://10.0.0.1:8080/modifypwd.jsp?a=1</modifypwd>\r\n"
    "    <other>http://10.0.0.11:8080/keep.jsp</other>\r\n"
    "    <backup>10.0.0.11</backup>\r\n"
    "    <note>server 10.0.0.1 here</note>\r\n"
    "  </http>\r\n"
    "  <fileserver host=\"10.0.0.1\" url=\"https://10.0.0.1/files\"/>\r\n"
    "</quarvplatform>\r\n";

TEST_F(ModesServerAddressTest, EqualValuesAndUrlHostsTakeTheNewAddress) {
  const QString file = Write(kConfig);
  EXPECT_EQ(TParseParams::ReadCfgServerAddress(file), QStringLiteral("10.0.0.1"));
  ASSERT_EQ(TParseParams::RewriteServerAddress(file, QStringLiteral("chat.example.org")),
            TServerAddressResult::Rewritten);
  EXPECT_TRUE(test::XmllintAccepts(file));
  EXPECT_EQ(TParseParams::ReadCfgServerAddress(file), QStringLiteral("chat.example.org"));
  const QString text = QString::fromUtf8(test::ReadAll(file));
  // In the modifypwd entry the port, path and query stay, while the scheme written as "HTTP" is
  // expected in lower case, because contains compares case here.
  for (const char* expected :
       {"<ip>chat.example.org</ip>", "<addr>http://chat.example.org/update/</addr>",
        "http://chat.example.org:8080/modifypwd.jsp?a=1", "host=\"chat.example.org\"",
        "url=\"https://chat.example.org/files\"", "<other>http://10.0.0.11:8080/keep.jsp</other>",
        "<backup>10.0.0.11</backup>", "<note>server 10.0.0.1 here</note>", "<tcpport value=\"9100\"/>"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  }
}

// The first four rows fail on the new address although the configuration is good. The others offer
// a good address, but the file has no proxy entry, an empty value in it, or XML that breaks off.
TEST_F(ModesServerAddressTest, FileIsLeftAloneWhenNothingCanBeRewritten) {
  struct Case {
    QByteArray content;
    const char* address;
    TServerAddressResult result;
  };
  const Case cases[] = {
      {kConfig, "bad host name", TServerAddressResult::BadNewAddress},
      {kConfig, "", TServerAddressResult::BadNewAddress},
      {kConfig, "a/b", TServerAddressResult::BadNewAddress},
      {kConfig, "300.1.1.1", TServerAddressResult::BadNewAddress},
      {"<quarvplatform><log/></quarvplatform>", "10.9.9.9", TServerAddressResult::NoCurrentAddress},
      {"<quarvplatform><C2SProxy><ipv4 value=\"\"/></C2SProxy></quarvplatform>", "10.9.9.9",
       TServerAddressResult::NoCurrentAddress},
      {"<quarvplatform><C2SProxy>", "10.9.9.9", TServerAddressResult::NoCurrentAddress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const QString file = Write(c.content);
    EXPECT_EQ(TParseParams::RewriteServerAddress(file, QString::fromUtf8(c.address)), c.result);
    // Compares bytes, so even saving the same XML again with other spacing or line ends would
    // fail.
    EXPECT_EQ(test::ReadAll(file), c.content);
  }
  // A file that does not exist gives the same result as one without a current address.
  EXPECT_EQ(
      TParseParams::RewriteServerAddress(m_dir.filePath(QStringLiteral("missing.cfg")), QStringLiteral("h")),
      TServerAddressResult::NoCurrentAddress);
}

// Names, complete IPv4 addresses and IPv6 addresses pass.
TEST(ModesTest, HostAddresses) {
  for (const char* good : {"10.0.0.2", "localhost", "chat.example.org", "a-b.c", "::1", "fe80::1:2"})
    EXPECT_TRUE(TParseParams::IsHostAddress(QString::fromLatin1(good))) << good;
  // Digits and dots alone must form a complete IPv4 address, so "10.0.0" and "1.2.3.4.5" do not
  // pass as host names. Blanks, underscores, empty labels, a leading hyphen and whole URLs are
  // refused as well.
  for (const char* bad : {"", " 10.0.0.2", "10.0.0", "1.2.3.4.5", "-a.b", "a_b", "a..b", "x:y", "http://h"})
    EXPECT_FALSE(TParseParams::IsHostAddress(QString::fromLatin1(bad))) << bad;
}

}  // namespace
}  // namespace quarv
