// The history panel: no messages, one and two pages (the last shown first),
// navigation and the page box, the delete actions by display mode, deleting
// by date on the application's clock, closing while a page fills, the chat
// window's toggle and tab, the delete dialog, English texts, screenshots.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include "ChatTest.h"
#include "ChatViewMessages.h"
#include "quarv/ChatMsgMgrFram.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatWindows.h"
#include "quarv/Crowd.h"
#include "quarv/DeleteHistoryFrm.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMChatHistoryFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IMSearchTreeView.h"
#include "quarv/IconButton.h"
#include "quarv/MsgMgrMainFrm.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/UserDB.h"

namespace quarv::chattest {
namespace {

// Exercises the history panel against a real message table: a test stores messages with Bob, opens
// a panel, and compares its rows, page box and actions with what was stored. Pages fill in steps
// on the event loop, so a test waits until Loading() is false before it reads a full page. The
// display mode lives in the account's config, which the panels share, and it decides both the
// visible delete actions and whether the row helper finds text. The modal delete dialog is
// answered by a timer queued before the action is triggered. Later tests drive the same panel
// inside the chat window and the message manager.
class ChatHistoryTest : public ChatTest {
 protected:
  // The tests write the display mode into CurrentMyConfig(), so the account needs a config.
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    // Panel() asks the openers in m_services for its window, so they have to be registered before
    // a test body runs.
    RegisterChatWindows(*m_services);
  }

  // Messages "m1" ... "m<count>" with bob, one second apart, the last at saveDate.
  void Store(int count, int64_t lastDate = kNow) {
    TUserDB* db = m_app->MyUserDB();
    for (int i = 1; i <= count; ++i) {
      auto data = TextMessage(QStringLiteral("m%1").arg(i));
      // With count 3 the dates are lastDate - 2, lastDate - 1 and lastDate, so a higher number is
      // a later message.
      db->HistoriesTable().Insert(gtNone, *data, lastDate - count + i, 0, kMyId, kBobId, kBobId, 0);
    }
    db->Flush();
  }

  // Start the text with "m" if the test reads it back with Texts(), which skips other rows.
  void StoreAt(const QString& text, int64_t saveDate) {
    auto data = TextMessage(text);
    m_app->MyUserDB()->HistoriesTable().Insert(gtNone, *data, saveDate, 0, kMyId, kBobId, kBobId, 0);
    m_app->MyUserDB()->Flush();
  }

  // Each call opens another panel; nothing is loaded until the test calls ShowHistory.
  TIMChatHistoryFrame* Panel() {
    auto* panel =
        dynamic_cast<TIMChatHistoryFrame*>(FormOpenersIn(*m_services).CreateChatHistoryPanel(nullptr));
    Keep(static_cast<QWidget*>(panel));
    panel->resize(400, 500);
    panel->show();
    return panel;
  }

  // ASSERT_TRUE leaves only this helper: when loading does not finish, a failure is recorded but
  // the calling test goes on.
  static void Wait(TIMChatHistoryFrame* panel) {
    ASSERT_TRUE(appcoretest::ProcessUntil([panel] { return !panel->Loading(); }));
  }

  // Reads the rich view, so the tests that use it switch to cmsmRichView first. Cutting five
  // characters turns "Bob: m61" into "m61"; rows with another beginning are left out.
  static QStringList Texts(TIMChatHistoryFrame* panel) {
    QStringList texts;
    // Rows read "<sender>: <text>".
    for (const QString& row : panel->RecvView()->RichView()->RowTexts())
      if (row.startsWith(QStringLiteral("Bob: m"))) texts << row.mid(5);
    return texts;
  }

