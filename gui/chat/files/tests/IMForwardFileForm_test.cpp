// The forward file dialog: the file strip, OK with nobody chosen, three
// users in the picker's order each handed the file through his chat
// window, the picker's limit of six, the forward link of a missing file,
// Enter and Escape on the modal dialog, English texts, screenshots.

#include <QLabel>
#include <QTimer>

#include "ChatPanelHost.h"
#include "ChatTest.h"
#include "SelUsersTestSupport.h"
#include "quarv/ChatWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/IMForwardFileFrm.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SelUsersFram.h"

namespace quarv::chattest {
namespace {

class IMForwardFileFormTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_TRUE(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("minutes.txt"));
    QFile file(m_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The strip test formats the same 2048 bytes for its expected text, so both numbers must
    // change together.
    file.write(QByteArray(2048, 'm'));
    file.close();
    // Friends, so that the helpers open their chats.
    TFriendGroup* friends = appcoretest::NewFriendGroup(*m_app, 1, QStringLiteral("Friends"));
    // Seven users, one more than the picker takes, with the ids kBobId to kBobId + 6 and the
    // nicknames User0 to User6.
    for (int i = 0; i < 7; ++i) {
      m_users << NewUser(kBobId + i, QStringLiteral("User%1").arg(i));
      friends->RefUserList().Add(m_users.last());
    }
    // m_tree follows the newest picker. It is null until a form has been created, so Choose needs
    // a form first, and after a second form it refers to that one's tree.
    m_services->CreateSelUsersTree = [this](QWidget* parent, const TSelUsersTreeOptions& options) {
      m_tree = new test::TStandInTree(parent, options);
      return m_tree;
    };
    // Registration comes before the openers are changed below: the wrapper copies SendFiles as it
    // is at that moment, and calling an empty std::function would throw.
    TChatPanelHost::Register(*m_services, shown);
    // The helpers open a chat window per user (the test host) and hand it the files.
    TFormOpeners& openers = FormOpenersIn(*m_services);
    // A draw object that is not a user gives no window. For a user each call makes a new host,
    // held by the fixture.
    openers.CreatePrivateChatForm = [this](TDrawObject* object, bool) -> QWidget* {
      auto* user = dynamic_cast<TUser*>(object);
      return user != nullptr ? Keep(new TChatPanelHost(user)) : nullptr;
    };
    const auto send = openers.SendFiles;
    openers.SendFiles = [this, send](QWidget* form, const QStringList& files) {
      // The cast is unchecked and relies on every form here being a host from the opener above. An
      // entry is nickname and first file name, such as "User2 minutes.txt"; value(0) gives an
      // empty string for an empty list instead of failing.
      sent << static_cast<TChatPanelHost*>(form)->User()->BaseInfo().Nickname + QLatin1Char(' ') +
                  QFileInfo(files.value(0)).fileName();
      send(form, files);
    };
  }

  TIMForwardFileForm* NewForm() {
    // The file is set before the form is shown, and the pending events are handled so that a test
    // finds it laid out and visible.
    auto* form = Keep(CreateForm<TIMForwardFileForm>(nullptr));
    form->SetFileName(m_file);
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  // Chooses users as a user does: selected in the tree, Add.
  void Choose(TIMForwardFileForm* form, const QList<TUser*>& users) {
    m_tree->selected.clear();
    for (TUser* user : users) m_tree->selected << user;
    // The picker's actions are refreshed by hand before the trigger, because a disabled QAction
    // ignores trigger(). Calling Choose again replaces the tree's selection but does not take back
    // users already added.
    form->Picker()->alSelUsersUpdate();
    form->Picker()->acAddUser->trigger();
  }

  QTemporaryDir m_dir;
  QString m_file;
  QList<TUser*> m_users;
  test::TStandInTree* m_tree = nullptr;
  QStringList shown;
  QStringList sent;
};

TEST_F(IMForwardFileFormTest, TheStripShowsTheFileAndOpensIt) {
  TIMForwardFileForm* form = NewForm();
  const QString text = QStringLiteral("minutes.txt  (%1)").arg(TQuarvFilefn::FormatFileSize(2048));
  EXPECT_EQ(form->lblFileName->text(), text);
  EXPECT_EQ(form->imgFileIcon->toolTip(), text);
  EXPECT_FALSE(form->imgFileIcon->pixmap().isNull());
  QTest::mouseClick(form->lblFileName, Qt::LeftButton);
  // The click must arrive as a file URL, not as a plain path.
  EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(m_file).toString()});
}

TEST_F(IMForwardFileFormTest, OkWithNobodyChosenSaysSoAndStays) {
  TIMForwardFileForm* form = NewForm();
  form->btnOk->click();
  EXPECT_EQ(boxes, QStringList{form->ResSelUsersZero.Text()});
  EXPECT_TRUE(form->isVisible());
  // No result may be set here, since a modal result is what would end the dialog.
  EXPECT_EQ(form->ModalResult(), mrNone);
  EXPECT_EQ(sent, QStringList());
}

