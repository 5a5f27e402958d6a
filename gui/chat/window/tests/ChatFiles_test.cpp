// The chat window's file sending: the limit of ten, phone clients, the
// same file twice, the file check as a table, pasted files to a user and to
// a department, dropped files, the file dialog, the form helpers' files,
// an offer opening the panel; and the panel's events as notices in the
// view and the history with the offline receipt only for a downloaded
// offline file.

#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "ChatTest.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/ChatWindows.h"
#include "quarv/FileTransListBox.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMFile.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IconButton.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSystem.h"
#include "quarv/UserDB.h"

namespace quarv::chattest {
namespace {

constexpr int64_t kSalesId = 9201;

// Every test runs against one peer, Bob, online with client type 1. Dialogs are answered by the
// RunDialog hook from the fields answer and chosen, sending to a group is noted in groupFiles, and
// what peers do is played by putting messages on the bus.
class ChatFilesTest : public ChatTest {
 protected:
  // SetUp writes into CurrentMyConfig(), so the base fixture has to provide a configuration.
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_TRUE(m_sources.isValid() && m_save.isValid());
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->IMUserInfo().SetStatus(usOnline);
    m_bob->SetUEType(1);
    // Downloads go to a temporary folder that disappears with the fixture. path() has no closing
    // slash, so one is added.
    CurrentMyConfig()->FileTransInfo().DefSavePath = m_save.path() + QLatin1Char('/');
    CurrentMyConfig()->SysSoundInfo().DisableAllSounds = true;
    RegisterChatWindows(*m_services);
    // Instead of opening a form, this writes one line per call, such as "Sales: 2 to Bob", giving
    // the name, the number of files and the receivers.
    FormOpenersIn(*m_services).ShowSendGroupFile = [this](TGroupType, const QString& name, int64_t,
                                                          const QStringList& files,
                                                          const QList<TUser*>& users) {
      QStringList names;
      for (TUser* user : users) names << user->GetDisplayName();
      groupFiles << QStringLiteral("%1: %2 to %3").arg(name).arg(files.size()).arg(names.join(u','));
    };
    // Dialogs are answered here without waiting for a user. A message box leaves its text in boxes
    // and has the button named by answer pressed, so the button carries the decision, and the
    // return value is the same for Yes and No. A file dialog is rejected while chosen is empty, as
    // is a dialog of another kind.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* pressed = box->button(answer)) pressed->click();
        return static_cast<int>(QDialog::Accepted);
      }
      if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        if (chosen.isEmpty()) return static_cast<int>(QDialog::Rejected);
        files->selectFile(chosen);
        return static_cast<int>(QDialog::Accepted);
      }
      return static_cast<int>(QDialog::Rejected);
    };
  }

  void TearDown() override {
    // The forms are gathered first and deleted afterwards, because deleting changes the list of
    // top-level widgets. QPointer turns null if a form goes together with another one, and
    // deleting null does nothing.
    QList<QPointer<TIMPrivateChatForm>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget)) forms << form;
    // The windows have to go before the base fixture takes down the application objects they use.
    for (const QPointer<TIMPrivateChatForm>& form : forms) delete form.data();
    ChatTest::TearDown();
  }

  TIMPrivateChatForm* Form(TDrawObject* object = nullptr) {
    auto* form = CreateForm<TIMPrivateChatForm>(object != nullptr ? object : m_bob);
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  QString SourceFile(const QString& name, int bytes = 1000) {
    // With bytes at 0 the file exists but is empty. The QFile closes when the method returns, so
    // the content is on disk before the caller uses the path.
    const QString path = m_sources.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    return path;
  }

  // The invitations sent: "<name> <line type>".
  QStringList Invites(const std::function<void()>& action) {
    // Only online invitations and offline sends are counted; other requests made by the action do
    // not disturb the result.
    QStringList invites;
    for (const QString& request :
         appcoretest::RequestTexts(Recorder(), action, {"FileTransInviteImFile", "FileTransSendOfflineFile"}))
      invites << request;
    return invites;
  }

  static QString PromptText(TIMPrivateChatForm* form) {
    // isVisibleTo asks whether the label would show inside the form. A hidden prompt reads as
    // empty, even if the label still holds an old text.
    return form->lblPrompt->isVisibleTo(form) ? form->lblPrompt->text() : QString();
  }

  static int Rows(TIMPrivateChatForm* form) {
    // A missing panel and an empty list both give 0. Tests that need to tell them apart look at
    // FileTransFrame() itself.
    return form->FileTransFrame() != nullptr ? form->FileTransFrame()->ListBox()->RowCount() : 0;
  }

  void Offer(const QString& id, const QString& name, int lineType) {
    // The offer comes from Bob, the peer of the default form. Only an offline file has a download
    // address, because an online one is fetched from the sender.
    TFileTransIMFileInviteMsg msg;
    msg.FromUserID = kBobId;
    msg.FileID = id;
    msg.FileName = name;
    msg.FileBytes = 2048;
    msg.LineType = lineType;
    if (lineType == TIMFile::kOfflineLineType) msg.DownloadURL = QStringLiteral("http://127.0.0.1/f/") + id;
    m_app->Bus().Send(msg);
  }

  template <class T>
  void Send(const QString& fileId) {
    // This fits messages for which the file ID is enough. Failure and progress need more fields
    // and are built in the tests.
    T msg;
    msg.FileID = fileId;
    m_app->Bus().Send(msg);
  }

  // The automatic replies sent (the receipts).
  QStringList Receipts(const std::function<void()>& action) {
    QStringList receipts;
    for (const QString& request : Requests(action)) {
      // Only automatic replies count as receipts. From each one the result tag is cut out, from
      // its opening bracket up to and including the next closing one, so the expected texts can be
      // exact.
      if (!request.contains(QLatin1String("IsAutoReply=\"True\""))) continue;
      const int at = request.indexOf(QLatin1String("<TFileRecvResultChatItem"));
      receipts << request.mid(at, request.indexOf(u'>', at) - at + 1);
    }
    return receipts;
  }

  int HistoryCount() {
    TUserDB* db = WindowCtx().MyUserDB();
    // The count must not miss rows that are still waiting to be written, so the database is
    // flushed first.
    db->Flush();
    return db->HistoriesTable().GetCount(gtNone, kBobId, 0);
  }

  TUser* m_bob = nullptr;
  QTemporaryDir m_sources;
  QTemporaryDir m_save;
  QString chosen;
  QStringList groupFiles;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// ---- sending ----

TEST_F(ChatFilesTest, ElevenFilesHandTenAndPromptTheLimit) {
  TIMPrivateChatForm* form = Form();
  QStringList files;
  // The files are f0.txt to f10.txt, one more than the limit. The first checks show that the ten
  // are still sent and not refused together with the eleventh.
  for (int i = 0; i < 11; ++i) files << SourceFile(QStringLiteral("f%1.txt").arg(i));
  const QStringList made = Invites([&] { form->SendFiles(files, 1); });
  EXPECT_EQ(made.size(), 10);
  EXPECT_EQ(Rows(form), 10);
  EXPECT_EQ(PromptText(form), WideFormat(AppStr().FileTransMaxCountFmt, 10));
  // All ten transfers share one panel and one tab.
  EXPECT_EQ(form->Tabs().size(), 1);
  EXPECT_EQ(form->Tabs().constFirst()->text(), form->ResFileTransTab.Text());
}

TEST_F(ChatFilesTest, OnlineAndOfflineSendingAndTheSameFileTwice) {
  struct Case {
    const char* name;
    int ueType;
    int lineType;
    int sentLineType;
    bool onlineInfo;
  };
  // Each case gives the client type, the line type asked for, the line type expected in the row,
  // and whether the note about online sending appears. Client types 2 and 3 turn a request for
  // line type 1 into 2, and the note then stays away.
  for (const Case& c :
       {Case{"pc online", 1, 1, 1, true}, Case{"phone online becomes offline", 2, 1, 2, false},
        Case{"other phone", 3, 1, 2, false}, Case{"pc offline", 1, 2, 2, false}}) {
    SCOPED_TRACE(c.name);
    m_bob->SetUEType(c.ueType);
    TIMPrivateChatForm* form = Form();
    const QString file = SourceFile(QStringLiteral("one.txt"));
    // An empty prompt at the start makes sure that a text found later was set by this round's
    // sending.
    form->ShowPrompt(QString());
    Invites([&] { form->SendFiles({file}, c.lineType); });
    ASSERT_EQ(Rows(form), 1);
    TIMFile* row = form->FileTransFrame()->ListBox()->Files().GetItem(0);
    EXPECT_EQ(row->LineType, c.sentLineType);
    EXPECT_EQ(PromptText(form), c.onlineInfo ? form->ResOnlineSendFileInfo.Text() : QString());
    // The same file while it is sent.
    form->SendFiles({file}, c.lineType);
    EXPECT_EQ(Rows(form), 1);
    EXPECT_EQ(PromptText(form), WideFormat(ImStr().UnableSendSameFile, file));
    // The form is dropped after every case so that the next one begins with an empty list;
    // otherwise one.txt would count as already being sent. Deferred deletions are delivered by
    // hand because the test does not return to an event loop.
    delete form;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ChatFilesTest, FileCheckRefusesFoldersEmptyAndMissingFiles) {
  const QString empty = SourceFile(QStringLiteral("empty.txt"), 0);
  const QString full = SourceFile(QStringLiteral("full.txt"));
  struct Case {
    QString path;
    bool ok;
    QString prompt;
  };
  // A folder is named by its full path and an empty file by its bare name. A missing file is
  // refused without any text.
  for (const Case& c :
       {Case{m_sources.path(), false, WideFormat(AppStr().CannotSendFolderFmt, m_sources.path())},
        Case{empty, false, WideFormat(AppStr().CannotSendEmptyFileFmt, QStringLiteral("empty.txt"))},
        Case{m_sources.filePath(QStringLiteral("gone.txt")), false, QString()},
        Case{full, true, QString()}}) {
    // The old value shows that the check clears the prompt when it has nothing to tell, for a good
    // file as well as for a missing one.
    QString prompt = QStringLiteral("stale");
    EXPECT_EQ(TIMPrivateChatForm::CheckSendFile(c.path, prompt), c.ok) << c.path.toStdString();
    EXPECT_EQ(prompt, c.prompt);
  }
  // In the window a refused file shows its text and the rest still go.
  TIMPrivateChatForm* form = Form();
  EXPECT_EQ(Invites([&] {
              form->SendFiles({empty, m_sources.filePath(QStringLiteral("gone.txt"))}, 1);
            }),
            QStringList());
  // The missing file comes second and has no text of its own, so this also shows that it does not
  // wipe out the message about the empty one.
  EXPECT_EQ(PromptText(form), WideFormat(AppStr().CannotSendEmptyFileFmt, QStringLiteral("empty.txt")));
  // The panel is created only when there is something to send.
  EXPECT_EQ(form->FileTransFrame(), nullptr);
}

TEST_F(ChatFilesTest, PastedDroppedAndChosenFiles) {
  TIMPrivateChatForm* form = Form();
  const QString file = SourceFile(QStringLiteral("pasted.txt"));
  // Pasted to a user: asked first; No sends nothing.
  answer = QMessageBox::No;
  // The file that does not exist neither stops the question nor gets a message of its own.
  form->PasteFiles({file, m_sources.filePath(QStringLiteral("gone.txt"))});
  EXPECT_EQ(boxes,
            QStringList{WideFormat(ImStr().ConfirmSendClipboardFilesToUserFmt, QStringLiteral("Bob"))});
  EXPECT_EQ(Rows(form), 0);
  answer = QMessageBox::Yes;
  form->PasteFiles({file});
  EXPECT_EQ(Rows(form), 1);
  // Nothing that exists: no question.
  boxes.clear();
  form->PasteFiles({m_sources.filePath(QStringLiteral("gone.txt"))});
  EXPECT_EQ(boxes, QStringList());

  // Dropped on the editor: online at once.
  const QString dropped = SourceFile(QStringLiteral("dropped.txt"));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dropped)});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The events go to the viewport, where a scrolling editor receives drag and drop. The enter
  // event is sent first, as in a real drag.
  QCoreApplication::sendEvent(form->SendEditor()->viewport(), &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->SendEditor()->viewport(), &drop);
  EXPECT_EQ(Rows(form), 2);
  // The dropped file must become a transfer only; no address or text may be left in the editor.
  EXPECT_TRUE(form->SendEditor()->IsEmpty());

  // The file dialog of the send button, then of the form helpers (offline).
  chosen = SourceFile(QStringLiteral("chosen.txt"));
  form->ChooseFilesToSend(1);
  EXPECT_EQ(Rows(form), 3);
  // The helper is given only the user and reaches the window that is already open, so its file
  // becomes the fourth row, at index 3. It goes out as an offline file although Bob is online.
  TPalvoFormfn::SendFilesToUser(m_bob, {SourceFile(QStringLiteral("helper.txt"))});
  ASSERT_EQ(Rows(form), 4);
  EXPECT_EQ(form->FileTransFrame()->ListBox()->Files().GetItem(3)->LineType, TIMFile::kOfflineLineType);
}