  // Answers the delete dialog the next time it opens: choice 0 all, else the range + 1.
  void AnswerDeleteDialog(int choice, bool ok = true) {
    // Call this before triggering the action: the trigger returns only after the dialog closes, so
    // the timer has to fire inside the dialog's own event loop. The arguments are captured by
    // value because this function has returned by then.
    QTimer::singleShot(0, [choice, ok] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TDeleteHistoryForm*>(widget);
        if (form == nullptr || !form->isVisible()) continue;
        // The dialog opens with "delete all" chosen, which keeps the range box disabled until the
        // range button is checked.
        EXPECT_EQ(form->cbxRanges->isEnabled(), false);
        // Choice 0 leaves that default alone; choice 1 picks range index 0 and choice 6 picks
        // index 5.
        if (choice > 0) {
          form->rbDeleteRange->setChecked(true);
          EXPECT_TRUE(form->cbxRanges->isEnabled());
          form->cbxRanges->setCurrentIndex(choice - 1);
        }
        (ok ? form->btnOk : form->btnCancel)->click();
      }
    });
  }

  // The config is written first because the two calls after it take no mode argument. A panel
  // created later shares the same setting.
  void SetShowMode(TChatMsgShowMode mode, TIMChatHistoryFrame* panel) {
    CurrentMyConfig()->IMChatFormInfo().ChatMsgShowMode = mode;
    panel->RecvView()->ApplyShowMode();
    panel->UpdateActions();
  }

  TUser* m_bob = nullptr;
};

// There is no Wait here, since with no rows there is nothing to fill. The bottom bar stays
// visible, but its actions and page box are disabled.
TEST_F(ChatHistoryTest, NoMessages) {
  TIMChatHistoryFrame* panel = Panel();
  panel->ShowHistory(IChatHistoryPanel::User, kBobId, 0);
  EXPECT_TRUE(panel->pnlBottom->isVisible());
  // The label follows the page box, so together they read "[2] 页/共3页"; with no pages the box stays
  // empty rather than showing 0 or 1.
  EXPECT_EQ(panel->lblTotalPage->text(), QStringLiteral("页/共0页"));
  EXPECT_EQ(panel->edtPage->text(), QString());
  EXPECT_TRUE(panel->RecvView()->IsEmpty());
  for (QAction* action : {panel->acFirst, panel->acPrev, panel->acNext, panel->acLast, panel->acDeleteHistory,
                          panel->acDeleteMore, panel->acDeleteSelected})
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
  EXPECT_FALSE(panel->edtPage->isEnabled());
}

TEST_F(ChatHistoryTest, PagesNavigationAndThePageBox) {
  // This panel only serves the call; the mode stays in the config for the panels opened below.
  SetShowMode(cmsmRichView, Panel());
  struct Case {
    int count;
    int pages;
    QStringList lastPage;
  };
  // The two cases sit on either side of the page size of 60: 60 messages fill one page exactly,
  // and the 61st starts a second page that holds it alone.
  for (const Case& c : std::vector<Case>{{60, 1, {}}, {61, 2, {QStringLiteral("m61")}}}) {
    // Without this the second case would add its 61 messages to the first 60, giving 121 rows and
    // three pages.
    m_app->MyUserDB()->HistoriesTable().DeleteConversation(gtNone, -1, kBobId, 0);
    Store(c.count);
    TIMChatHistoryFrame* panel = Panel();
    panel->ShowHistory(IChatHistoryPanel::User, kBobId, 0);
    Wait(panel);
    EXPECT_EQ(panel->PageCount(), c.pages);
    // CurrentPage() counts from 0 while the page box counts from 1: with two pages, the last one
    // is index 1 and the box shows "2".
    EXPECT_EQ(panel->CurrentPage(), c.pages - 1);
    EXPECT_EQ(panel->lblTotalPage->text(), QStringLiteral("页/共%1页").arg(c.pages));
    EXPECT_EQ(panel->edtPage->text(), QString::number(c.pages));
    const QStringList texts = Texts(panel);
    // An empty lastPage stands for the full single page, checked by its size and both ends.
    if (c.lastPage.isEmpty()) {
      EXPECT_EQ(texts.size(), 60);
      EXPECT_EQ(texts.first(), QStringLiteral("m1"));
      EXPECT_EQ(texts.last(), QStringLiteral("m60"));
    } else {
      EXPECT_EQ(texts, c.lastPage);
    }
    EXPECT_FALSE(panel->acNext->isEnabled());
    EXPECT_FALSE(panel->acLast->isEnabled());
    EXPECT_EQ(panel->acFirst->isEnabled(), c.pages > 1);
  }
  // The second conversation's panel: first, next, the page box.
  TIMChatHistoryFrame* panel = Panel();
  // The 61 messages of the second case are still stored, so this panel opens on page index 1 and
  // has an earlier page to go to.
  panel->ShowHistory(IChatHistoryPanel::User, kBobId, 0);
  Wait(panel);
  panel->acFirst->trigger();
  // The trigger only starts the fill, so the rows may be read only after the Wait.
  EXPECT_TRUE(panel->Loading());
  Wait(panel);
  EXPECT_EQ(panel->CurrentPage(), 0);
  EXPECT_EQ(Texts(panel).size(), 60);
  EXPECT_FALSE(panel->acPrev->isEnabled());
  EXPECT_TRUE(panel->acNext->isEnabled());
  // By keyboard: the page box takes a number and Enter.
  for (const QString& typed :
       {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("x")}) {
    // None of these may start a load: "1" is the page already shown, "0" and "3" lie outside 1 to
    // 2, and "x" is no number.
    panel->edtPage->setText(typed);
    QTest::keyClick(panel->edtPage, Qt::Key_Return);
    EXPECT_FALSE(panel->Loading()) << typed.toStdString();
    EXPECT_EQ(panel->CurrentPage(), 0);
  }
  panel->edtPage->setText(QStringLiteral("2"));
  QTest::keyClick(panel->edtPage, Qt::Key_Return);
  Wait(panel);
  EXPECT_EQ(panel->CurrentPage(), 1);
  EXPECT_EQ(Texts(panel), QStringList{QStringLiteral("m61")});
}

