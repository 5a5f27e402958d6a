// The SMS window offscreen: its openers, page routing, the received SMS
// and results while it is open and while it is closed (the main window's
// and the reminder manager's path as at login), the lost right, the
// keyboard, the language entries, both skins and the screenshots.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "ServicesTest.h"
#include "quarv/IMMainFrm.h"
#include "quarv/IMWindows.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PhoneButton.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SMSComposeBox.h"
#include "quarv/SMSDraftFram.h"
#include "quarv/SMSHistoryFram.h"
#include "quarv/SMSHistoryListBox.h"
#include "quarv/SMSMainFrm.h"
#include "quarv/SMSNewFram.h"
#include "quarv/SMSStore.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/UIQMsgs.h"

namespace quarv::servicestest {
namespace {

class SMSWindowTest : public ServicesTest {
 protected:
  // Looks the window up anew on each call and gives null while none exists, so a test can both
  // assert that no window is there and wait for one to appear.
  TSMSMainForm* Form() const { return TQuarvVclfn::FindForm<TSMSMainForm>(); }
  static QStringList BubbleTexts(TSMSHistoryFrame* page) {
    // The texts come from the records behind the bubbles, in list order, so one comparison checks
    // the number of bubbles, their order and their content.
    QStringList texts;
    for (int i = 0; i < page->Bubbles()->Items().GetCount(); ++i)
      texts << page->Bubbles()->Items().GetItem(i)->HistoryRecord().MsgContent;
    return texts;
  }
};

TEST_F(SMSWindowTest, TheOpenersFindOneWindowAndOpenItAtItsPages) {
  // ASSERT rather than EXPECT: the calls below go through this opener, which the fixture's
  // RegisterServiceWindows has to have filled in.
  ASSERT_TRUE(static_cast<bool>(m_openers->ShowSMS));
  // Finding must not create: the window first exists after the ShowSMS call below.
  EXPECT_EQ(m_openers->FindSMSForm(), nullptr);
  QWidget* opened = m_openers->ShowSMS(nullptr, 0, kCarolMobile, true);
  TSMSMainForm* form = Form();
  ASSERT_EQ(opened, form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->size(), QSize(TSMSMainForm::kClientWidth, TSMSMainForm::kClientHeight));
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kNewPage);
  EXPECT_EQ(form->HistoryPage(), nullptr) << "pages are made on first use";
  EXPECT_EQ(form->NewPage()->PhoneNumbers(), QStringList{kCarolMobile});
  // A group's numbers as one text, and a group's members.
  m_openers->ShowSMS(nullptr, 0, kCarolMobile + QLatin1Char(',') + kStranger, true);
  // The text is split at the comma, and the new list replaces the recipients of the call before
  // instead of adding to them.
  EXPECT_EQ(form->NewPage()->PhoneNumbers(), (QStringList{kCarolMobile, kStranger}));
  TUser* dave = NewMobileUser(kDaveId, QStringLiteral("Dave"), kDaveMobile);
  TUser* noPhone = NewMobileUser(9105, QStringLiteral("Eve"), QString());
  m_openers->ShowSMSToUsers(nullptr, {carol, noPhone, dave});
  // Eve has no mobile number, so three users give two recipients, in the order they were passed.
  // The stranger from the call before is gone.
  EXPECT_EQ(form->NewPage()->PhoneNumbers(), (QStringList{kCarolMobile, kDaveMobile}));
  // With the recipients filled in, the focus goes to the message text. The window's own focus
  // widget is asked for, which does not depend on the window being the active one offscreen.
  EXPECT_EQ(form->focusWidget(), form->NewPage()->Memo());
  // Page 1 with a number: that conversation, from the new-message page.
  TSMSHistoryRecord history;
  TSMSRecentRecord recent;
  // Writes the rows straight to the database with no event, and before the history page exists, so
  // the conversation checked below can only come from the stored rows.
  StoreReceivedSMS(kStranger, QStringLiteral("hi there"), kNow, history, recent);
  EXPECT_EQ(m_openers->ShowSMS(nullptr, 1, kStranger, true), form);
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kHistoryPage);
  EXPECT_TRUE(form->HistoryPage()->DetailViewShown());
  EXPECT_EQ(form->HistoryPage()->OpenKey(), QStringList{kStranger});
  EXPECT_EQ(BubbleTexts(form->HistoryPage()), QStringList{QStringLiteral("hi there")});
  m_openers->ShowSMS(nullptr, 2, QString(), true);
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kDraftPage);
  // The page buttons by keyboard.
  form->btnDraft->setFocus();
  QTest::keyClick(form->btnDraft, Qt::Key_Up);
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kHistoryPage);
  EXPECT_FALSE(form->HistoryPage()->DetailViewShown()) << "the page button shows the list";
  // Up moves one button back each time: drafts to conversations above, conversations to new
  // message here. The focus has to move along with the page, or the next key press would start
  // from the wrong button.
  QTest::keyClick(form->btnHistory, Qt::Key_Up);
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kNewPage);
  EXPECT_EQ(form->focusWidget(), form->btnNew);
}

