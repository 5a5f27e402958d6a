// The file panel with the real modules: the application object on the
// build folder's facade, core and modules (Parlix, Ferrix, Babbro among
// them) against the stand-in with its file relay, the reminder manager
// subscribed, bob a palvo-driver. A panel in the test host receives bob's
// online offer and accepts it: the file arrives whole in the folder and
// bob's client reports the begin and the end; the same name again lands as
// "name(1).ext"; a refusal reaches bob. An offline file (line type 2),
// uploaded by bob's client to the stand-in's file store, is downloaded
// from nginx serving that store. The group file window sends a file to
// bob as an offline file; his receipt (a chat message with the
// receive-result item, sent by his client) marks the record received.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "ChatModulesTest.h"
#include "Nginx.h"
#include "QtTestLoop.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatReminderWindows.h"
#include "quarv/ConfigClasses.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/IMSendGroupFileFrm.h"
#include "quarv/ImApi.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"
#include "quarv/UserDBClasses.h"

namespace quarv::chattest {
namespace {

using palvotest::ProcessUntil;

class FileTransModules : public ChatModulesTest {
 protected:
  // The chat service carries bob's receipt.
  FileTransModules() : ChatModulesTest(e2e::ImRolesWith({"chat"})) {}

  void SetUp() override {
    ASSERT_TRUE(m_files.isValid() && m_save.isValid());
    ChatModulesTest::SetUp();
  }

  void LoggedIn() override {
    CurrentMyConfig()->FileTransInfo().DefSavePath = m_save.path() + QLatin1Char('/');
  }

  void Finish() override { FreeSendGroupFileForm(); }