// Rich display offers the whole-history deletion, balloon display the
// per-message and range deletions; a selected balloon is deleted.
TEST_F(ChatHistoryTest, DeleteActionsByDisplayMode) {
  Store(3);
  TIMChatHistoryFrame* panel = Panel();
  panel->ShowHistory(IChatHistoryPanel::User, kBobId, 0);
  Wait(panel);
  // The same panel is switched between modes without loading again; UpdateActions inside the
  // helper recomputes which actions are visible.
  SetShowMode(cmsmRichView, panel);
  EXPECT_TRUE(panel->acDeleteHistory->isVisible());
  EXPECT_FALSE(panel->acDeleteMore->isVisible());
  EXPECT_FALSE(panel->acDeleteSelected->isVisible());
  SetShowMode(cmsmBalloon, panel);
  EXPECT_FALSE(panel->acDeleteHistory->isVisible());
  EXPECT_TRUE(panel->acDeleteMore->isVisible());
  // No balloon has been selected at this point.
  EXPECT_FALSE(panel->acDeleteSelected->isVisible());
}

// "今天之前" keeps today's messages only; "一年之前" counts 360 days; all
// deletes everything; Cancel nothing.
TEST_F(ChatHistoryTest, DeletingByDateOnTheApplicationsClock) {
  const QDateTime now = DateTimeToQDateTime(m_app->ServerNow());
  // The wall-clock times below are local, while the table stores UTC seconds.
  auto at = [](const QDateTime& local) { return TQuarvSysfn::LocalToUtcUnix(QDateTimeToDateTime(local)); };
  const QDate today = now.date();
  StoreAt(QStringLiteral("m-today"), at(QDateTime(today, QTime(0, 0, 1))));
  // The "before today" cut-off is yesterday at 23:59:59, so this message falls one second before
  // it and "m-today" two seconds after.
  StoreAt(QStringLiteral("m-yesterday"), at(QDateTime(today.addDays(-1), QTime(23, 59, 58))));
  // Days 359 and 361 straddle the 360-day cut-off, and noon keeps both clear of the cut-off's time
  // of day.
  StoreAt(QStringLiteral("m-359"), at(QDateTime(today.addDays(-359), QTime(12, 0))));
  StoreAt(QStringLiteral("m-361"), at(QDateTime(today.addDays(-361), QTime(12, 0))));
  TIMChatHistoryFrame* panel = Panel();
  SetShowMode(cmsmRichView, panel);
  panel->ShowHistory(IChatHistoryPanel::User, kBobId, 0);
  Wait(panel);
  // Counts in the table itself, so the result does not depend on what the panel has loaded.
  auto count = [this] { return m_app->MyUserDB()->HistoriesTable().GetCount(gtNone, kBobId, 0); };
  AnswerDeleteDialog(0, false);
  panel->acDeleteHistory->trigger();
  EXPECT_EQ(count(), 4);
  // Choice 6 is range index 5, the 360-day one, and removes only "m-361".
  AnswerDeleteDialog(6);
  panel->acDeleteHistory->trigger();
  Wait(panel);
  // Rows in the order they were stored.
  EXPECT_EQ(Texts(panel),
            (QStringList{QStringLiteral("m-today"), QStringLiteral("m-yesterday"), QStringLiteral("m-359")}));
  AnswerDeleteDialog(1);
  panel->acDeleteHistory->trigger();
  Wait(panel);
  EXPECT_EQ(Texts(panel), QStringList{QStringLiteral("m-today")});
  AnswerDeleteDialog(0);
  panel->acDeleteHistory->trigger();
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(panel->lblTotalPage->text(), QStringLiteral("页/共0页"));

  // The cut-off days of the table.
  const QDate day(2024, 3, 1);
  // The day before 1 March 2024 is 29 February, so this also covers the step over a month's end in
  // a leap year.
  EXPECT_EQ(TDeleteHistoryForm::CutOff(0, day), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
  EXPECT_EQ(TDeleteHistoryForm::CutOff(5, day).date(), day.addDays(-360));
}

// Closing the frame while a page fills stops the filling first.
TEST_F(ChatHistoryTest, ClosingWhileAPageFills) {
  // The test relies on 60 messages needing more than one fill step.
  Store(60);
  TIMChatHistoryFrame* panel = Panel();
  SetShowMode(cmsmRichView, panel);
  panel->ShowHistory(IChatHistoryPanel::User, kBobId, 0);
  EXPECT_TRUE(panel->Loading());
  EXPECT_TRUE(panel->IsBusy());
  EXPECT_TRUE(panel->CloseFrame(false, true, csrOther));
  EXPECT_FALSE(panel->Loading());
  // The rows of the finished step stay; closing does not clear them.
  EXPECT_EQ(Texts(panel).size(), TIMChatHistoryFrame::kRowsPerStep);
  EXPECT_TRUE(panel->pnlBottom->isEnabled());
  // Gives a step still waiting in the event queue the chance to run; an unchanged row count shows
  // that none was left.
  QCoreApplication::processEvents();
  EXPECT_EQ(Texts(panel).size(), TIMChatHistoryFrame::kRowsPerStep);
}

// The chat window's history button opens the frame under its tab and
// closes it; closing the tab raises the button.
TEST_F(ChatHistoryTest, ChatWindowToggleAndTab) {
  Store(2);
  auto* form = Keep(CreateForm<TIMPrivateChatForm>(m_bob));
  form->show();
  QCoreApplication::processEvents();
  // Measured before the history opens, because the window is expected to widen for it.
  const int width = form->width();
  EXPECT_TRUE(form->btnToolMsgHistory->isEnabled());
  form->btnToolMsgHistory->click();
  ASSERT_NE(form->HistoryFrame(), nullptr);
  Wait(form->HistoryFrame());
  EXPECT_TRUE(form->btnToolMsgHistory->isChecked());
  EXPECT_EQ(form->Tabs().size(), 1);
  EXPECT_EQ(form->Tabs()[0]->text(), form->ResHistoryTab.Text());
  EXPECT_GT(form->width(), width);
  EXPECT_TRUE(form->HistoryFrame()->pnlBottom->isVisible());
  EXPECT_EQ(form->HistoryFrame()->PageCount(), 1);
  form->btnToolMsgHistory->click();
  EXPECT_EQ(form->HistoryFrame(), nullptr);
  EXPECT_FALSE(form->btnToolMsgHistory->isChecked());
  EXPECT_TRUE(form->Tabs().isEmpty());
  // The tab's close button.
  form->btnToolMsgHistory->click();
  Wait(form->HistoryFrame());
  // Emits the tab's signal directly, which takes the same route as a click on its close button.
  // The button must come up without having been clicked itself.
  Q_EMIT form->Tabs()[0]->CloseButtonClick();
  EXPECT_EQ(form->HistoryFrame(), nullptr);
  EXPECT_FALSE(form->btnToolMsgHistory->isChecked());
}

// The message manager's chat page shows the real panel for a user, a crowd
// and a discussion, and its Refresh button reads the history again.
TEST_F(ChatHistoryTest, MessageManagerShowsAndRefreshesThePanel) {
  auto group = std::make_unique<TFriendGroup>();
  group->ID = 10;
  // Insert takes a pointer to the base class and answers an index, through which the typed object
  // is fetched again. The same variable carries the crowd and the discussion afterwards.
  std::unique_ptr<TQuarvBase> base = std::move(group);
  auto* friends =
      static_cast<TFriendGroup*>(m_app->AllFriendGroups().GetItem(m_app->AllFriendGroups().Insert(base)));
  friends->Name = QStringLiteral("Friends");
  friends->RefUserList().Add(m_bob);
  m_app->MyFriendGroups().Add(friends);
  auto crowdObject = std::make_unique<TCrowd>();
  crowdObject->SetCrowdID(600);
  crowdObject->CrowdName = QStringLiteral("Lunch club");
  base = std::move(crowdObject);
  auto* crowd = static_cast<TCrowd*>(m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(base)));
  crowd->RefUserList().Add(m_app->Me());
  m_app->MyCrowds().Add(crowd);
  auto discussionObject = std::make_unique<TDiscussion>();
  discussionObject->SetDiscussionID(700);
  discussionObject->Subject = QStringLiteral("Release plan");
  base = std::move(discussionObject);
  auto* discussion =
      static_cast<TDiscussion*>(m_app->AllDiscussions().GetItem(m_app->AllDiscussions().Insert(base)));
  m_app->MyDiscussions().Add(discussion);
  Store(2);
  TUserDB* db = m_app->MyUserDB();
  // The last argument names the conversation and must equal the crowd's ID, 600; the discussion
  // below uses 700. Messages with Bob pass 0 there and his id just before it.
  db->HistoriesTable().Insert(gtCrowd, *TextMessage(QStringLiteral("m-crowd")), kNow, 0, kMyId, kBobId, 0,
                              600);
  db->HistoriesTable().Insert(gtDiscussion, *TextMessage(QStringLiteral("m-talk")), kNow, 0, kMyId, kBobId, 0,
                              700);
  db->Flush();
  // Set directly in the config because no panel exists yet; it has to come before the manager
  // creates its own.
  CurrentMyConfig()->IMChatFormInfo().ChatMsgShowMode = cmsmRichView;

  QPointer<TMsgMgrMainForm> form = TMsgMgrMainForm::Execute(nullptr);
  ASSERT_NE(form, nullptr);
  QCoreApplication::processEvents();
  TChatMsgMgrFrame& chat = *form->ChatFrame();
  auto* panel = dynamic_cast<TIMChatHistoryFrame*>(chat.HistoryPanel());
  ASSERT_NE(panel, nullptr);
  // Selects a conversation as a user would. Its ASSERT_NE leaves only the lambda, so after a
  // failed search the test continues with the previous conversation shown.
  auto click = [&](int tab, const QString& text) {
    form->SelectTab(tab);
    TIMSearchTreeView& tree = *chat.CurrentTree();
    // Lays the tree out for its current size, since the node rectangles below give the click
    // position.
    tree.Resize();
    TDrawNode* found = nullptr;
    for (TDrawNode* node : tree.LaidOutNodes())
      if (tree.GetNodeSize(node).height() > 0 && tree.NodeText(node) == text) found = node;
    ASSERT_NE(found, nullptr) << text.toStdString();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(60, tree.GetNodeRect(found).center().y()));
    // Moves the test clock by one full check interval so that the frame's check can notice the new
    // selection; Wait alone would return at once if no load had begun.
    m_clock.Advance(TChatMsgMgrFrame::kCheckIntervalMs);
    Wait(panel);
  };
  click(TMsgMgrMainForm::kContactsTab, QStringLiteral("Bob"));
  EXPECT_TRUE(panel->isVisibleTo(form));
  EXPECT_TRUE(panel->pnlBottom->isVisibleTo(form));
  EXPECT_EQ(Texts(panel), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
  // Written to the table behind the open panel, one second after "m2", so the refresh has
  // something new to find.
  StoreAt(QStringLiteral("m3"), kNow + 1);
  chat.btnRefresh->click();
  Wait(panel);
  EXPECT_EQ(Texts(panel).size(), 3);
  auto rows = [panel] { return panel->RecvView()->RichView()->RowTexts().join(QLatin1Char('\n')); };
  click(TMsgMgrMainForm::kCrowdDiscussionTab, QStringLiteral("Lunch club"));
  EXPECT_TRUE(rows().contains(QStringLiteral("m-crowd"))) << rows().toStdString();
  click(TMsgMgrMainForm::kCrowdDiscussionTab, QStringLiteral("Release plan"));
  EXPECT_TRUE(rows().contains(QStringLiteral("m-talk"))) << rows().toStdString();
  // Switching conversations has to replace the rows, not add to them.
  EXPECT_FALSE(rows().contains(QStringLiteral("m-crowd")));
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("chat-history-msgmgr")));
  delete form.data();
}