TEST_F(SMSWindowTest, AReceivedSMSIsStoredAndOpenedBehindTheNewMessagePage) {
  // Opened at the conversations first because pages are made on first use; the switch to the
  // new-message page then leaves a history page behind it that can receive.
  TSMSMainForm* form = TSMSMainForm::ShowSMS(nullptr, TSMSMainForm::kHistoryPage, nullptr, true, QString());
  form->SelectPage(TSMSMainForm::kNewPage);
  InjectReceived(kStranger, QStringLiteral("are you there"), kNow);
  // An incoming SMS must not pull the user away from a message being written: the conversation
  // opens on the hidden page while the current page stays.
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kNewPage);
  EXPECT_TRUE(form->isVisible());
  TSMSHistoryFrame* page = form->HistoryPage();
  EXPECT_TRUE(page->DetailViewShown());
  EXPECT_EQ(page->OpenKey(), QStringList{kStranger});
  EXPECT_EQ(BubbleTexts(page), QStringList{QStringLiteral("are you there")});
  // Same number, five seconds later: the text has to join the open conversation after the first
  // one.
  InjectReceived(kStranger, QStringLiteral("hello?"), kNow + 5);
  EXPECT_EQ(BubbleTexts(page), (QStringList{QStringLiteral("are you there"), QStringLiteral("hello?")}));
  // Both received texts have their own history row with Direction 1, while the conversation keeps
  // a single row in SMSRecents, so the second SMS updates that row instead of adding another.
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from SMSHistories where Direction = 1")),
            QStringLiteral("2"));
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from SMSRecents")), QStringLiteral("1"));
  // Acting on the notice brings the window forward at the conversations.
  TUISmsRecvTextReminderMsg reminder;
  m_app->Bus().Send(reminder);
  // Checked without running the event loop, so the page has to change within Send itself.
  EXPECT_EQ(form->CurrentPage(), TSMSMainForm::kHistoryPage);
}

TEST_F(SMSWindowTest, WhileTheWindowIsClosedTheMainWindowHandsOverResultsAndSMS) {
  // The reminder manager subscribes at the first login, the main window after.
  InstallMyConfigFactory(*m_services);
  // The window factories have to be registered before ShowIMMainForm below.
  RegisterIMWindows(*m_services);
  RegisterServiceWindows(*m_services);
  // A manager of this test's own, not the process's, which would keep this
  // test's users queued.
  auto reminders = std::make_shared<TMsgReminderMgr>();
  m_services->Provide<IReminderManager>(reminders);
  // Subscribed before the main window is made, which keeps the order of listeners that a login
  // gives.
  reminders->EnsureSubscribed();
  QPointer<TIMMainForm> main = TIMMainForm::ShowIMMainForm(usOnline, false);
  QCoreApplication::processEvents();
  TSMSHistoryRecord history;
  TSMSRecentRecord recent;
  // Stores the sent message while no SMS window exists. Its history.ID is the session number that
  // the result injected below carries, which is how the result finds its row.
  StoreSentSMS({kCarolMobile}, QStringLiteral("sent while open"), history, recent);
  // The precondition of this test: with an SMS window open, the result would not need the main
  // window's path.
  ASSERT_EQ(Form(), nullptr);
  // The main window handles the result: nothing after it sees it.
  guicore::Inject(
      hubrix::msg::kOnSmsSendTextResult,
      ParamXml().AddLongLong(history.ID).AddString(kCarolMobile.toStdString()).AddBool(true).ToString());
  // The result arrives through the event loop, so the test runs the loop until the main window has
  // created the SMS window to take it.
  ASSERT_TRUE(appcoretest::ProcessUntil([&] { return Form() != nullptr; }));
  EXPECT_FALSE(Form()->isVisible()) << "created hidden and left so";
  // The result is stored as number=flag, so an accepted message to Carol reads 13800000003=1.
  EXPECT_EQ(Sql(QStringLiteral("select SendResult from SMSHistories where ID = %1").arg(history.ID)),
            kCarolMobile + QStringLiteral("=1"));
  // Back to no window, so that the received SMS below also has to go through the main window.
  delete Form();
  // An SMS from a number nobody has: the reminder manager registers its user first.
  InjectReceived(kStranger, QStringLiteral("who is this"), kNow);
  ASSERT_TRUE(appcoretest::ProcessUntil([&] { return Form() != nullptr; }));
  // The SMS passes through several listeners and a window created on the way; exactly one of them
  // may write the row.
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from SMSHistories where PhoneNumbers = '%1'").arg(kStranger)),
            QStringLiteral("1"))
      << "stored once";
  // Shown later (the notice's action), its header names the sender in full.
  Form()->show();
  QCoreApplication::processEvents();
  // The stranger has no nickname to show, so the header falls back to the whole number.
  EXPECT_EQ(Form()->HistoryPage()->lblDstUser->text(), kStranger);
  // Deleted while the fixture's application object and services are still alive; TearDown takes
  // those away afterwards.
  delete main.data();
  reminders->Clear();
}