TEST_F(ChatFilesTest, PastedToADepartmentGoToItsMembersWithoutMe) {
  auto object = std::make_unique<TPubGroup>();
  object->ID = kSalesId;
  std::unique_ptr<TQuarvBase> base = std::move(object);
  // The list takes over the object, so the test fetches the pointer back from the position Insert
  // returned.
  auto* group = static_cast<TPubGroup*>(m_app->AllPubGroups().GetItem(m_app->AllPubGroups().Insert(base)));
  group->Name = QStringLiteral("Sales");
  group->RefUserList().Add(m_bob);
  group->RefUserList().Add(m_app->Me());
  m_app->MyPubGroups().Add(group);
  TIMPrivateChatForm* form = Form(group);
  form->PasteFiles({SourceFile(QStringLiteral("a.txt")), SourceFile(QStringLiteral("b.txt"))});
  EXPECT_EQ(boxes,
            QStringList{WideFormat(ImStr().ConfirmSendClipboardFilesToPubGroupFmt, QStringLiteral("Sales"))});
  // Files for a department are handed to the opener in a single call with both files, not sent one
  // by one from the chat window.
  EXPECT_EQ(groupFiles, QStringList{QStringLiteral("Sales: 2 to Bob")});
}

// ---- the panel's events ----

TEST_F(ChatFilesTest, PanelEventsBecomeNoticesHistoryAndReceipts) {
  TIMPrivateChatForm* form = Form();
  // The view may hold rows already, so the test compares the growth and not the total.
  const int rowsBefore = form->RecvView()->RichView()->RowTexts().size();
  // An offer opens the panel under its tab.
  Offer(QStringLiteral("off1"), QStringLiteral("offline.txt"), TIMFile::kOfflineLineType);
  ASSERT_NE(form->FileTransFrame(), nullptr);
  EXPECT_EQ(Rows(form), 1);
  Offer(QStringLiteral("on1"), QStringLiteral("online.txt"), 1);
  // Each of the five offers meets a different end: off1 and on1 are downloaded, off2 is refused,
  // on2 fails and on3 is canceled.
  Offer(QStringLiteral("off2"), QStringLiteral("refused.txt"), TIMFile::kOfflineLineType);
  Offer(QStringLiteral("on2"), QStringLiteral("failing.txt"), 1);
  Offer(QStringLiteral("on3"), QStringLiteral("canceled.txt"), 1);
  EXPECT_EQ(Rows(form), 5);

  // The offline file I downloaded is answered; the online one is not.
  QStringList receipts = Receipts([&] {
    Send<TFileTransBeginMsg>(QStringLiteral("off1"));
    Send<TFileTransEndMsg>(QStringLiteral("off1"));
    Send<TFileTransBeginMsg>(QStringLiteral("on1"));
    Send<TFileTransEndMsg>(QStringLiteral("on1"));
  });
  // Result 0 stands for the finished download. The online file completes in the same action and
  // yields no second entry.
  EXPECT_EQ(receipts, QStringList{QStringLiteral(
                          "<TFileRecvResultChatItem NewLine=\"False\" FileID=\"off1\" RecvResult=\"0\"/>")});
  // Both completions are stored, though only the offline one was answered.
  EXPECT_EQ(HistoryCount(), 2);
  // Refusing an offline file answers with result 1 and stores the notice.
  receipts = Receipts([&] { form->FileTransFrame()->RefuseFile(QStringLiteral("off2")); });
  EXPECT_EQ(receipts, QStringList{QStringLiteral(
                          "<TFileRecvResultChatItem NewLine=\"False\" FileID=\"off2\" RecvResult=\"1\"/>")});
  EXPECT_EQ(HistoryCount(), 3);
  // A failure and a cancel show in the view only.
  TFileTransFailureMsg failure;
  failure.FileID = QStringLiteral("on2");
  // The code itself is looked for in the rows below, so the number only has to be easy to
  // recognise.
  failure.ErrorCode = 409;
  m_app->Bus().Send(failure);
  Send<TFileTransCanceledMsg>(QStringLiteral("on3"));
  EXPECT_EQ(HistoryCount(), 3);
  const QStringList rows = form->RecvView()->RichView()->RowTexts();
  // Two completions, one refusal, one failure and one cancel make five new rows, while only the
  // first three reached the history.
  EXPECT_EQ(rows.size() - rowsBefore, 5) << rows.join(u'\n').toStdString();
  EXPECT_TRUE(rows.join(u'\n').contains(QStringLiteral("409"))) << rows.join(u'\n').toStdString();
  // The last row gone: the panel and its tab go too.
  QCoreApplication::processEvents();
  // The panel goes by a deferred deletion, which processEvents alone does not deliver here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(form->FileTransFrame(), nullptr);
  EXPECT_TRUE(form->Tabs().isEmpty());
}

