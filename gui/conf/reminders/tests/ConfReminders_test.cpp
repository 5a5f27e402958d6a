// The toasts and the question around a conference: one invitation toast per
// inviter and conference, entering and ignoring, the notice toast, the
// kicked toast (a box for a guest), the no-disturb question and the sound
// settings it keeps; their texts and screenshots.

#include <QCheckBox>

#include "ConfTest.h"
#include "quarv/ConfConfirmNoDisturbFrm.h"
#include "quarv/ConfInviteReminderFrm.h"
#include "quarv/ConfKickedReminderFrm.h"
#include "quarv/ConfNotifyReminderFrm.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/UIQMsgs.h"

namespace quarv::conftest {
namespace {

class ConfRemindersTest : public ConfTest {
 protected:
  // Hidden toasts are left out, so the counts in the tests are of what the user would see.
  static QList<TConfInviteReminderForm*> Invites() {
    QList<TConfInviteReminderForm*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TConfInviteReminderForm*>(widget); form != nullptr && form->isVisible())
        found << form;
    return found;
  }
  // Two steps in this order: the posted close messages run first and may schedule deletions, then
  // the deletions are carried out. processEvents alone does not handle deferred deletes when no
  // event loop is running, and closed forms would still be found.
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(ConfRemindersTest, OneInvitationToastPerInviterAndConference) {
  TConfInviteReminderForm::ShowInvite(bob, kSubject, kConfId);
  TConfInviteReminderForm::ShowInvite(bob, kSubject, kConfId);
  EXPECT_EQ(Invites().size(), 1);
  TConfInviteReminderForm::ShowInvite(carol, kSubject, kConfId);
  TConfInviteReminderForm::ShowInvite(bob, QStringLiteral("Other"), kConfId + 1);
  // Bob and Carol for kConfId and Bob for kConfId + 1 make three different pairs.
  EXPECT_EQ(Invites().size(), 3);
  // My own invitation shows nothing.
  EXPECT_EQ(TConfInviteReminderForm::ShowInvite(m_app->Me(), kSubject, kConfId), nullptr);
  TConfInviteReminderForm* toast = TConfInviteReminderForm::FindFor(bob, kConfId);
  ASSERT_NE(toast, nullptr);
  // The title is the inviter's display name, not the general caption that Translate sets first.
  EXPECT_EQ(toast->windowTitle(), QStringLiteral("Bob"));
  EXPECT_EQ(toast->lblInfo->text(), WideFormat(ConfStr().RecvJoinConfInviteFmt, kSubject));
  EXPECT_FALSE(toast->AutoClose());
  // Twice the time after which an ordinary notice closes, so a toast that obeyed the timer would
  // be gone by now.
  m_clock.Advance(TBaseReminderForm::kAutoCloseMs * 2);
  Settle();
  EXPECT_EQ(Invites().size(), 3);
  // The conference's window closes the toasts of that conference only.
  TConfInviteReminderForm::CloseInvites(kConfId);
  Settle();
  // Two of the three toasts belong to kConfId. The one left is Bob's for kConfId + 1, which is why
  // deleting Bob below empties the list.
  EXPECT_EQ(Invites().size(), 1);
  // A deleted inviter closes his.
  TImUserDestroyedMsg gone;
  gone.UserID = kBobId;
  m_app->Bus().Send(gone);
  Settle();
  EXPECT_TRUE(Invites().isEmpty());
}

// Entering refused by the enter check keeps the toast; allowed, the
// request goes out and the toast closes. Ignoring drops the inviter's
// invitations and closes it.
TEST_F(ConfRemindersTest, EnteringOrIgnoringAnInvitation) {
  // The invitation is for a conference other than the one whose window is opened next, so that
  // window stands in the way of entering.
  TConfInviteReminderForm* toast = TConfInviteReminderForm::ShowInvite(bob, kSubject, kConfId + 1);
  OpenWindow();
  CloseQuestions();
  // Boxes raised while the window opened are dropped, so the single box expected below can only
  // come from the refused attempt.
  boxes.clear();
  // No request may go out when entering is refused.
  EXPECT_TRUE(RequestsOf(QStringLiteral("ConfEnter"), [&] { toast->lblAcceptClick(); }).isEmpty());
  Settle();
  EXPECT_EQ(Invites().size(), 1);
  EXPECT_EQ(boxes.size(), 1);
  // With the window gone the obstacle is removed. The same toast is then clicked again, which
  // shows that the refusal left it usable.
  PostWindowMessage(TConfMainForm::GetConfMainForm(), kWmClose, 100, 100);
  Settle();

  EXPECT_EQ(RequestsOf(QStringLiteral("ConfEnter"), [&] { toast->lblAcceptClick(); }),
            QStringList{QStringLiteral("ConfEnter(%1)").arg(kConfId + 1)});
  Settle();
  EXPECT_TRUE(Invites().isEmpty());

  toast = TConfInviteReminderForm::ShowInvite(carol, kSubject, kConfId);
  TGroupUserInviteMsg invite;
  invite.GroupType = gtConf;
  // Gives the ignore link something to remove. The assertion after it makes sure the reminder is
  // really there, since the later check for its absence would otherwise prove nothing.
  MsgReminderMgr().PushReminder(carol, TConfInviteReminderMsg::StaticClassInfo(), invite);
  ASSERT_TRUE(MsgReminderMgr().HasReminder(carol));
  // Sent as a key press rather than a direct call, so the event filter is tested along with the
  // action.
  QTest::keyClick(toast->lblRefuse, Qt::Key_Space);
  Settle();
  EXPECT_FALSE(MsgReminderMgr().HasReminder(carol));
  EXPECT_TRUE(Invites().isEmpty());
}

// The notice toast: one per announcing user, closed by itself; never mine.
TEST_F(ConfRemindersTest, TheNoticeToastIsReusedAndClosesByItself) {
  TConfNotifyReminderForm* first =
      TConfNotifyReminderForm::ShowNotify(bob, kSubject, QStringLiteral("2026-12-28 09:00:00"));
  TConfNotifyReminderForm* second =
      TConfNotifyReminderForm::ShowNotify(bob, QStringLiteral("Next"), QStringLiteral("2026-12-29 09:00:00"));
  // The same pointer proves reuse; the texts below prove that the reused toast was refilled with
  // the second notice.
  EXPECT_EQ(first, second);
  EXPECT_TRUE(second->lblConfNotifyInfo->text().contains(QStringLiteral("Next")));
  EXPECT_TRUE(second->lblConfNotifyInfo->text().contains(QStringLiteral("2026-12-29 09:00:00")));
  EXPECT_EQ(TConfNotifyReminderForm::ShowNotify(m_app->Me(), kSubject, QString()), nullptr);
  // One full period is enough here, while the invitation toast outlives two.
  m_clock.Advance(TBaseReminderForm::kAutoCloseMs);
  Settle();
  EXPECT_EQ(TConfNotifyReminderForm::FindFor(bob), nullptr);
}

// A registered user gets the kicked toast; a guest a box on the window.
TEST_F(ConfRemindersTest, AKickedGuestSeesABox) {
  QWidget window;
  TConfKickedReminderForm* toast = TConfKickedReminderForm::ShowKicked(&window, 0, kConfId);
  ASSERT_NE(toast, nullptr);
  // A second call for the same conference has to return the open toast.
  EXPECT_EQ(TConfKickedReminderForm::ShowKicked(&window, 0, kConfId), toast);
  EXPECT_TRUE(boxes.isEmpty());
  // Changing the account type turns the same user into a guest, so nothing else differs between
  // the two cases.
  m_app->Me()->BaseInfo().AccountType = 2;
  EXPECT_EQ(TConfKickedReminderForm::ShowKicked(&window, 0, kConfId + 1), nullptr);
  // Exactly one box, with the text formatted as for the toast: the two earlier calls added none.
  EXPECT_EQ(boxes, QStringList{WideFormat(ConfStr().MeBePleaseLeaveConfFmt, TPalvofn::GetErrorText(0))});
}

// The question: unticked leaves the sound switches; ticked silences them
// until the conference window goes, which puts them back.
TEST_F(ConfRemindersTest, TheNoDisturbQuestionKeepsTheSoundSettings) {
  // Both answers start with the switches off, so the values after OK come from the answer alone.
  for (const bool ticked : {false, true}) {
    m_app->SetDisableAllSounds(false);
    m_app->SetDisableTrayIconFlash(false);
    TConfMainForm* form = OpenWindow();
    // The question is looked for only after pending events have run.
    QCoreApplication::processEvents();
    auto* question = TQuarvVclfn::FindForm<TConfConfirmNoDisturbForm>();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->cbNoDisturbMode->isChecked());
    // Starts at zero in each pass, so the message is expected once when ticked and not at all when
    // unticked.
    int entered = 0;
    QObject owner;
    m_app->Bus().AddListener<TUIConfEnterNoDisturbModeMsg>(&owner,
                                                           [&](TUIConfEnterNoDisturbModeMsg&) { ++entered; });
    question->cbNoDisturbMode->setChecked(ticked);
    // Return reaches the default button and so OkClick, the way the keyboard user answers.
    QTest::keyClick(question, Qt::Key_Return);
    Settle();
    EXPECT_EQ(TQuarvVclfn::FindForm<TConfConfirmNoDisturbForm>(), nullptr);
    EXPECT_EQ(m_app->DisableAllSounds(), ticked);
    EXPECT_EQ(m_app->DisableTrayIconFlash(), ticked);
    EXPECT_EQ(m_app->IsNoDisturb(), ticked);
    EXPECT_EQ(entered, ticked ? 1 : 0);
    PostWindowMessage(form, kWmClose, 100, 100);
    Settle();
    // In the ticked pass this shows the switches being put back to the values Enter kept, not
    // merely left alone.
    EXPECT_FALSE(m_app->DisableAllSounds());
    EXPECT_FALSE(m_app->DisableTrayIconFlash());
  }
  // The window going or the connection lost closes the question unticked.
  TConfMainForm* form = OpenWindow();
  QCoreApplication::processEvents();
  ASSERT_NE(TQuarvVclfn::FindForm<TConfConfirmNoDisturbForm>(), nullptr);
  // The box is still ticked at this point. The sounds staying on shows that a lost connection does
  // not count as a yes.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  Settle();
  EXPECT_EQ(TQuarvVclfn::FindForm<TConfConfirmNoDisturbForm>(), nullptr);
  EXPECT_FALSE(m_app->DisableAllSounds());
  PostWindowMessage(form, kWmClose, 100, 100);
  Settle();
}

// The toasts take no focus from the window the user works in.
TEST_F(ConfRemindersTest, TheToastsNeverTakeTheFocus) {
  // Functions rather than ready windows, so each toast is created only when its turn comes.
  const std::function<QWidget*()> shows[] = {
      [this] { return TConfInviteReminderForm::ShowInvite(bob, kSubject, kConfId); },
      [this] {
        return TConfNotifyReminderForm::ShowNotify(bob, kSubject, QStringLiteral("2026-12-28 09:00:00"));
      },
      [] { return TConfKickedReminderForm::ShowKicked(nullptr, 0, kConfId); },
  };
  for (const auto& show : shows) {
    QWidget* toast = show();
    ASSERT_NE(toast, nullptr);
    // The attribute is checked besides the active window, because it is what tells Qt to show a
    // window without activating it.
    EXPECT_TRUE(toast->testAttribute(Qt::WA_ShowWithoutActivating)) << toast->objectName().toStdString();
    EXPECT_NE(QApplication::activeWindow(), toast);
  }
}

TEST_F(ConfRemindersTest, TextsAndScreenshots) {
  // Both loops use this table. Its functions build a fresh window each time, as the first loop
  // closes them all before the language changes.
  const std::pair<const char*, std::function<QWidget*()>> windows[] = {
      {"toast-invite", [this] { return TConfInviteReminderForm::ShowInvite(bob, kSubject, kConfId); }},
      {"toast-notify",
       [this] {
         return TConfNotifyReminderForm::ShowNotify(bob, kSubject, QStringLiteral("2026-12-28 09:00:00"));
       }},
      {"toast-kicked", [] { return TConfKickedReminderForm::ShowKicked(nullptr, 203, kConfId); }},
      {"nodisturb-question", [] { return TConfConfirmNoDisturbForm::ShowConfirm(nullptr, nullptr); }},
  };
  for (const auto& [name, make] : windows) {
    QWidget* window = make();
    EXPECT_EQ(palvotest::MissingLanguageKeys(window), QStringList()) << name;
    window->close();
    Settle();
    CloseAll();
  }
  // The scope object lives to the end of the test, so the whole second loop runs in English. The
  // string tables are reset after the switch, not before it.
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  ResetStringTables();
  for (const auto& [name, make] : windows) {
    QWidget* window = make();
    QCoreApplication::processEvents();
    // Any Chinese text still found in an English window is one that was not translated.
    EXPECT_EQ(palvotest::HanTexts(window), QStringList()) << name;
    EXPECT_TRUE(
        palvotest::SaveWindowScreenshot(window, QStringLiteral("%1-Default-en_us").arg(QLatin1String(name))));
    // Leaves no window open for the next entry, where a toast could otherwise be reused or
    // overlap.
    CloseAll();
  }
}

}  // namespace
}  // namespace quarv::conftest
