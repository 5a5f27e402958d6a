// The file cabinet window: tabs and base information, one frame per
// cabinet, hiding while transfers run, the withdrawn right, the company
// link of the upload notice, keyboard, languages, skins and screenshots.

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "FileCabTest.h"
#include "quarv/AllDataList.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabMainFrm.h"
#include "quarv/FileCabSelectFolderFrm.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PubGroup.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/UIQMsgs.h"

namespace quarv::filecabtest {
namespace {

constexpr int64_t kWinMB = 1024 * 1024;
constexpr int64_t kCompany = 500;
// The two cabinet ids differ, so GetFileCabID tells a test which frame is shown.
constexpr int64_t kMyCab = 71;
constexpr int64_t kCompanyCab = 72;

// Plays the server for the window: Report and SendContent deliver the answers by hand, so each
// test decides when a cabinet becomes known and can look at the window before and after.
class FileCabWindow : public FileCabTest {
 protected:
  void SetUp() override {
    FileCabTest::SetUp();
    // Given before any test opens the window; the withdrawn-right test takes it away again while
    // the window is open.
    m_app->Me()->PermissionInfo().CanFileCab = true;
  }

  // Deletes what a test left open while the base fixture is still up. The loops ask FindForm again
  // after each delete, so they end when no such form is left; input boxes go before the cabinet
  // windows they may be open over.
  void TearDown() override {
    while (auto* form = TQuarvVclfn::FindForm<TInputQueryForm>()) delete form;
    while (auto* form = TQuarvVclfn::FindForm<TFileCabMainForm>()) delete form;
    // topLevelWidgets returns a list by value, so deleting a reminder does not change the list
    // being walked.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<TSimpleTextReminderForm*>(widget) != nullptr) delete widget;
    FileCabTest::TearDown();
  }

  // This overload hides the base one of the same name, so the call needs the class name in front
  // to reach it.
  void JoinCompany() { FileCabTest::JoinCompany(kCompany); }

  // Runs the action and keeps only the recorded texts that contain "FileBox". Requests of other
  // modules therefore do not upset the tests that compare the whole list.
  static QStringList Requests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action, {"FileBoxGetBaseInfo", "FileBoxSubscribeBegin"})
        .filter(QStringLiteral("FileBox"));
  }

  // The file-box module's report of a cabinet's base information.
  static void Report(int kind, int64_t owner, int64_t cabId, int64_t used = 30 * kWinMB) {
    TFileCabBaseInfoReportMsg msg;
    msg.FileCabType = kind;
    msg.DestObjectID = owner;
    // Sizes are in bytes: with the default the text says capacity 104857600 and usedspace
    // 31457280, 30 MB of 100 MB.
    msg.FileCabXml = QStringLiteral("<filebox id=\"%1\" capacity=\"%2\" usedspace=\"%3\"/>")
                         .arg(cabId)
                         .arg(100 * kWinMB)
                         .arg(used);
    // Tests look at the window right after this call, so they rely on the listeners having run
    // when Send returns.
    WindowCtx().Bus().Send(msg);
  }

  // Opens my own cabinet with one folder and one 2 MB file in its root, folder 0. The order
  // matters: the window has no frame until the report arrives, and the content is meant for that
  // frame.
  TFileCabMainForm* OpenOwn() {
    TFileCabMainForm* form = TFileCabMainForm::ShowFileCab(nullptr, nullptr, 1);
    Report(1, kMyId, kMyCab);
    SendContent(kMyCab, 0, {{1, QStringLiteral("Reports")}},
                {{QStringLiteral("f1"), QStringLiteral("plan.txt"), 2 * kWinMB}});
    return form;
  }
};

