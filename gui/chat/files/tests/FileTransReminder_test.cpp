// The file offer's toast: shown by the reminder manager through the chat
// area's reminder windows, its three links acting on the file panel of the
// user's chat window, and the ends that close it.

#include <QFileDialog>
#include <QLabel>

#include "ChatPanelHost.h"
#include "ChatTest.h"
#include "quarv/ChatReminderWindows.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FileTransReminderFrm.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/ReminderMsgs.h"

namespace quarv::chattest {
namespace {

class FileTransReminderTest : public ChatTest {
 protected:
  // SetUp writes the save folder through CurrentMyConfig(), so this fixture needs the
  // configuration to be there.
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->IMUserInfo().SetStatus(usOnline);
    ASSERT_TRUE(m_folder.isValid());
    // The folder ends in a slash because the file name is appended to it: the accept test expects
    // exactly one slash, as in "<folder>/accept.txt".
    CurrentMyConfig()->FileTransInfo().DefSavePath = m_folder.path() + QLatin1Char('/');
    TChatPanelHost::Register(*m_services, shown);
    // The lambda reads `chosen` when a dialog runs, so a test may set it long after SetUp. While
    // it is empty the file dialog counts as dismissed. Otherwise the path is selected in the
    // dialog first, so that a caller asking for its selected files gets that path. Other dialogs
    // are rejected.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        if (chosen.isEmpty()) return static_cast<int>(QDialog::Rejected);
        files->selectFile(chosen);
        return static_cast<int>(QDialog::Accepted);
      }
      return static_cast<int>(QDialog::Rejected);
    };
  }

  void TearDown() override {
    // The toasts go first, then the manager's state, while the users and services of the base
    // fixture still exist.
    CloseToasts();
    MsgReminderMgr().Clear();
    ChatTest::TearDown();
  }

  static void CloseToasts() {
    // topLevelWidgets() returns a list of its own, so deleting a toast does not disturb the loop.
    // Raw toast pointers held by a test dangle after this call; a QPointer turns null.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TFileTransReminderForm*>(widget)) delete widget;
    }
  }

  // Bob's chat window with his offer in its file panel, and the toast.
  TFileTransReminderForm* OfferWithHost(const QString& id, const QString& name) {
    // The host has to exist before the message is sent, because its panel takes the offer from the
    // bus. The toast is made last and returned; the result is null if ShowReminder declines.
    m_host = Keep(new TChatPanelHost(m_bob));
    TFileTransIMFileInviteMsg msg;
    msg.FromUserID = kBobId;
    msg.FileID = id;
    msg.FileName = name;
    msg.FileBytes = 100;
    msg.LineType = 1;
    m_app->Bus().Send(msg);
    return TFileTransReminderForm::ShowReminder(m_bob, name, id);
  }

  // Returns the texts of the accept and refuse requests made while the action runs, so other
  // traffic does not upset an exact comparison.
  QStringList FileRequests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action, {"FileTransAcceptImFile", "FileTransRefuseImFile"});
  }

  // Accepts both ways of closing, hidden or deleted. A deleteLater() is not carried out by
  // processEvents() here, so the deferred deletes are sent explicitly; without that a toast
  // waiting for deletion would still be in memory.
  static bool Closes(QPointer<TFileTransReminderForm> toast) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return toast.isNull() || !toast->isVisible();
  }

  TUser* m_bob = nullptr;
  TChatPanelHost* m_host = nullptr;
  QTemporaryDir m_folder;
  QStringList shown;
  QString chosen;
};

TEST_F(FileTransReminderTest, TheReminderManagerShowsOneToastPerFile) {
  m_services->Provide<IReminderChatWindows>(std::make_shared<TChatReminderWindows>());
  // The subscription must precede the injected invitation, or the manager would not hear of it.
  MsgReminderMgr().EnsureSubscribed();
  // The fields are read by position, starting with sender, file id and file name, so their order
  // matters.
  ParamXml invite;
  invite.AddLongLong(kBobId)
      .AddString("f-1")
      .AddString("../../x.txt")
      .AddLongLong(1200)
      .AddString("")
      .AddInt(1);
  InjectAndWait<TFileTransIMFileInviteMsg>(hubrix::msg::kOnFileTransImFileInvite, invite.ToString());
  TFileTransReminderForm* toast = TFileTransReminderForm::FindReminder(QStringLiteral("f-1"));
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->windowTitle(), QStringLiteral("Bob"));
  // The name sent was "../../x.txt"; only its last part may reach the label.
  EXPECT_EQ(toast->lblFileName->text(), QStringLiteral("x.txt"));
  // A file id that already has a toast gets no second one, and null is returned. The next check
  // uses the unused id f-2, so there the refusal comes from the user being oneself, not from a
  // duplicate.
  EXPECT_EQ(TFileTransReminderForm::ShowReminder(m_bob, QStringLiteral("x.txt"), QStringLiteral("f-1")),
            nullptr);
  EXPECT_EQ(TFileTransReminderForm::ShowReminder(m_app->Me(), QStringLiteral("x.txt"), QStringLiteral("f-2")),
            nullptr);

  // Bob cancels: the manager closes the toast of that file.
  const QPointer<TFileTransReminderForm> alive(toast);
  ParamXml canceled;
  canceled.AddString("f-1");
  InjectAndWait<TFileTransCanceledMsg>(hubrix::msg::kOnFileTransCanceled, canceled.ToString());
  EXPECT_TRUE(Closes(alive));
}