TEST_F(SMSWindowTest, MyOwnRecordIsAskedForAfterTheListsThatReportMeWithoutMyRights) {
  // The SMS button and the SMS account come with my own record, which the
  // lists' reports of me lack.
  const auto asked = [] {
    int count = 0;
    // Counts only recorded requests whose first parameter is my own ID, 9101, so requests for
    // other members do not disturb the count.
    for (const testrec::Line& line : Recorder().Lines())
      count += line.id == hubrix::msg::kImGetUserBaseInfo && line.Str(0) == std::to_string(kMyId) ? 1 : 0;
    return count;
  };
  // The login may already have asked for my record, so the test compares with a count taken before
  // the event instead of with zero.
  const int before = asked();
  guicore::Inject(hubrix::msg::kOnGroupReportAllEnd, ParamXml().ToString());
  // The comparison is exact: one finished report may lead to one more request, not to several.
  EXPECT_TRUE(appcoretest::ProcessUntil([&] { return asked() == before + 1; }));
}

TEST_F(SMSWindowTest, LosingTheSMSRightClosesTheWindowAndAnotherChangeDoesNothing) {
  // A guarded pointer, because losing the right may delete the window and the checks below must
  // still be able to ask about it.
  QPointer<TSMSMainForm> form = TSMSMainForm::ShowSMS(nullptr, 0, nullptr, true, QString());
  TUIIMUserBaseInfoChangedMsg other;
  other.UserID = kMyId;
  other.InfoTypes = TUserBaseInfoTypeSet{ubiNickname, ubiSign};
  // The right is taken away before the unrelated change is sent. A window that looked at CanSMS on
  // any change would close here; it has to look at InfoTypes first.
  m_app->Me()->PermissionInfo().CanSMS = false;
  m_app->Bus().Send(other);
  QCoreApplication::processEvents();
  ASSERT_FALSE(form.isNull());
  EXPECT_TRUE(form->isVisible());
  TUIIMUserBaseInfoChangedMsg permission;
  permission.UserID = kMyId;
  permission.InfoTypes = TUserBaseInfoTypeSet{ubiPermission};
  m_app->Bus().Send(permission);
  // Deferred deletions are run explicitly, since a window closed with deleteLater would otherwise
  // still exist at the check below. That check accepts a deleted window as well as a hidden one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull() || !form->isVisible());
  bool reminded = false;
  // topLevelWidgets returns a list of its own, so deleting a note inside the loop does not disturb
  // the iteration. The notes are deleted here so that none stays on screen for a later test.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* note = qobject_cast<TSimpleTextReminderForm*>(widget)) {
      reminded = reminded || note->findChild<QLabel*>() != nullptr;
      delete note;
    }
  }
  EXPECT_TRUE(reminded);
}