// Follows one window through its states: asked but not answered, answered, visited again, and
// figures changed by a later report.
TEST_F(FileCabWindow, TheFirstVisitAsksForTheBaseInformationOnceAndTheReportShowsTheFrame) {
  TFileCabMainForm* form = nullptr;
  EXPECT_EQ(Requests([&] { form = TFileCabMainForm::ShowFileCab(nullptr, nullptr, 1); }),
            QStringList{QStringLiteral("FileBoxGetBaseInfo(1|%1)").arg(kMyId)});
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  // Between the request and the report there is a window with its tab checked, but no frame, no
  // tool bar and no enabled upload.
  EXPECT_FALSE(form->pnlButtons->isVisible());
  EXPECT_EQ(form->CurrentFrame, nullptr);
  EXPECT_TRUE(form->btnMyFileCab->isChecked());
  EXPECT_EQ(form->focusWidget(), form->btnMyFileCab);
  EXPECT_FALSE(form->btnCompanyFileCab->isVisible()) << "no top-level public group";
  EXPECT_FALSE(form->btnPubGroupFileCab->isVisible());
  EXPECT_FALSE(form->acUploadFile->isEnabled());
  // Another cabinet's report does not show a frame.
  Report(1, kBobId, 99);
  EXPECT_EQ(form->CurrentFrame, nullptr);
  // Subscribing needs the cabinet's id, which only the report brings: the first request names the
  // owner, this one the cabinet, 71.
  const QStringList shown = Requests([&] { Report(1, kMyId, kMyCab); });
  EXPECT_EQ(shown, QStringList{QStringLiteral("FileBoxSubscribeBegin(%1)").arg(kMyCab)});
  ASSERT_NE(form->CurrentFrame, nullptr);
  EXPECT_TRUE(form->pnlButtons->isVisible());
  EXPECT_TRUE(form->CurrentFrame->isVisible());
  EXPECT_EQ(form->CurrentFrame->RootFolder->Name, QStringLiteral("我的文件柜"));
  EXPECT_FALSE(form->CurrentFrame->CapacityText().isEmpty());
  // The action states are worked out in UpdateActions; calling it here avoids waiting for the
  // window to do so itself.
  form->UpdateActions();
  EXPECT_TRUE(form->acUploadFile->isEnabled());
  // A second click sends nothing and shows the same frame.
  TFileCabFileListFrame* frame = form->CurrentFrame;
  // The base information is already there and the frame exists, so the click has nothing to ask
  // for.
  EXPECT_EQ(Requests([&] { form->btnMyFileCab->click(); }), QStringList());
  EXPECT_EQ(form->CurrentFrame, frame);
  EXPECT_EQ(form->Frames().size(), 1u);
  // A later report changes the figures the frame shows.
  Report(1, kMyId, kMyCab, 90 * kWinMB);
  // The report is found under kind and owner and replaces the figure in the stored record: 30 MB
  // becomes 90 MB.
  EXPECT_EQ(form->FileCabs.Find(1, kMyId)->UsedSpace, 90 * kWinMB);
  // A kind from outside that names no tab opens nothing.
  delete form;
  // The earlier window was deleted first, so finding none afterwards shows that kind 7 created
  // none.
  EXPECT_EQ(TFileCabMainForm::ShowFileCab(nullptr, nullptr, 7), nullptr);
  EXPECT_EQ(TQuarvVclfn::FindForm<TFileCabMainForm>(), nullptr);
}