TEST_F(FileTransReminderTest, AcceptSaveAsAndRefuseActOnTheChatWindowsPanel) {
  TFileTransReminderForm* toast = OfferWithHost(QStringLiteral("a1"), QStringLiteral("accept.txt"));
  ASSERT_NE(toast, nullptr);
  QPointer<TFileTransReminderForm> alive(toast);
  EXPECT_EQ(FileRequests([&] { toast->lblAcceptClick(); }),
            QStringList{QStringLiteral("FileTransAcceptImFile(a1|%1/accept.txt)").arg(m_folder.path())});
  // Accepting also brings up the sender's chat window. The list is not cleared between the three
  // links, so it is compared here, before the later clicks.
  EXPECT_EQ(shown, QStringList{QStringLiteral("show Bob")});
  EXPECT_TRUE(Closes(alive));

  // Toast and offer may come in either order: here the toast is first, for a3 below the message
  // is. What counts is that the panel knows the offer before the link is clicked.
  toast = TFileTransReminderForm::ShowReminder(m_bob, QStringLiteral("saved.txt"), QStringLiteral("a2"));
  TFileTransIMFileInviteMsg second;
  second.FromUserID = kBobId;
  second.FileID = QStringLiteral("a2");
  second.FileName = QStringLiteral("saved.txt");
  second.LineType = 1;
  m_app->Bus().Send(second);
  // The chosen name differs from the offered "saved.txt", so the request shows that the dialog's
  // answer is used and not the default path.
  chosen = m_folder.filePath(QStringLiteral("chosen.txt"));
  alive = toast;
  EXPECT_EQ(FileRequests([&] { toast->lblSaveAsClick(); }),
            QStringList{QStringLiteral("FileTransAcceptImFile(a2|%1)").arg(chosen)});
  EXPECT_TRUE(Closes(alive));

  second.FileID = QStringLiteral("a3");
  m_app->Bus().Send(second);
  toast = TFileTransReminderForm::ShowReminder(m_bob, QStringLiteral("saved.txt"), QStringLiteral("a3"));
  alive = toast;
  // Tab reaches the links; Space follows the focused one.
  toast->lblRefuse->setFocus();
  EXPECT_EQ(FileRequests([&] { QTest::keyClick(toast->lblRefuse, Qt::Key_Space); }),
            QStringList{QStringLiteral("FileTransRefuseImFile(a3)")});
  EXPECT_TRUE(Closes(alive));
  EXPECT_TRUE(toast == nullptr || alive.isNull() || !alive->isVisible());
}

TEST_F(FileTransReminderTest, ItClosesWhenItsOfferEnds) {
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  // Each `end` captures only `this`, so m_host is looked up when the case runs and is the host
  // made in that round.
  const Case cases[] = {
      {"cancel of its file",
       [this] {
         TFileTransCanceledMsg msg;
         msg.FileID = QStringLiteral("c1");
         m_app->Bus().Send(msg);
       }},
      {"the user removed",
       [this] {
         TImUserDestroyedMsg msg;
         msg.UserID = kBobId;
         m_app->Bus().Send(msg);
       }},
      {"server disconnect",
       [this] {
         TImServerDisconnectedMsg msg;
         m_app->Bus().Send(msg);
       }},
      {"a cancel in the chat window's panel",
       [this] {
         // The round's host is new and has received one offer, so item 0 is c1. This case ends the
         // offer by the panel's own link instead of a message sent by the test.
         m_host->FilePanel()->ListBox()->ClickLink(m_host->FilePanel()->ListBox()->Files().GetItem(0),
                                                   TFileTransBtnType::ftbtCancel);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPointer<TFileTransReminderForm> toast =
        OfferWithHost(QStringLiteral("c1"), QStringLiteral("c.txt"));
    ASSERT_FALSE(toast.isNull());
    // Another file's cancel leaves it open.
    TFileTransCanceledMsg other;
    other.FileID = QStringLiteral("c2");
    m_app->Bus().Send(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toast->isVisible());
    c.end();
    EXPECT_TRUE(Closes(toast));
    // Every round uses the id c1 again. A toast left over would make the next ShowReminder return
    // null, and an old window would still hold the earlier offer.
    CloseToasts();
    m_windows.clear();
  }
}

TEST_F(FileTransReminderTest, EnglishHasEveryTextOfTheToast) {
  {
    // The string tables are reset inside the scope so that the toast is built with English texts,
    // and once more after it has ended, so that later tests do not inherit them.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    TFileTransReminderForm* toast =
        TFileTransReminderForm::ShowReminder(m_bob, QStringLiteral("t.txt"), QStringLiteral("t1"));
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(palvotest::MissingLanguageKeys(toast), QStringList());
    EXPECT_EQ(palvotest::HanTexts(toast), QStringList());
    EXPECT_EQ(toast->lblAccept->text(), QStringLiteral("Accept"));
  }
  ResetStringTables();
}

TEST_F(FileTransReminderTest, Screenshots) {
  SaveScreenshots(QStringLiteral("file-toast"), [this] {
    // An earlier toast with the id "shot" would make ShowReminder return null, and hide() would
    // then be called on it. The new toast is already visible when it comes back, so it is hidden
    // before being handed over.
    CloseToasts();
    TFileTransReminderForm* toast = TFileTransReminderForm::ShowReminder(
        m_bob, QStringLiteral("Project plan.pdf"), QStringLiteral("shot"));
    toast->hide();
    return toast;
  });
}

}  // namespace
}  // namespace quarv::chattest
