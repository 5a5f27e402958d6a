/*
 * Drives the file logger against real files in a temporary folder. Each test builds a logger from
 * an ini path and a settable clock, writes lines of several types, then reads the log back as raw
 * bytes. The fixture holds the clock value and the captured debug lines; callbacks tie both to the
 * logger, so a test can move time while the logger lives.
 */
#include "quarv/UILogObject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "quarv/QuarvPaths.h"

namespace quarv {
namespace {

// Compared byte for byte at the start of a log, and its size is used to skip to the first line, so
// a change here shifts both kinds of check.
const QByteArray kBanner("\r\n\r\n========================= Log Begin =======================\r\n");

class UILogObjectTest : public ::testing::Test {
 protected:
  // Takes raw bytes so that a test picks the encoding of the ini itself.
  QString Config(const QByteArray& iniBody) {
    const QString path = m_dir.filePath(QStringLiteral("UIConfig.ini"));
    test::WriteAll(path, iniBody);
    return path;
  }
  // Reads m_now at each call, so assigning m_now later changes the time the logger sees.
  TUILogObject::Clock Clock() {
    return [this] { return m_now; };
  }
  QString LogFile() const {
    return m_dir.filePath(QStringLiteral("Log/")) + paths::ProgramBaseName() + QStringLiteral(".log");
  }
  QString Folder() const { return m_dir.filePath(QStringLiteral("Log")); }