TEST_F(FileCabWindow, EachCabinetKeepsItsFrameAndTheToolBarActsOnTheOneShown) {
  JoinCompany();
  TFileCabMainForm* form = OpenOwn();
  TFileCabFileListFrame* own = form->CurrentFrame;
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(form->btnCompanyFileCab->isVisible());
  // The same request as for my own cabinet, with kind 3 and the company's id as the owner.
  EXPECT_EQ(Requests([&] { form->btnCompanyFileCab->click(); }),
            QStringList{QStringLiteral("FileBoxGetBaseInfo(3|%1)").arg(kCompany)});
  // While the company's report is awaited no frame is current. My own frame is only hidden, and
  // the same pointer comes back when its tab is clicked.
  EXPECT_EQ(form->CurrentFrame, nullptr);
  EXPECT_FALSE(own->isVisible());
  Report(3, kCompany, kCompanyCab);
  ASSERT_NE(form->CurrentFrame, nullptr);
  EXPECT_NE(form->CurrentFrame, own);
  EXPECT_EQ(form->CurrentFrame->GetFileCabID(), kCompanyCab);
  form->btnMyFileCab->click();
  EXPECT_EQ(form->CurrentFrame, own);
  EXPECT_TRUE(own->isVisible());
  // The tool bar's create-folder button asks the frame shown.
  WhenOpen<TInputQueryForm>([](TInputQueryForm& box) {
    // Set up before the click, because the name box is modal and the click returns only when the
    // box is closed.
    box.edtValue->setText(QStringLiteral("Minutes"));
    box.btnOkClick();
  });
  // Both frames exist by now, so the id 71 in the request shows that the button used the visible
  // frame and not the company's, 72. The 0 is the root folder, where the frame still stands.
  EXPECT_EQ(
      appcoretest::RequestTexts(Recorder(), [&] { form->btnCreateFolder->click(); }, {"FileBoxCreateFolder"}),
      QStringList{QStringLiteral("FileBoxCreateFolder(%1|0|Minutes)").arg(kMyCab)});
  // Delete acts only when the rule holds at that moment.
  own->CurrentFolder->ChildList.CheckOnly(nullptr);
  // With nothing checked there is nothing to delete.
  form->UpdateActions();
  EXPECT_FALSE(form->acDelete->isEnabled());
  // Set directly on the file record, past the list's own handling, so the actions follow only at
  // the next UpdateActions.
  own->CurrentFolder->ChildList.FindFile(QStringLiteral("f1"))->Checked = true;
  form->UpdateActions();
  EXPECT_TRUE(form->acDelete->isEnabled() && form->acDownloadFile->isEnabled() &&
              form->acRename->isEnabled());
  // Tab reaches the tab shown (one stop for the group), then the tool bar;
  // the arrow keys switch tabs.
  auto next = [](QWidget* from) {
    // The focus chain is a ring: the walk skips widgets that are hidden or do not take Tab, and
    // gives back the starting widget when no other qualifies.
    QWidget* w = from->nextInFocusChain();
    while (w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible())) w = w->nextInFocusChain();
    return w;
  };
  // The company tab is visible too, yet is passed over: only the checked tab button may take Tab
  // focus.
  EXPECT_EQ(next(form->btnMyFileCab), form->btnUploadFile);
  EXPECT_EQ(next(form->btnUploadFile), form->btnUploadEncryptFile);
  // A widget gets the keyboard focus only in the active window, so the window is activated before
  // setFocus.
  QApplication::setActiveWindow(form);
  form->btnMyFileCab->setFocus();
  QTest::keyClick(form->btnMyFileCab, Qt::Key_Right);
  EXPECT_TRUE(form->btnCompanyFileCab->isChecked());
  // No new report is needed, since the company's frame was made earlier in this test.
  EXPECT_EQ(form->CurrentFrame->GetFileCabID(), kCompanyCab);
}