// The file tab with a waiting offer and one in progress, and the view with
// a completion, a failure and a cancel notice.
TEST_F(ChatFilesTest, Screenshots) {
  SaveScreenshots(QStringLiteral("chat-files-notices"), [this]() -> QWidget* {
    TIMPrivateChatForm* form = Form();
    Offer(QStringLiteral("done"), QStringLiteral("minutes.docx"), TIMFile::kOfflineLineType);
    Offer(QStringLiteral("fail"), QStringLiteral("budget.xlsx"), 1);
    Offer(QStringLiteral("stop"), QStringLiteral("draft.txt"), 1);
    Offer(QStringLiteral("wait"), QStringLiteral("report.pdf"), TIMFile::kOfflineLineType);
    // This offer is begun further down but never ended, and the one before it is never touched.
    // These two remain in the list, and the other three leave it.
    Offer(QStringLiteral("run"), QStringLiteral("photo.png"), 1);
    Send<TFileTransBeginMsg>(QStringLiteral("done"));
    Send<TFileTransEndMsg>(QStringLiteral("done"));
    TFileTransFailureMsg failure;
    failure.FileID = QStringLiteral("fail");
    failure.ErrorCode = 409;
    m_app->Bus().Send(failure);
    Send<TFileTransCanceledMsg>(QStringLiteral("stop"));
    Send<TFileTransBeginMsg>(QStringLiteral("run"));
    TFileTransProgressMsg progress;
    progress.FileID = QStringLiteral("run");
    // The offers are 2048 bytes long, so 900 puts the progress a little below the middle, at about
    // 44 percent.
    progress.BytesTransed = 900;
    m_app->Bus().Send(progress);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The picture is worth taking only if the three finished rows are gone and the waiting and the
    // running one are left.
    EXPECT_EQ(Rows(form), 2);
    return form;
  });
}

}  // namespace
}  // namespace quarv::chattest