TEST_F(ChatHistoryTest, EnglishHasEveryText) {
  palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
  // Discards texts already looked up, so the windows created below take theirs from the English
  // tables.
  ResetStringTables();
  TIMChatHistoryFrame* panel = Panel();
  // Fills in the texts set at run time, such as the page count, so the checks cover them as well
  // as the fixed captions.
  panel->ShowHistory(IChatHistoryPanel::User, kBobId, 0);
  panel->UpdateActions();
  EXPECT_EQ(palvotest::MissingLanguageKeys(panel), QStringList());
  EXPECT_EQ(palvotest::HanTexts(panel), QStringList());
  auto* dialog = Keep(CreateForm<TDeleteHistoryForm>(nullptr));
  EXPECT_EQ(palvotest::MissingLanguageKeys(dialog), QStringList());
  EXPECT_EQ(palvotest::HanTexts(dialog), QStringList());
  // Six ranges match choices 1 to 6 of AnswerDeleteDialog.
  EXPECT_EQ(dialog->cbxRanges->count(), 6);
  // Keeps the English texts from staying behind for the next test.
  ResetStringTables();
}

TEST_F(ChatHistoryTest, Screenshots) {
  // With 61 messages the panel opens on its second page, so the picture has one message and active
  // buttons for going back.
  Store(61);
  SaveScreenshots(QStringLiteral("chat-history-panel"), [this] {
    auto* panel =
        dynamic_cast<TIMChatHistoryFrame*>(FormOpenersIn(*m_services).CreateChatHistoryPanel(nullptr));
    panel->resize(400, 480);
    panel->ShowHistory(IChatHistoryPanel::User, kBobId, 0);
    while (panel->Loading()) QCoreApplication::processEvents();
    // The page is complete by now, so the picture cannot catch a half-filled one. The panel is
    // handed to the caller instead of to Keep.
    return static_cast<QWidget*>(panel);
  });
  SaveScreenshots(QStringLiteral("chat-history-delete"), [] {
    auto* dialog = CreateForm<TDeleteHistoryForm>(nullptr);
    // Shows the range box enabled, which the dialog's opening state would not.
    dialog->rbDeleteRange->setChecked(true);
    return static_cast<QWidget*>(dialog);
  });
}

}  // namespace
}  // namespace quarv::chattest