TEST_F(IMForwardFileFormTest, EachChosenUserGetsTheFileInHisChatWindow) {
  TIMForwardFileForm* form = NewForm();
  // The order 2, 0, 1 differs from the order of the friends, so `sent` can only match if the
  // picker's order is kept.
  Choose(form, {m_users[2], m_users[0], m_users[1]});
  ASSERT_EQ(form->Picker()->GetSelCount(), 3);
  const QStringList made =
      appcoretest::RequestTexts(Recorder(), [&] { form->btnOk->click(); }, {"FileTransInviteImFile"});
  EXPECT_EQ(sent, (QStringList{QStringLiteral("User2 minutes.txt"), QStringLiteral("User0 minutes.txt"),
                               QStringLiteral("User1 minutes.txt")}));
  EXPECT_EQ(made.size(), 3);
  EXPECT_EQ(form->ModalResult(), mrOk);
  // The windows are looked up as the program would find them. Exactly one row in each shows that
  // nobody was given the file twice, and its FileName is the full local path, not the short name.
  for (TUser* user : {m_users[0], m_users[1], m_users[2]}) {
    auto* host = dynamic_cast<TChatPanelHost*>(TPalvoFormfn::FindPrivateChatForm(user));
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->FilePanel(), nullptr);
    ASSERT_EQ(host->FilePanel()->ListBox()->RowCount(), 1);
    EXPECT_EQ(host->FilePanel()->ListBox()->Files().GetItem(0)->FileName, m_file);
  }
}

TEST_F(IMForwardFileFormTest, ThePickerRefusesASeventhUser) {
  TIMForwardFileForm* form = NewForm();
  // All seven are added in one go: six stay, and the whole attempt raises a single box.
  Choose(form, m_users);
  EXPECT_EQ(form->Picker()->GetSelCount(), TIMForwardFileForm::kMaxUsers);
  EXPECT_EQ(boxes, QStringList{WideFormat(form->Picker()->ResSelUsersTooMuchFmt.Text(), 6)});
}

TEST_F(IMForwardFileFormTest, TheForwardLinkOpensTheDialogOnlyForAnExistingFile) {
  RegisterChatWindows(*m_services);
  auto* owner = Keep(new QWidget());
  owner->show();
  const QString missing = m_dir.filePath(QStringLiteral("gone.txt"));
  // No timer is waiting yet to close a dialog, so if one did open for the missing file, this call
  // would not return by itself.
  TPalvoFormfn::ExecuteLink(lteFileForward, missing, owner, TChatOrigin::Local);
  EXPECT_EQ(boxes, QStringList{WideFormat(AppStr().FileMaybeDeletedFmt, missing)});

  // An existing file runs the dialog modally; Escape ends it.
  QString caption;
  // The timer is set before the link is executed, because that call returns only after the dialog
  // has closed. The zero timeout fires inside the dialog's own event loop. Capturing by reference
  // works since the locals outlive the call.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TIMForwardFileForm*>(QApplication::activeModalWidget());
    // The dialog may be visible without being reported as the active modal widget, so the visible
    // top-level widgets are searched as well.
    if (form == nullptr) {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TIMForwardFileForm*>(widget); found && found->isVisible())
          form = found;
    }
    // A failed ASSERT leaves only this lambda, not the test. The caption check after the call also
    // catches a timer that never found its form.
    ASSERT_NE(form, nullptr);
    caption = form->windowTitle();
    QTest::keyClick(form, Qt::Key_Escape);
  });
  TPalvoFormfn::ExecuteLink(lteFileForward, m_file, owner, TChatOrigin::Local);
  EXPECT_FALSE(caption.isEmpty());
  EXPECT_EQ(sent, QStringList());
}

TEST_F(IMForwardFileFormTest, EnterForwardsToTheChosenUsers) {
  auto* owner = Keep(new QWidget());
  owner->show();
  QTimer::singleShot(0, [&] {
    TIMForwardFileForm* form = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<TIMForwardFileForm*>(widget); found && found->isVisible()) form = found;
    ASSERT_NE(form, nullptr);
    // Execute creates the form itself, and with it a new tree, so Choose works on the right one
    // although the test never made a form.
    Choose(form, {m_users[3]});
    // The key goes to the OK button, which is given the focus first; without a chosen user it
    // would only bring up the box.
    form->btnOk->setFocus();
    QTest::keyClick(form->btnOk, Qt::Key_Return);
  });
  TIMForwardFileForm::Execute(owner, m_file);
  EXPECT_EQ(sent, QStringList{QStringLiteral("User3 minutes.txt")});
}

TEST_F(IMForwardFileFormTest, EnglishHasEveryTextOfTheDialog) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    // Created after the reset, so that the form takes its texts from the English tables.
    TIMForwardFileForm* form = NewForm();
    EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
    EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Forward file"));
  }
  ResetStringTables();
}

TEST_F(IMForwardFileFormTest, Screenshots) {
  SaveScreenshots(QStringLiteral("forward-file"), [this] {
    // Unlike NewForm this neither keeps nor shows the form; it is returned to SaveScreenshots as
    // created.
    auto* form = CreateForm<TIMForwardFileForm>(nullptr);
    form->SetFileName(m_file);
    return form;
  });
}

}  // namespace
}  // namespace quarv::chattest