TEST_F(SMSWindowTest, EveryPageIsTranslatedSkinnedAndReachableByTab) {
  TSMSMainForm* form = TSMSMainForm::ShowSMS(nullptr, 0, nullptr, true, kCarolMobile);
  form->NewPage()->OpenForUsers({carol, NewMobileUser(kDaveId, QStringLiteral("Dave"), kDaveMobile)},
                                QStringLiteral("See you at 6 六点见"));
  // Tab order through the new-message page.
  TSMSNewFrame* page = form->NewPage();
  // The expected stops in order. Eight widgets give seven pairs to compare in the loop below.
  const QList<QWidget*> order = {page->edtPhoneNumber,
                                 page->btnAddPhone,
                                 page->btnSelectUser,
                                 page->composeBox->memContent,
                                 page->composeBox->cbAttachPhoneNumber,
                                 page->composeBox->edtAttachPhoneNumber,
                                 page->lblSaveDraft,
                                 page->btnSend};
  // The number box holds a digit during the walk: nextStop passes over disabled widgets, and
  // btnAddPhone is expected as the second stop.
  page->edtPhoneNumber->setText(QStringLiteral("1"));
  // Follows Qt's focus chain, which is a ring, to the next widget that Tab would really stop at.
  // Reaching the start again ends the search, so a window with no other stop cannot loop forever.
  // Hidden widgets are judged relative to their window, whatever the window's own visibility.
  const auto nextStop = [](QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from &&
           !(next->focusPolicy() & Qt::TabFocus && next->isVisibleTo(next->window()) && next->isEnabled()))
      next = next->nextInFocusChain();
    return next;
  };
  for (int i = 0; i + 1 < order.size(); ++i) EXPECT_EQ(nextStop(order[i]), order[i + 1]) << i;
  page->edtPhoneNumber->clear();

  TSMSHistoryRecord history;
  TSMSRecentRecord recent;
  // Rows for the screenshots: a sent message with a result, a reply a minute after kNow, a sent
  // message still without a result, and one message to two numbers, which forms a conversation of
  // its own.
  StoreSentSMS({kCarolMobile}, QStringLiteral("Dinner at 7?"), history, recent);
  StoreSMSResult(history.ID, kCarolMobile, 1);
  StoreReceivedSMS(kCarolMobile, QStringLiteral("Yes, see you there! 好的"), kNow + 60, history, recent);
  StoreSentSMS({kCarolMobile}, QStringLiteral("Bring the tickets 别忘了票"), history, recent);
  StoreSentSMS({kStranger, kDaveMobile}, QStringLiteral("Meeting moved to 3pm"), history, recent);
  // Visiting both pages creates them; the loop below uses their pointers without checking for
  // null.
  form->SelectPage(TSMSMainForm::kDraftPage);
  form->SelectPage(TSMSMainForm::kHistoryPage);
  // The rows above were stored without events, so the list has to be read again to show them.
  form->HistoryPage()->LoadConversations();
  form->NewPage()->lblSaveDraftClick();
  form->SelectPage(TSMSMainForm::kNewPage);

  for (const TLook& look : AllLooks()) {
    SCOPED_TRACE((look.language + QLatin1Char(' ') + look.skin).toStdString());
    palvotest::TShippedLanguageScope language(look.language);
    // The order matters: language first, then fresh string tables, then the skin, and Translate
    // last, so that the window and its pages pick up texts of the new language and none of the
    // last look's.
    ResetStringTables();
    SetSkin(look.skin);
    form->Translate();
    for (TBaseFrame* frame :
         std::initializer_list<TBaseFrame*>{form->NewPage(), form->HistoryPage(), form->DraftPage()})
      frame->Translate();
    // Part of each picture's name, such as new-en_us-Dark, so the four looks do not overwrite one
    // another.
    const QString suffix = look.Suffix();
    form->SelectPage(TSMSMainForm::kNewPage);
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("new-") + suffix));
    form->SelectPage(TSMSMainForm::kHistoryPage);
    form->HistoryPage()->edtFilter->setText(QStringLiteral("3"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("conversations-") + suffix));
    // Cleared again so that the next look starts from the unfiltered list.
    form->HistoryPage()->edtFilter->clear();
    form->HistoryPage()->ShowDetailView();
    form->HistoryPage()->OpenConversation({kCarolMobile});
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("conversation-") + suffix));
    form->SelectPage(TSMSMainForm::kDraftPage);
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("drafts-") + suffix));
    // Checked only for English, since the Chinese looks show Han characters by design. The pages
    // are checked one by one so that a failure names the page.
    if (look.language == QStringLiteral("en_us")) {
      for (QWidget* shown :
           std::initializer_list<QWidget*>{form, form->NewPage(), form->HistoryPage(), form->DraftPage()})
        EXPECT_EQ(palvotest::HanTexts(shown), QStringList()) << shown->objectName().toStdString();
    }
  }
  // The last look was the dark skin in Chinese. Tables and skin go back to the defaults before the
  // new window below is made.
  ResetStringTables();
  SetSkin(TSkinObject::DefaultSkinName());
  // The window's own texts, recorded on a new window whose pages show no
  // user data (recipients and names are not the window's).
  delete form;
  // The first call creates the window and the later ones return the same one at another page, so
  // all three pages exist when the keys are checked, with the new-message page on top.
  for (int page : {TSMSMainForm::kDraftPage, TSMSMainForm::kHistoryPage, TSMSMainForm::kNewPage})
    form = TSMSMainForm::ShowSMS(nullptr, page, nullptr, true, QString());
  EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
}

}  // namespace
}  // namespace quarv::servicestest