  QTemporaryDir m_dir;
  // Small fields prove the zero padding: this prints as 2024/01/02 03:04:05.006.
  QDateTime m_now{QDate(2024, 1, 2), QTime(3, 4, 5, 6)};
  QStringList m_debug;
};

TEST_F(UILogObjectTest, DefaultsWriteErrorsButNotInfo) {
  TUILogObject log(m_dir.filePath(QStringLiteral("missing.ini")), Clock());
  EXPECT_EQ(log.TypeMask(), TUILogObject::kDefaultMask);
  EXPECT_EQ(log.MaxSize(), 1048576);
  EXPECT_TRUE(log.Overwrite());
  // A type outside the mask must not even create the file, which is why this is checked before the
  // first error line.
  log.WriteLog(nullptr, QStringLiteral("not shown"), Folder(), lmtInfo);
  EXPECT_FALSE(QFileInfo::exists(LogFile()));
  log.WriteLog(nullptr, QStringLiteral("boom"), Folder(), lmtError);
  // Pads on the left with spaces to at least 12 characters; a longer name is not cut.
  const QString module = paths::ProgramBaseName().rightJustified(12);
  EXPECT_EQ(test::ReadAll(LogFile()),
            kBanner + QStringLiteral("2024/01/02 03:04:05.006 %1 lmtError!  boom\r\n").arg(module).toUtf8());
}

TEST_F(UILogObjectTest, ConfigInUtf16SelectsTypesAndNesting) {
  const QString ini = QStringLiteral(
      "[LogConfig]\r\nLogInfo=1\r\nLogEnter=1\r\nLogLeave=1\r\nLogError=0\r\n"
      "LogEmpty=True\r\nOutputDebugString=1\r\n");
  QByteArray utf16("\xFF\xFE", 2);
  for (QChar c : ini) {
    // Low byte first, to match the byte order mark above: "[" becomes 5B 00.
    utf16.append(static_cast<char>(c.unicode() & 0xFF));
    utf16.append(static_cast<char>(c.unicode() >> 8));
  }
  TUILogObject log(Config(utf16), Clock(), [this](const QString& line) { m_debug.append(line); });
  // Errors are on by default, so this shows that the ini can switch a type off.
  log.WriteLog(nullptr, QStringLiteral("skipped"), Folder(), lmtError);
  log.WriteLog(nullptr, QStringLiteral("enter"), Folder(), lmtEnter);
  // Nesting starts after the enter line and ends before the leave line, so only this line gets a
  // tab.
  log.WriteLog(nullptr, QStringLiteral("inside"), Folder(), lmtInfo);
  log.WriteLog(nullptr, QStringLiteral("leave"), Folder(), lmtLeave);
  log.WriteLog(nullptr, QStringLiteral("after"), Folder(), lmtInfo);
  log.WriteLog(nullptr, QString(), Folder(), lmtEmpty);
  // Five lines end in "\r\n", so splitting at "\n" gives five pieces with a trailing "\r" and an
  // empty sixth.
  const QList<QByteArray> lines = test::ReadAll(LogFile()).mid(kBanner.size()).split('\n');
  ASSERT_EQ(lines.size(), 6);
  EXPECT_TRUE(lines[0].endsWith(" lmtEnter-> enter\r"));
  EXPECT_TRUE(lines[1].endsWith(" lmtInfo    \tinside\r"));
  EXPECT_TRUE(lines[2].endsWith(" lmtLeave<- leave\r"));
  EXPECT_TRUE(lines[3].endsWith(" lmtInfo    after\r"));
  EXPECT_EQ(lines[4], QByteArray("\r"));
  EXPECT_EQ(m_debug.size(), 5);
}

TEST_F(UILogObjectTest, RollOverEmptiesTheFileByDefault) {
  TUILogObject log(Config("[LogConfig]\nMaxSize=200\n"), Clock());
  // Each line is at least 95 characters with its prefix, so four of them cannot fit in 200 bytes
  // and the file must be emptied on the way.
  for (int i = 0; i < 4; ++i)
    log.WriteLog(nullptr, QStringLiteral("line %1 ").arg(i) + QString(40, QLatin1Char('x')), Folder(),
                 lmtError);
  const QByteArray content = test::ReadAll(LogFile());
  EXPECT_TRUE(content.startsWith(kBanner));
  EXPECT_TRUE(content.contains("line 3"));
  EXPECT_FALSE(content.contains("line 0"));
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(UILogObjectTest, RollOverKeepsADatedCopyWithoutOverwrite) {
  TUILogObject log(Config("[LogConfig]\nMaxSize=200\nOverwrite=0\n"), Clock());
  for (int i = 0; i < 3; ++i)
    log.WriteLog(nullptr, QStringLiteral("first %1 ").arg(i) + QString(60, QLatin1Char('x')), Folder(),
                 lmtError);
  // The copy's name holds the time to the second. Without this step both groups would share one
  // copy name.
  m_now = m_now.addSecs(1);
  for (int i = 0; i < 3; ++i)
    log.WriteLog(nullptr, QStringLiteral("second %1 ").arg(i) + QString(60, QLatin1Char('x')), Folder(),
                 lmtError);
  const QString copy =
      Folder() + QLatin1Char('/') + paths::ProgramBaseName() + QStringLiteral("_2024_01_02_030405.log");
  ASSERT_TRUE(QFileInfo::exists(copy)) << QDir(Folder()).entryList().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(test::ReadAll(copy).contains("first 0"));
  // A second roll-over within one second keeps the first copy.
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files).size(), 3);
  EXPECT_TRUE(test::ReadAll(LogFile()).startsWith(kBanner));
}

TEST_F(UILogObjectTest, MasksSecretsInLines) {
  TUILogObject log(m_dir.filePath(QStringLiteral("none.ini")), Clock());
  // The closing bracket ends the value and survives the masking.
  log.WriteLog(nullptr, QStringLiteral("Facadex.ImLogin(account=bob, password=hunter2)"), Folder(), lmtError);
  const QByteArray content = test::ReadAll(LogFile());
  EXPECT_FALSE(content.contains("hunter2"));
  EXPECT_TRUE(content.contains("account=bob, password=******)"));
}

TEST(MaskLogSecrets, MasksEveryForm) {
  // The value ends at a different mark in each form: a space, a quote, an "&", a line break or a
  // tag. Inside quotes a space does not end it, so "p w" is masked whole. The mask is six stars
  // for "b1" and "123456" alike.
  struct Case {
    QString in;
    QString out;
  } cases[] = {
      {QStringLiteral("user=a pwd=b1 x=1"), QStringLiteral("user=a pwd=****** x=1")},
      {QStringLiteral("<login password=\"p w\" id=\"7\"/>"),
       QStringLiteral("<login password=\"******\" id=\"7\"/>")},
      {QStringLiteral("{\"Password\":\"abc\",\"a\":1}"), QStringLiteral("{\"Password\":\"******\",\"a\":1}")},
      {QStringLiteral("SipPassword: s3cret"), QStringLiteral("SipPassword: ******")},
      {QStringLiteral("ValidCode=123456&phone=1"), QStringLiteral("ValidCode=******&phone=1")},
      {QStringLiteral("Proxy-Authorization: Basic dXNlcjpwYXNz\r\nHost: x"),
       QStringLiteral("Proxy-Authorization: ******\r\nHost: x")},
      {QStringLiteral("<password>pw</password><name>n</name>"),
       QStringLiteral("<password>******</password><name>n</name>")},
      {QStringLiteral("nothing secret here"), QStringLiteral("nothing secret here")},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskLogSecrets(c.in), c.out) << c.in.toStdString();
}

TEST_F(UILogObjectTest, UnwritableFolderOnlyReports) {
  TUILogObject log(m_dir.filePath(QStringLiteral("none.ini")), Clock(),
                   [this](const QString& l) { m_debug.append(l); });
  // A plain file stands where a folder is needed, so creating "sub" fails even for a user whom
  // permissions would not stop.
  const QString blocker = m_dir.filePath(QStringLiteral("file"));
  test::WriteAll(blocker, "x");
  log.WriteLog(nullptr, QStringLiteral("a"), blocker + QStringLiteral("/sub"), lmtError);
  ASSERT_EQ(m_debug.size(), 1);
  EXPECT_TRUE(m_debug[0].startsWith(QStringLiteral("create log file "))) << m_debug[0].toStdString();
  EXPECT_TRUE(m_debug[0].endsWith(QStringLiteral(" fail.")));
}

TEST_F(UILogObjectTest, ThreadsWriteWholeLines) {
  TUILogObject log(m_dir.filePath(QStringLiteral("none.ini")), Clock());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The logger is shared by reference, but t is copied because the loop changes it while threads
    // run.
    threads.emplace_back([&log, t, this] {
      for (int i = 0; i < 50; ++i)
        log.WriteLog(nullptr, QStringLiteral("t%1 i%2").arg(t).arg(i), Folder(), lmtWarning);
    });
  }
  // Joining comes before the read, so that no line is still on its way.
  for (auto& th : threads) th.join();
  const QList<QByteArray> lines = test::ReadAll(LogFile()).mid(kBanner.size()).split('\n');
  // 4 threads times 50 lines is 200, plus the empty piece after the last line break.
  EXPECT_EQ(lines.size(), 201);
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    EXPECT_TRUE(lines[i].contains(" lmtWarning t")) << lines[i].toStdString();
}

}  // namespace
}  // namespace quarv