  std::string BobsFile(const std::string& name, const std::string& content) {
    const std::filesystem::path path = std::filesystem::path(m_files.path().toStdString()) / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  void Offer(const std::string& id, const std::string& path) {
    m_bob->Command("FileTransInviteImFile " + std::to_string(e2e::kAlice) + " \"<file id='" + id +
                   "' name='" + path + "'/>\" 1");
  }

  // The offer's row in the host's panel, once it arrived.
  TIMFile* WaitRow(const QString& id) {
    TIMFile* row = nullptr;
    ProcessUntil([&] {
      TIMFileTransFrame* panel = m_host->FilePanel();
      row = panel != nullptr ? panel->ListBox()->Files().FindByFileID(id) : nullptr;
      return row != nullptr;
    });
    return row;
  }

  // The file store served by nginx; false when it did not come up.
  bool ServeStore(QTemporaryDir& store, std::unique_ptr<standin::NginxProcess>& nginx) {
    if (!standin::NginxProcess::Available() || !store.isValid()) return false;
    nginx = std::make_unique<standin::NginxProcess>(
        standin::NginxProcess::Options{store.path().toStdString(), "", ""});
    if (!nginx->Ready()) return false;
    std::string base = nginx->Url("");
    if (!base.empty() && base.back() == '/') base.pop_back();
    return server
        .Command({{"cmd", "set"},
                  {"role", "file"},
                  {"store_dir", store.path().toStdString()},
                  {"url_base", base}})["ok"]
        .Bool();
  }

  // A driver argument: quoted, with its quotes and backslashes escaped.
  static std::string Quoted(const QByteArray& text) {
    std::string out = "\"";
    for (const char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      if (c == '\n') {
        out += "\\n";
        continue;
      }
      out += c;
    }
    return out + "\"";
  }

  static QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir m_files;
  QTemporaryDir m_save;
};

TEST_F(FileTransModules, BobsOffersArriveInTheFolderNumberedAndARefusalReachesHim) {
  const std::string content(300000, 'n');
  const std::string path = BobsFile("notes.txt", content);
  Offer("gm-1", path);
  TIMFile* row = WaitRow(QStringLiteral("gm-1"));
  ASSERT_NE(row, nullptr) << m_bob->Transcript();
  EXPECT_EQ(row->FileName, QStringLiteral("notes.txt")) << "the peer sends the name alone";
  EXPECT_EQ(row->FileSize, static_cast<int64_t>(content.size()));
  m_host->FilePanel()->ListBox()->ClickLink(row, TFileTransBtnType::ftbtAccept);
  const QString saved = m_save.filePath(QStringLiteral("notes.txt"));
  ASSERT_TRUE(ProcessUntil([&] { return m_host->events.contains(QStringLiteral("ended gm-1 300000")); }))
      << m_host->events.join(QLatin1Char(',')).toStdString() << m_bob->Transcript();
  EXPECT_EQ(Read(saved), QByteArray::fromStdString(content));
  EXPECT_TRUE(m_bob->WaitPrefix("cb FileTrans.OnFileTransBegin 21104 \"gm-1\"")) << m_bob->Transcript();
  EXPECT_TRUE(m_bob->WaitPrefix("cb FileTrans.OnFileTransEnd 21106 \"gm-1\"")) << m_bob->Transcript();

  // The same name again: beside the first, numbered.
  Offer("gm-2", path);
  row = WaitRow(QStringLiteral("gm-2"));
  ASSERT_NE(row, nullptr) << m_bob->Transcript();
  m_host->FilePanel()->ListBox()->ClickLink(row, TFileTransBtnType::ftbtAccept);
  ASSERT_TRUE(ProcessUntil([&] { return m_host->events.contains(QStringLiteral("ended gm-2 300000")); }))
      << m_bob->Transcript();
  EXPECT_EQ(Read(m_save.filePath(QStringLiteral("notes(1).txt"))), QByteArray::fromStdString(content));
  EXPECT_EQ(Read(saved), QByteArray::fromStdString(content)) << "the first file stays";

  // A refusal reaches bob's client.
  Offer("gm-3", path);
  row = WaitRow(QStringLiteral("gm-3"));
  ASSERT_NE(row, nullptr) << m_bob->Transcript();
  m_host->FilePanel()->ListBox()->ClickLink(row, TFileTransBtnType::ftbtRefuse);
  EXPECT_TRUE(m_bob->WaitPrefix("cb FileTrans.OnFileTransImFileRefused 21103 \"gm-3\""))
      << m_bob->Transcript();
  EXPECT_EQ(QDir(m_save.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(FileTransModules, AnOfflineFileIsDownloadedThroughNginx) {
  QTemporaryDir store;
  std::unique_ptr<standin::NginxProcess> nginx;
  ASSERT_TRUE(ServeStore(store, nginx)) << (nginx ? nginx->ErrorLog() : std::string());
  const std::string base = nginx->Url("");
  std::string content;
  for (int i = 0; i < 500; ++i) content += "report line " + std::to_string(i) + "\n";
  m_bob->Command("FileTransInviteImFile " + std::to_string(e2e::kAlice) + " \"<file id='gm-off' name='" +
                 BobsFile("report.txt", content) + "'/>\" 2");
  TIMFile* row = WaitRow(QStringLiteral("gm-off"));
  ASSERT_NE(row, nullptr) << m_bob->Transcript();
  EXPECT_EQ(row->LineType, TIMFile::kOfflineLineType);
  EXPECT_TRUE(row->DownloadURL.startsWith(QString::fromStdString(base))) << row->DownloadURL.toStdString();
  m_host->FilePanel()->ListBox()->ClickLink(row, TFileTransBtnType::ftbtAccept);
  ASSERT_TRUE(ProcessUntil([&] {
    return m_host->events.contains(QStringLiteral("ended gm-off %1").arg(content.size()));
  })) << m_host->events.join(QLatin1Char(',')).toStdString()
      << nginx->ErrorLog();
  EXPECT_EQ(Read(m_save.filePath(QStringLiteral("report.txt"))), QByteArray::fromStdString(content));
}

TEST_F(FileTransModules, TheGroupWindowSendsOfflineAndBobsReceiptMarksTheRecord) {
  QTemporaryDir store;
  std::unique_ptr<standin::NginxProcess> nginx;
  ASSERT_TRUE(ServeStore(store, nginx)) << (nginx ? nginx->ErrorLog() : std::string());
  const QString path = QString::fromStdString(BobsFile("minutes.txt", "minutes of the meeting\n"));
  TIMSendGroupFileForm* form = SendGroupFileForm();
  form->AddFiles(gtPubGroup, QStringLiteral("R&D"), {path}, {m_bobUser}, 110);
  ASSERT_EQ(form->RowCount(), 1);
  TGroupFileTransRecord* record = form->RecordAt(0);
  const QString fileId = record->FileID;
  // The window's timer starts it within a second; the upload then ends.
  ASSERT_TRUE(ProcessUntil([&] { return record->TransState == gftsSent; })) << record->TransState;
  EXPECT_EQ(form->StateText(*record), form->ResSendSuccess.Text());
  const std::string invite = "cb FileTrans.OnFileTransImFileInvite 21101 " + std::to_string(e2e::kAlice) +
                             " \"" + fileId.toStdString() + "\" \"minutes.txt\"";
  ASSERT_TRUE(m_bob->WaitPrefix(invite)) << m_bob->Transcript();

  // bob's client answers with the receive-result item.
  TChatData receipt;
  receipt.MessageID = QStringLiteral("receipt-1");
  auto item = New<TFileRecvResultChatItem>();
  item->FileID = fileId;
  item->RecvResult = 0;
  receipt.ItemList()->Add(std::move(item));
  m_bob->Command("ChatSendTextMessage 0 0 " + std::to_string(e2e::kAlice) + " receipt-1 " +
                 Quoted(receipt.SaveToXmlUtf8(true)));
  ASSERT_TRUE(ProcessUntil([&] { return record->TransState == gftsRemoteReceived; }))
      << record->TransState << m_bob->Transcript();
  EXPECT_EQ(form->StateText(*record), QStringLiteral("对方已接收"));
}

}  // namespace
}  // namespace quarv::chattest