TEST_F(FileCabWindow, ClosingDuringAnUploadHidesTheWindowAndReopeningShowsTheSameFrames) {
  TFileCabMainForm* form = OpenOwn();
  TFileCabFileListFrame* frame = form->CurrentFrame;
  ASSERT_NE(frame, nullptr);
  // The state alone plays a running upload; no transfer is started.
  frame->RootFolder->ChildList.FindFile(QStringLiteral("f1"))->TransState = TFileCabTransState::ftsUploading;
  // Becomes null when the window is destroyed, which a plain pointer would not show.
  const QPointer<TFileCabMainForm> alive = form;
  form->close();
  // close may only schedule the deletion. Sending the deferred deletes here makes a window that
  // was wrongly given up disappear before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(alive.isNull());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(TFileCabMainForm::ShowFileCab(nullptr, nullptr, 1), form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->CurrentFrame, frame);
  // Without a transfer the window goes.
  frame->RootFolder->ChildList.FindFile(QStringLiteral("f1"))->TransState = TFileCabTransState::ftsIdle;
  // The same close, now with no file in transfer, must end in deletion.
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST_F(FileCabWindow, AWithdrawnRightShowsTheReminderAndClosesTheWindowAndItsInputBox) {
  TFileCabMainForm* form = OpenOwn();
  const QPointer<TFileCabMainForm> alive = form;
  QPointer<TInputQueryForm> box;
  // While the name box is open the right is taken away.
  WhenOpen<TInputQueryForm>([&](TInputQueryForm& open) {
    box = &open;
    // The message names only the user and the kind of information, not the new value, so the right
    // has to be changed before it is sent.
    m_app->Me()->PermissionInfo().CanFileCab = false;
    TUIIMUserBaseInfoChangedMsg msg;
    msg.UserID = kMyId;
    msg.InfoTypes = TUserBaseInfoTypeSet{ubiPermission};
    m_app->Bus().Send(msg);
  });
  // DoCreateFolder returns once the box has been closed under it; no folder may be requested from
  // that unfinished entry.
  const QStringList sent = appcoretest::RequestTexts(
      Recorder(), [&] { form->CurrentFrame->DoCreateFolder(); }, {"FileBoxCreateFolder"});
  EXPECT_TRUE(sent.filter(QStringLiteral("FileBoxCreateFolder")).isEmpty());
  // The window can go later than the call that was running in its frame, so events are processed
  // until the pointer is cleared.
  palvotest::ProcessUntil([&] { return alive.isNull(); });
  // The box may be deleted or just hidden; either counts as closed.
  EXPECT_TRUE(box.isNull() || !box->isVisible());
  EXPECT_TRUE(alive.isNull());
  bool reminded = false;
  // The reminder is a top-level window of its own and outlives the cabinet window, so it is looked
  // for among all of them by part of its text.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* note = qobject_cast<TSimpleTextReminderForm*>(widget))
      for (QLabel* label : note->findChildren<QLabel*>())
        reminded = reminded || label->text().contains(QStringLiteral("文件柜权限"));
  EXPECT_TRUE(reminded);
}

TEST_F(FileCabWindow, TheNoticeLinkOpensTheCompanyTab) {
  JoinCompany();
  // The main window's listener, as it opens the cabinet for a clicked link.
  QObject mainWindow;
  m_app->Bus().AddListener<TUIIMShowFileCabmainFormMsg>(
      &mainWindow,
      [this](TUIIMShowFileCabmainFormMsg& msg) { m_openers->ShowFileCab(nullptr, msg.FileCabType); });
  TUIIMShowFileCabmainFormMsg link;
  link.FileCabType = 3;
  // The message is turned into its text form and run from there, so the kind has to survive the
  // way out and back.
  const QStringList sent = Requests([&] { TPalvoFormfn::ExecUICmdLink(link.SaveToXmlText(true)); });
  // The link carries only kind 3; the company's id is found on the way to the request.
  EXPECT_EQ(sent, QStringList{QStringLiteral("FileBoxGetBaseInfo(3|%1)").arg(kCompany)});
  auto* form = TQuarvVclfn::FindForm<TFileCabMainForm>();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->btnCompanyFileCab->isChecked());
  Report(3, kCompany, kCompanyCab);
  ASSERT_NE(form->CurrentFrame, nullptr);
  EXPECT_EQ(form->CurrentFrame->RootFolder->Name, QStringLiteral("企业文件柜"));
}

// Takes pictures of both tabs, the move picker and an error box in each look, using one window
// throughout, so changing language and skin on an open window is covered too.
TEST_F(FileCabWindow, TranslatedSkinnedAndShownInEveryLook) {
  JoinCompany();
  TFileCabMainForm* form = OpenOwn();
  form->btnCompanyFileCab->click();
  Report(3, kCompany, kCompanyCab, 45 * kWinMB);
  SendContent(kCompanyCab, 0, {{5, QStringLiteral("Handbook 手册"), kBobId}},
              {{QStringLiteral("c1"), QStringLiteral("price-list.xlsx"), 3 * kWinMB, kBobId},
               {QStringLiteral("c2"), QStringLiteral("roadmap.pdf"), 20 * kWinMB}});
  TFileCabFileListFrame* company = form->CurrentFrame;
  ASSERT_NE(company, nullptr);
  // Shown as an upload under way: 8 MB of 20 MB, or 40 percent.
  TFileCabFile* upload = company->RootFolder->ChildList.FindFile(QStringLiteral("c2"));
  upload->TransType = FILETRANSTYPE_UP;
  upload->TransState = TFileCabTransState::ftsUploading;
  upload->BytesTransed = 8 * kWinMB;
  form->resize(820, 520);
  for (const servicestest::TLook& look : servicestest::AllLooks()) {
    SCOPED_TRACE(look.Suffix().toStdString());
    palvotest::TShippedLanguageScope language(look.language);
    SetSkin(look.skin);
    form->Translate();
    // Frames also holds the frame that is hidden at the moment, so both tabs are in the new
    // language before their pictures are taken.
    for (TFileCabFileListFrame* frame : form->Frames()) frame->Translate();
    form->btnMyFileCab->click();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        palvotest::SaveWindowScreenshot(form, QStringLiteral("../filecab/window-own-") + look.Suffix()));
    form->btnCompanyFileCab->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        palvotest::SaveWindowScreenshot(form, QStringLiteral("../filecab/window-company-") + look.Suffix()));
    if (look.language == QStringLiteral("en_us")) {
      EXPECT_EQ(form->btnCompanyFileCab->text(), QStringLiteral("Company cabinet"));
    }
    // The move picker and an error box over the window.
    company->CurrentFolder->ChildList.CheckOnly(
        company->CurrentFolder->ChildList.FindFile(QStringLiteral("c2")));
    // For the move the file is made idle and mine. The upload state is put back after the picker
    // closes, so the next look again shows a running transfer.
    upload->TransState = TFileCabTransState::ftsIdle;
    upload->UserID = kMyId;
    bool pictured = false;
    // Stays false when the picker never opens, so the check after DoMove catches that as well.
    // Closing the picker leaves the file where it is.
    WhenOpen<TFileCabSelectFolderForm>([&](TFileCabSelectFolderForm& picker) {
      QCoreApplication::processEvents();
      pictured = palvotest::SaveWindowScreenshot(&picker, QStringLiteral("../filecab/move-") + look.Suffix());
      picker.Close();
    });
    company->DoMove();
    EXPECT_TRUE(pictured);
    upload->TransState = TFileCabTransState::ftsUploading;
    // Takes the place of running a dialog modally: a message box is shown, pictured and answered
    // here, while any other dialog counts as rejected.
    m_services->RunDialog = [&](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      if (box == nullptr) return static_cast<int>(QDialog::Rejected);
      box->show();
      QCoreApplication::processEvents();
      EXPECT_TRUE(palvotest::SaveWindowScreenshot(box, QStringLiteral("../filecab/error-") + look.Suffix()));
      // Not every box has an OK button; the first button is pressed then.
      box->button(QMessageBox::Ok) != nullptr ? box->button(QMessageBox::Ok)->click()
                                              : box->buttons().front()->click();
      return static_cast<int>(QMessageBox::Ok);
    };
    // A refused deletion of folder 5, the handbook folder sent above, is what brings up the error
    // box.
    TFileCabDeleteFolderResultMsg refused;
    refused.UserID = kMyId;
    refused.FileCabID = kCompanyCab;
    refused.FolderID = 5;
    refused.DoResult = 2;
    WindowCtx().Bus().Send(refused);
    QCoreApplication::processEvents();
  }
  // The skin outlasts this test, so the default one is put back; the language scope ends with each
  // pass of the loop.
  SetSkin(TSkinObject::DefaultSkinName());
  EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
}

TEST_F(FileCabWindow, EnglishShowsNoChineseOfItsOwn) {
  // Set before the window opens, so its texts are made in English from the start instead of being
  // translated later.
  palvotest::TShippedLanguageScope language(QStringLiteral("en_us"));
  JoinCompany();
  TFileCabMainForm* form = TFileCabMainForm::ShowFileCab(nullptr, nullptr, 1);
  Report(1, kMyId, kMyCab);
  ASSERT_NE(form->CurrentFrame, nullptr);
  EXPECT_EQ(form->CurrentFrame->RootFolder->Name, QStringLiteral("My cabinet"));
  // No folders or files were sent, so Chinese found here would be the window's own text and not a
  // user's file name.
  EXPECT_EQ(palvotest::HanTexts(form), QStringList());
}

}  // namespace
}  // namespace quarv::filecabtest
