// The dialer offscreen against the application core's test folder: Babbro
// records the SIP requests, the SIP events are injected as an endpoint
// would post them; the user database in a fresh folder, the manual clock,
// sounds recorded. Placed, answered, missed and failed calls with their
// list entries, hanging up with and without an answer, digits while
// talking, the mobile rule and SMS, volumes and mutes, closing, a lost
// connection, a withdrawn right, the lists and their menu, the openers,
// the language entries, both skins and the screenshots.

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "PhoneTest.h"
#include "RecordingSoundOutput.h"
#include "quarv/AddPhoneFriendFrm.h"
#include "quarv/ConfigClasses.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiTimer.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/Phone.h"
#include "quarv/PhoneAddFriendToFrm.h"
#include "quarv/PhoneListBox.h"
#include "quarv/PhoneMainFrm.h"
#include "quarv/SMSNewFram.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/SipMsgs.h"
#include "quarv/SoundPlayer.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VolumeTrackBar.h"

namespace quarv::servicestest {
namespace {

using TCallState = TPhoneMainForm::TCallState;
// The recorder lists played files by path, so two distinct paths let a test tell the ring from a
// key click in sounds.
const QString kRing = QStringLiteral("/sounds/ring.wav");
const QString kKey = QStringLiteral("/sounds/key.wav");

// Drives a real dialer window from three sides: its buttons and keys, SIP events injected through
// the helpers below, and a clock that a test moves by hand. The effects are read back as recorded
// requests, sounds and message boxes, as list contents, and as rows of SipHistories. A test that
// opens a window may leave it open, since TearDown deletes it.
class PhoneDialerTest : public PhoneTest {
 protected:
  // SetUp depends on this factory: CurrentMyConfig() has to be non-null once PhoneTest::SetUp has
  // returned.
  void BeforeLogIn() override { InstallMyConfigFactory(*m_services); }
  void SetUp() override {
    PhoneTest::SetUp();
    // Set before a window is opened, so that call times and the hang-up limit move only with
    // m_clock.Advance and the expected seconds are exact.
    m_services->ManualClock = &m_clock;
    // The output gets a pointer to sounds and writes there. The player is also kept in m_player,
    // because a looping ring appears once in sounds and its end can be seen only through
    // Looping().
    m_player = std::make_shared<TSoundPlayer>(std::make_unique<appcoretest::TRecordingOutput>(&sounds));
    m_services->Provide<TSoundPlayer>(m_player);
    ASSERT_NE(CurrentMyConfig(), nullptr);
    // A reference into the current configuration, so the two paths set below are the ones the
    // dialer reads later.
    TSysSoundInfo& config = CurrentMyConfig()->SysSoundInfo();
    config.MediaInviteSoundFile = kRing;
    config.PhoneKeySoundFile = kKey;
    // The tests compare the complete content of this table, so each one has to start with no rows.
    Sql(QStringLiteral("delete from SipHistories"));
  }
  // The windows go first, while the clock, the player and the services they use still exist; the
  // base class takes its part down last. FindForm gives one window at a time, hence the loop until
  // it returns null.
  void TearDown() override {
    while (auto* form = TQuarvVclfn::FindForm<TPhoneMainForm>()) delete form;
    // topLevelWidgets() returns its list by value, so deleting a note inside the loop does not
    // disturb the iteration. The test of the withdrawn right leaves such a note behind.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* note = qobject_cast<TSimpleTextReminderForm*>(widget)) delete note;
    PhoneTest::TearDown();
  }

  // With no contact and an empty number the window opens idle; with a number, ShowAndCall dials at
  // once.
  TPhoneMainForm* Open() { return TPhoneMainForm::ShowAndCall(nullptr, QString()); }

  // An event as the endpoint posts it, once the window has seen it.
  void Invite(const QString& uri) {
    // The parameters are read by position, so the URI has to come before the flag. InjectAndWait
    // returns after the message of the named type has gone through, which lets a test check the
    // window on the next line.
    InjectAndWait<TSipImChatInviteMsg>(hubrix::msg::kOnSipAudioChatInvite,
                                       ParamXml().AddString(uri.toStdString()).AddBool(false).ToString());
  }
  void Accepted(const QString& uri) {
    InjectAndWait<TSipImChatAcceptedMsg>(hubrix::msg::kOnSipAudioChatAccepted,
                                         ParamXml().AddString(uri.toStdString()).AddBool(false).ToString());
  }
  // The error code travels with the URI. The dialer turns it into a message box with
  // TPalvofn::GetErrorText, unless the user is already hanging up.
  void Failed(const QString& uri, int error) {
    InjectAndWait<TSipImChatFailureMsg>(hubrix::msg::kOnSipChatFailure,
                                        ParamXml().AddString(uri.toStdString()).AddInt(error).ToString());
  }
  // Ends a call in whatever state it is, ringing or talking. What the history then says depends on
  // whether Accepted, or an answer on this side, came before.
  void Closed(const QString& uri) {
    InjectAndWait<TSipImChatClosedMsg>(hubrix::msg::kOnSipAudioChatClosed,
                                       ParamXml().AddString(uri.toStdString()).ToString());
  }
  // The stored rows: "<number> <direction> <connected> <seconds>", newest first.
  QStringList Rows() {
    // Sql returns one line per row with "|" between the columns, which become blanks here:
    // "139|0|1|7" reads "139 0 1 7". Direction is 0 for a placed call and 1 for an incoming one;
    // Connected is 1 once the call was answered.
    const QString out = Sql(QStringLiteral(
        "select PhoneNumber, Direction, Connected, LastChatSec from SipHistories order by ID desc"));
    QStringList rows;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      rows << QString(line).replace(QLatin1Char('|'), QLatin1Char(' '));
    return rows;
  }
  // The numbers as the list box holds them, in display order with the newest first. Rows() shows
  // the stored side, so the two together prove that window and database agree.
  static QStringList Numbers(const TPhoneListBox* list) {
    QStringList numbers;
    for (int i = 0; i < list->Phones().GetCount(); ++i)
      numbers << list->Phones().GetItem(i)->HistoryRecord().PhoneNumber;
    return numbers;
  }

  // The windows' timers run on this clock, so it has to outlive them; TearDown deletes the windows
  // while the fixture's members are still there.
  TManualGuiClock m_clock;
  std::shared_ptr<TSoundPlayer> m_player;
  // Grows in the order of playing and is not emptied by the fixture between steps, so a test
  // clears it before the part it wants to compare.
  QStringList sounds;
};

// Both cases let 10 seconds pass after dialling and differ only in an answer after the third. The
// answered call stores the 7 seconds since the answer, the other one the full 3 + 7 = 10 seconds
// of calling.
TEST_F(PhoneDialerTest, APlacedCallIsListedWithItsTalkTime) {
  const struct Case {
    const char* what;
    bool answered;
    QString row;
  } cases[] = {
      {"answered after 3 s, talked 7 s", true, kBobMobile + QStringLiteral(" 0 1 7")},
      {"never answered, 10 s", false, kBobMobile + QStringLiteral(" 0 0 10")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPhoneMainForm* form = Open();
    const QStringList made = Requests([&] {
      // The blanks around the number must not reach the endpoint: the request expected below holds
      // the bare number.
      form->edtNumber->setText(QLatin1Char(' ') + kBobMobile + QLatin1Char(' '));
      form->btnCall->click();
    });
    // The whole list is compared, so the order counts too: first the invitation, then both mutes
    // switched off, which gives a new call open microphone and speaker.
    EXPECT_EQ(made, (QStringList{QStringLiteral("SipInviteChat(%1|0)").arg(kBobMobile),
                                 QStringLiteral("SipMuteMic(0)"), QStringLiteral("SipMuteSpeaker(0)")}));
    EXPECT_EQ(form->State(), TCallState::Calling);
    // Only the number was typed; the name comes from looking it up among the contacts.
    EXPECT_EQ(form->CallName(), QStringLiteral("Bob"));
    EXPECT_EQ(form->lblCallingState->text(), QStringLiteral("正在呼叫..."));
    EXPECT_TRUE(form->pnlCalling->isVisible());
    // The row exists from dialling on, with 0 seconds, and the end of the call updates it. That is
    // why there is still exactly one row after Closed.
    EXPECT_EQ(Rows(), QStringList{kBobMobile + QStringLiteral(" 0 0 0")}) << "stored when dialled";
    m_clock.Advance(3000);
    EXPECT_EQ(form->lblCallingTime->text(), QStringLiteral("00:00:03"));
    // Events of another number change nothing.
    Accepted(kPatMobile);
    // The URI decides whether an event belongs to the running call. Without that comparison Pat's
    // Closed would end Bob's call here.
    Closed(kPatMobile);
    EXPECT_EQ(form->State(), TCallState::Calling);
    if (c.answered) {
      Accepted(kBobMobile);
      EXPECT_EQ(form->State(), TCallState::Talking);
      EXPECT_EQ(form->lblCallingState->text(), QStringLiteral("正在通话"));
      // The count starts anew with the answer, so these 7 seconds alone end up in the row and not
      // the 3 before.
      m_clock.Advance(7000);
    } else {
      // The same 7 seconds without an answer are added to the 3 already spent calling.
      m_clock.Advance(7000);
    }
    Closed(kBobMobile);
    EXPECT_EQ(form->State(), TCallState::Idle);
    EXPECT_FALSE(form->pnlCalling->isVisible());
    // After the end the window turns to the list that holds the finished call, here the one of
    // placed calls.
    EXPECT_EQ(form->ShownList(), TPhoneMainForm::kDialedList);
    EXPECT_EQ(Numbers(form->DialedList), QStringList{kBobMobile});
    EXPECT_EQ(Rows(), QStringList{c.row});
    // The next case expects exactly one row and a window without earlier entries, so both the
    // window and the table start fresh.
    delete form;
    Sql(QStringLiteral("delete from SipHistories"));
  }
}

// The caller rings for 2 or 4 seconds. An answered call stores only the time after the answer and
// goes to the answered list, while one given up stores the ringing time and goes to the missed
// list.
TEST_F(PhoneDialerTest, AnIncomingCallRingsAndEndsAnsweredOrMissed) {
  const struct Case {
    const char* what;
    bool answer;
    int list;
    QString row;
  } cases[] = {
      {"answered after 2 s, talked 5 s", true, TPhoneMainForm::kAnsweredList,
       kPatMobile + QStringLiteral(" 1 1 5")},
      {"given up after 4 s", false, TPhoneMainForm::kMissedList, kPatMobile + QStringLiteral(" 1 0 4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPhoneMainForm* form = Open();
    // The second case would otherwise still see the ring of the first.
    sounds.clear();
    Invite(kPatMobile);
    EXPECT_EQ(sounds, QStringList{kRing});
    // The ring is one looping sound, so it stands in the list once however long it rings;
    // answering or the caller's end has to stop it.
    EXPECT_TRUE(m_player->Looping());
    EXPECT_EQ(form->State(), TCallState::Calling);
    EXPECT_TRUE(form->Incoming());
    EXPECT_EQ(form->lblCallingState->text(), QStringLiteral("收到呼叫"));
    // One button serves both directions: while a call comes in it answers instead of dialling, and
    // its tool tip changes with it.
    EXPECT_EQ(form->btnCall->toolTip(), QStringLiteral("接听"));
    EXPECT_TRUE(form->btnCall->isVisible());
    EXPECT_FALSE(form->btnDialPanel->isVisible());
    // A second call meanwhile changes nothing, plays nothing, sends nothing.
    const QStringList during = Requests([&] { Invite(kBobMobile); });
    EXPECT_EQ(during, QStringList());
    EXPECT_EQ(sounds, QStringList{kRing});
    // Had the second invitation replaced the URI, answering would accept Bob's call and Pat's
    // Closed would no longer match.
    EXPECT_EQ(form->CallURI(), kPatMobile);
    if (c.answer) {
      // These 2 seconds of ringing must not show in the row, which expects 5.
      m_clock.Advance(2000);
      // Enter on the window does the same as the call button, so the accept request has to go out
      // exactly once.
      EXPECT_EQ(Requests([&] { QTest::keyClick(form, Qt::Key_Return); }),
                QStringList{QStringLiteral("SipAcceptChat(%1|0)").arg(kPatMobile)});
      EXPECT_FALSE(m_player->Looping()) << "answering stops the ring";
      EXPECT_EQ(form->State(), TCallState::Talking);
      // With the call answered there is nothing left to accept, so the call button makes room for
      // the one that hangs up.
      EXPECT_FALSE(form->btnCall->isVisible());
      EXPECT_TRUE(form->btnCloseChat->isVisible());
      m_clock.Advance(5000);
    } else {
      m_clock.Advance(4000);
    }
    Closed(kPatMobile);
    EXPECT_FALSE(m_player->Looping());
    EXPECT_EQ(form->State(), TCallState::Idle);
    EXPECT_EQ(form->ShownList(), c.list);
    // List maps the same constants that ShownList returns to the list boxes, so one value in the
    // table covers both the visible list and its content.
    EXPECT_EQ(Numbers(form->List(c.list)), QStringList{kPatMobile});
    EXPECT_EQ(form->List(c.list)->Phones().GetItem(0)->UserName, QStringLiteral("Pat"));
    EXPECT_EQ(Rows(), QStringList{c.row});
    delete form;
    Sql(QStringLiteral("delete from SipHistories"));
  }
}

// Hanging up only sends a request; the call ends in the window when the other side's end arrives,
// when a failure arrives, or when kHangUpLimitMs has passed. The three parts below take these ways
// in turn on the same window.
TEST_F(PhoneDialerTest, HangingUpWaitsForTheEndButNotForEver) {
  TPhoneMainForm* form = TPhoneMainForm::ShowAndCall(nullptr, kBobMobile);
  Accepted(kBobMobile);
  m_clock.Advance(2000);
  EXPECT_EQ(Requests([&] { form->btnCloseChat->click(); }),
            QStringList{QStringLiteral("SipCloseChat(%1)").arg(kBobMobile)});
  EXPECT_TRUE(form->HangingUp());
  // One millisecond before the limit the window still has to wait, which pins the limit from
  // below; the next part pins it from above.
  m_clock.Advance(TPhoneMainForm::kHangUpLimitMs - 1);
  EXPECT_EQ(form->State(), TCallState::Talking) << "the call view stays until the end arrives";
  Closed(kBobMobile);
  EXPECT_EQ(form->State(), TCallState::Idle);
  // The 6 seconds go beyond the 2 before the click: the wait for the end counts as talk time. A
  // different kHangUpLimitMs therefore changes this number.
  EXPECT_EQ(Rows(), QStringList{kBobMobile + QStringLiteral(" 0 1 6")});
  // Nothing answers: the call ends here after the limit.
  form->edtNumber->setText(kPatMobile);
  form->btnCall->click();
  form->btnCloseChat->click();
  // No Closed is injected, so only the timer can bring the window back to idle and clear
  // HangingUp.
  m_clock.Advance(TPhoneMainForm::kHangUpLimitMs);
  EXPECT_EQ(form->State(), TCallState::Idle);
  EXPECT_FALSE(form->HangingUp());
  EXPECT_EQ(Numbers(form->DialedList), (QStringList{kPatMobile, kBobMobile}));
  // A failure while hanging up shows nothing; otherwise its error text.
  form->edtNumber->setText(kPatMobile);
  form->btnCall->click();
  // The user has already given the call up, so the failure that follows ends it without a box.
  form->btnCloseChat->click();
  Failed(kPatMobile, 1);
  EXPECT_EQ(form->State(), TCallState::Idle);
  EXPECT_EQ(boxes, QStringList());
  form->edtNumber->setText(kPatMobile);
  form->btnCall->click();
  // Sent before the matching failure, to show that the URI is compared here as well and no box
  // appears for a foreign number.
  Failed(kBobMobile, 1);
  EXPECT_EQ(form->State(), TCallState::Calling) << "another number's failure";
  Failed(kPatMobile, 1);
  EXPECT_EQ(form->State(), TCallState::Idle);
  // The single box also proves that neither the failure after hanging up nor the one for Bob's
  // number left one.
  EXPECT_EQ(boxes, QStringList{TPalvofn::GetErrorText(1)});
  EXPECT_EQ(Rows().first(), kPatMobile + QStringLiteral(" 0 0 0")) << "the entry keeps what was stored";
}

// During a call the keys are tones for the other side and do not edit the number box; after the
// call the same keys fill the box again.
TEST_F(PhoneDialerTest, DigitsWhileTalkingGoToTheOtherSideOneEach) {
  TPhoneMainForm* form = TPhoneMainForm::ShowAndCall(nullptr, kBobMobile);
  Accepted(kBobMobile);
  // Drops what opening the call may have played, so that the five presses are counted alone.
  sounds.clear();
  const QStringList made = Requests([&] {
    QTest::keyClicks(form, QStringLiteral("12#"));
    // Index 9 of the pad is the star key, as the fourth request shows; the index is not the digit.
    form->btnNumbers[9]->click();
    // Backspace has no tone to send: five presses give five key sounds but four requests.
    QTest::keyClick(form, Qt::Key_Backspace);
  });
  EXPECT_EQ(made, (QStringList{QStringLiteral("SipSecondDial(%1|1)").arg(kBobMobile),
                               QStringLiteral("SipSecondDial(%1|2)").arg(kBobMobile),
                               QStringLiteral("SipSecondDial(%1|#)").arg(kBobMobile),
                               QStringLiteral("SipSecondDial(%1|*)").arg(kBobMobile)}));
  EXPECT_EQ(sounds, (QStringList{kKey, kKey, kKey, kKey, kKey})) << "each key sounds, backspace too";
  // Idle, the keys fill the box and send nothing, typed on a list too.
  Closed(kBobMobile);
  form->DialedList->setFocus();
  // The focus is on the list, so the keys have to be passed on to the number box. The exact text
  // afterwards shows that Bob's number was no longer in it.
  EXPECT_EQ(Requests([&] { QTest::keyClicks(form->DialedList, QStringLiteral("0755")); }), QStringList());
  EXPECT_EQ(form->edtNumber->text(), QStringLiteral("0755"));
  form->btnBkSp->click();
  EXPECT_EQ(form->edtNumber->text(), QStringLiteral("075"));
}

TEST_F(PhoneDialerTest, TheMobileRuleEnablesSMSAndA12DigitNumberLosesItsLead) {
  // A mobile number has 11 digits and starts with 13, 15 or 18, or has 12 with a 0 before such a
  // number. So "01391234567" fails although it has 11 digits, for it starts with 01, and
  // "023912345678" fails because 23 follows its 0. Ten digits, a letter or an empty text fail as
  // well.
  const struct Case {
    QString number;
    bool mobile;
  } cases[] = {
      {QStringLiteral("13912345678"), true},   {QStringLiteral("15912345678"), true},
      {QStringLiteral("18912345678"), true},   {QStringLiteral("013912345678"), true},
      {QStringLiteral("01391234567"), false},  {QStringLiteral("14912345678"), false},
      {QStringLiteral("1391234567"), false},   {QStringLiteral("1391234567a"), false},
      {QStringLiteral("023912345678"), false}, {QString(), false},
  };
  TPhoneMainForm* form = Open();
  for (const Case& c : cases) {
    // The rule and the button are held against the same table, so the button cannot drift away
    // from IsDialerMobileNumber when either is changed.
    EXPECT_EQ(TPhoneMainForm::IsDialerMobileNumber(c.number), c.mobile) << c.number.toStdString();
    form->edtNumber->setText(c.number);
    EXPECT_EQ(form->btnSendSMS->isEnabled(), c.mobile) << c.number.toStdString();
  }
  // Twelve digits in the box, while the message window must receive the 11 without the leading 0.
  form->edtNumber->setText(QStringLiteral("0") + kBobMobile);
  form->btnSendSMS->click();
  TSMSMainForm* sms = TQuarvVclfn::FindForm<TSMSMainForm>();
  ASSERT_NE(sms, nullptr);
  EXPECT_EQ(sms->NewPage()->PhoneNumbers(), QStringList{kBobMobile});
  // A friend needs no "add as friend"; a stranger does.
  form->edtNumber->setText(kBobMobile);
  // The button follows the text of the box: each change is compared with the numbers of the
  // contacts.
  EXPECT_FALSE(form->btnAddFriend->isEnabled());
  form->edtNumber->setText(kStranger);
  EXPECT_TRUE(form->btnAddFriend->isEnabled());
}

// Each control needs a running call, and each slider also needs its own side not muted. Clicks,
// reports from the endpoint and slider moves are checked one after the other, with the state
// carried on from step to step.
TEST_F(PhoneDialerTest, VolumeControlsFollowTheStateAndTheMutes) {
  TPhoneMainForm* form = Open();
  EXPECT_FALSE(form->btnMicVolume->isEnabled());
  EXPECT_FALSE(form->trbSpkVolume->isEnabled());
  form->edtNumber->setText(kBobMobile);
  form->btnCall->click();
  EXPECT_TRUE(form->btnMicVolume->isEnabled());
  EXPECT_TRUE(form->trbMicVolume->isEnabled());
  // Muting one side blocks its own slider only; the speaker's stays usable until it is muted too.
  EXPECT_EQ(Requests([&] { form->btnMicVolume->click(); }), QStringList{QStringLiteral("SipMuteMic(1)")});
  EXPECT_TRUE(form->MicMuted());
  EXPECT_FALSE(form->trbMicVolume->isEnabled());
  EXPECT_TRUE(form->trbSpkVolume->isEnabled());
  EXPECT_EQ(Requests([&] { form->btnSpkVolume->click(); }), QStringList{QStringLiteral("SipMuteSpeaker(1)")});
  EXPECT_FALSE(form->trbSpkVolume->isEnabled());
  // The endpoint's reports.
  InjectAndWait<TSipMicMuteChangedMsg>(hubrix::msg::kOnSipAudioMicMute, ParamXml().AddBool(false).ToString());
  EXPECT_FALSE(form->MicMuted());
  EXPECT_TRUE(form->trbMicVolume->isEnabled());
  InjectAndWait<TSipSpkMuteChangedMsg>(hubrix::msg::kOnSipAudioSpeakerMute,
                                       ParamXml().AddBool(false).ToString());
  EXPECT_TRUE(form->trbSpkVolume->isEnabled());
  // The reported maximum moves the slider itself, while the level further down is a separate value
  // read with Level().
  InjectAndWait<TSipMicMaxVolumeReportMsg>(hubrix::msg::kOnSipAudioMicMaxVolume,
                                           ParamXml().AddInt(40).ToString());
  InjectAndWait<TSipSpkMaxVolumeReportMsg>(hubrix::msg::kOnSipAudioSpeakerMaxVolume,
                                           ParamXml().AddInt(70).ToString());
  EXPECT_EQ(form->trbMicVolume->value(), 40);
  EXPECT_EQ(form->trbSpkVolume->value(), 70);
  // The speaker's level comes first and the microphone's second: 30 has to arrive at the speaker's
  // slider and 20 at the microphone's. Different numbers make a swap visible.
  InjectAndWait<TSipCurrentLevelMsg>(hubrix::msg::kOnSipAudioCurrentLevel,
                                     ParamXml().AddInt(30).AddInt(20).ToString());
  EXPECT_EQ(form->trbSpkVolume->Level(), 30);
  EXPECT_EQ(form->trbMicVolume->Level(), 20);
  // A release of the left button on a slider sends its place.
  const QStringList made = Requests([&] {
    // Exactly one request per slider is expected, carrying the place the slider has when the
    // button is released.
    form->trbMicVolume->setValue(55);
    QTest::mouseRelease(form->trbMicVolume, Qt::LeftButton);
    form->trbSpkVolume->setValue(65);
    QTest::mouseRelease(form->trbSpkVolume, Qt::LeftButton);
    // Posted work has to run before Requests stops collecting.
    palvotest::SettlePosted();
  });
  EXPECT_EQ(made, (QStringList{QStringLiteral("SipSetMicMaxVolume(55)"),
                               QStringLiteral("SipSetSpeakerMaxVolume(65)")}));
}

// A window with a call asks before it closes, even when the call is still ringing. Deleting it
// asks nothing but still has to tell the other side, or the call would go on without a window.
TEST_F(PhoneDialerTest, ClosingDuringACallAsksAndDestroyingHangsUp) {
  TPhoneMainForm* form = Open();
  Invite(kPatMobile);
  // The answer the next question gets. With No the close is refused, and the same window must
  // still be found.
  confirmAnswer = QMessageBox::No;
  form->close();
  palvotest::SettlePosted();
  ASSERT_EQ(TQuarvVclfn::FindForm<TPhoneMainForm>(), form);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("正在通话中，确定要退出吗？")});
  EXPECT_EQ(Requests([&] { delete form; }), QStringList{QStringLiteral("SipCloseChat(%1)").arg(kPatMobile)});
  EXPECT_FALSE(m_player->Looping());
  // Idle, it closes without a question.
  boxes.clear();
  // The window deletes itself after closing. QPointer turns null at that moment, where a plain
  // pointer would dangle.
  QPointer<TPhoneMainForm> idle = Open();
  idle->close();
  // The deletion is posted, so it shows only after the queue has run.
  palvotest::SettlePosted();
  EXPECT_TRUE(idle.isNull());
  EXPECT_EQ(boxes, QStringList());
}

// The bus calls its receivers inside Send, and the dialer only notes the loss there. Hanging up
// and the message follow as posted work, so the box does not hold up the other receivers.
TEST_F(PhoneDialerTest, ALostConnectionHangsUpAfterTheDispatchAndSaysSo) {
  TPhoneMainForm* form = TPhoneMainForm::ShowAndCall(nullptr, kBobMobile);
  Accepted(kBobMobile);
  const QStringList made = Requests([&] {
    TImServerDisconnectedMsg lost;
    m_app->Bus().Send(lost);
    EXPECT_FALSE(form->HangingUp()) << "not inside the dispatch";
    palvotest::SettlePosted();
  });
  // Only the presence of the close request matters; others may be sent around the loss of the
  // connection.
  EXPECT_TRUE(made.contains(QStringLiteral("SipCloseChat(%1)").arg(kBobMobile)));
  // Still waiting: no Closed was injected and the clock has not reached the limit.
  EXPECT_TRUE(form->HangingUp());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("网络故障，通话中断。")});
}

TEST_F(PhoneDialerTest, AWithdrawnSIPRightClosesTheWindowAndItsDialogs) {
  QPointer<TPhoneMainForm> form = Open();
  // Prepared before Execute, which blocks in its own event loop; the step runs inside that loop,
  // while the dialog lies over the dialer.
  InModalLoop([&] {
    // The new value is set before the message goes out, because the message only names the kind of
    // information that changed and carries no value.
    m_app->Me()->PermissionInfo().CanSip = false;
    TUIIMUserBaseInfoChangedMsg changed;
    changed.UserID = kMyId;
    changed.InfoTypes = TUserBaseInfoTypeSet{ubiPermission};
    m_app->Bus().Send(changed);
  });
  TUser* chosen = nullptr;
  EXPECT_FALSE(TPhoneAddFriendToForm::Execute(form, chosen)) << "the dialog over the window closes";
  palvotest::SettlePosted();
  EXPECT_TRUE(form.isNull() || !form->isVisible());
  bool reminded = false;
  // The note that tells the user is a window of its own, so it is looked for among the top-level
  // widgets and survives the dialer.
  for (QWidget* widget : QApplication::topLevelWidgets())
    reminded = reminded || qobject_cast<TSimpleTextReminderForm*>(widget) != nullptr;
  EXPECT_TRUE(reminded);
}

TEST_F(PhoneDialerTest, TheListsFollowTheContactsAndTheirMenuTheEntry) {
  TPhoneMainForm* form = Open();
  // The stranger is called first, so Bob's entry ends on top. The rows 0 and 1 in the table below
  // depend on this order.
  for (const QString& number : {kStranger, kBobMobile}) {
    form->edtNumber->setText(number);
    form->btnCall->click();
    Closed(number);
  }
  EXPECT_EQ(Numbers(form->DialedList), (QStringList{kBobMobile, kStranger}));
  EXPECT_EQ(form->DialedList->Phones().GetItem(0)->UserName, QStringLiteral("Bob"));
  // The menu by selection and contact.
  const struct Case {
    const char* what;
    int row;  // -1: none selected
    // Dial stands for delete too. The last column stays true without a selection, since clearing
    // concerns the whole list and not one entry.
    bool dial, sms, addFriend, addTo, clearEnabled;
  } cases[] = {
      {"a friend", 0, true, true, false, false, true},
      {"a stranger", 1, true, true, true, true, true},
      {"none", -1, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->DialedList->DrawOptions().SetSelected(c.row >= 0 ? form->DialedList->Phones().GetItem(c.row)
                                                           : nullptr);
    // ListMenu sets the visibility and state of the actions for the current selection, so the
    // actions are read only after this call.
    QMenu* menu = form->ListMenu(form->DialedList);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(form->acPhoneDial->isVisible(), c.dial);
    EXPECT_EQ(form->acPhoneDelete->isVisible(), c.dial);
    EXPECT_EQ(form->acSendSms->isVisible(), c.sms);
    EXPECT_EQ(form->acCreatePhoneFriend->isVisible(), c.addFriend);
    EXPECT_EQ(form->acUpdatePhoneFriend->isVisible(), c.addTo);
    EXPECT_EQ(form->acPhoneClear->isEnabled(), c.clearEnabled);
  }
  EXPECT_EQ(form->ListMenu(form->MissedList), nullptr) << "an empty list has no menu";
  // By keyboard: the arrow keys choose, the menu key opens, Enter dials.
  form->DialedList->setFocus();
  // The last case left nothing selected, so one step down lands on the first entry, which is
  // Bob's.
  QTest::keyClick(form->DialedList, Qt::Key_Down);
  menus.clear();
  QTest::keyClick(form->DialedList, Qt::Key_Menu);
  EXPECT_EQ(menus.size(), 1u);
  // The invitation comes first and the mute requests after it. value(0) gives an empty string if
  // nothing was sent, so the check fails instead of reading past the end.
  EXPECT_EQ(Requests([&] { QTest::keyClick(form->DialedList, Qt::Key_Return); }).value(0),
            QStringLiteral("SipInviteChat(%1|0)").arg(kBobMobile));
  Closed(kBobMobile);
  // Each call is an entry of its own. Deleting one entry, clearing the list.
  EXPECT_EQ(Numbers(form->DialedList), (QStringList{kBobMobile, kBobMobile, kStranger}));
  // Index 2 is the oldest entry, the stranger's; the two calls to Bob must stay.
  form->DialedList->DrawOptions().SetSelected(form->DialedList->Phones().GetItem(2));
  form->ListMenu(form->DialedList);
  form->acPhoneDelete->trigger();
  EXPECT_EQ(Numbers(form->DialedList), (QStringList{kBobMobile, kBobMobile}));
  // Deleting takes the stored row as well, or the entry would be back the next time the window
  // opens.
  EXPECT_EQ(Rows().size(), 2);
  form->ListMenu(form->DialedList);
  form->acPhoneClear->trigger();
  EXPECT_EQ(Numbers(form->DialedList), QStringList());
  EXPECT_EQ(Rows(), QStringList());
  // A phone contact deleted from its group: the lists are built again, the
  // contact marked.
  form->edtNumber->setText(kPatMobile);
  form->btnCall->click();
  Closed(kPatMobile);
  // The group changes before the message is sent, because the lists are built again from the
  // groups while Send runs.
  friends->RefUserList().Remove(pat);
  TGroupUserDeletedMsg deleted;
  deleted.GroupType = gtFriendGroup;
  deleted.GroupID = kFriendsGroupId;
  deleted.UserID = kPatId;
  m_app->Bus().Send(deleted);
  EXPECT_TRUE(pat->TelUserDeleted);
  // The entry stays in the list with its number; only the name is gone.
  EXPECT_EQ(form->DialedList->Phones().GetItem(0)->UserName, QString()) << "no longer mine";
  // A changed name follows.
  bob->BaseInfo().Nickname = QStringLiteral("Robert");
  form->edtNumber->setText(kBobMobile);
  form->btnCall->click();
  Closed(kBobMobile);
  TUIIMUserBaseInfoChangedMsg renamed;
  renamed.UserID = kBobId;
  renamed.InfoTypes = TUserBaseInfoTypeSet{ubiNickname};
  bob->BaseInfo().Nickname = QStringLiteral("Bobby");
  m_app->Bus().Send(renamed);
  EXPECT_EQ(form->DialedList->Phones().GetItem(0)->UserName, QStringLiteral("Bobby"));
}

// Both ways out of the menu are tried on one entry. The first only sends a request, so the number
// still belongs to no contact when the second is taken.
TEST_F(PhoneDialerTest, AnEntryBecomesANewContactOrANumberOfOne) {
  TPhoneMainForm* form = Open();
  form->edtNumber->setText(kStranger);
  form->btnCall->click();
  Closed(kStranger);
  form->DialedList->DrawOptions().SetSelected(form->DialedList->Phones().GetItem(0));
  form->ListMenu(form->DialedList);
  // "加为好友": the contact dialog with the number as the mobile one.
  InModalLoop([] {
    auto* dialog = TQuarvVclfn::FindForm<TAddPhoneFriendForm>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->edtMobilePhone->text(), kStranger);
    dialog->edtUsername->setText(QStringLiteral("Quinn"));
    dialog->btnOk->click();
  });
  QStringList made = Requests([&] { form->acCreatePhoneFriend->trigger(); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0].startsWith(QStringLiteral("ImCreatePhoneFriend("))) << made[0].toStdString();
  EXPECT_TRUE(made[0].contains(QStringLiteral("mobilephone=\"%1\"").arg(kStranger))) << made[0].toStdString();
  EXPECT_TRUE(made[0].contains(QStringLiteral("username=\"Quinn\""))) << made[0].toStdString();
  // "添加到联系人": the number replaces Pat's mobile number.
  form->ListMenu(form->DialedList);
  InModalLoop([] {
    auto* chooser = TQuarvVclfn::FindForm<TPhoneAddFriendToForm>();
    ASSERT_NE(chooser, nullptr);
    chooser->lbUsers->setFocus();
    // One step down takes the first contact offered, which is Pat.
    QTest::keyClick(chooser->lbUsers, Qt::Key_Down);
    chooser->btnOk->click();
  });
  made = Requests([&] { form->acUpdatePhoneFriend->trigger(); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0].startsWith(QStringLiteral("ImUpdatePhoneFriend(%1|").arg(kPatId)))
      << made[0].toStdString();
  // The contact changes on this side without waiting for an answer, and the entry takes Pat's name
  // in the same step.
  EXPECT_EQ(pat->BaseInfo().Mobile, kStranger);
  EXPECT_EQ(form->DialedList->Phones().GetItem(0)->UserName, QStringLiteral("Pat")) << "the lists follow";
}

TEST_F(PhoneDialerTest, TheOpenersReachOneWindow) {
  // Fills the functions of m_openers, through which other windows reach the dialer without knowing
  // its class.
  RegisterPhoneWindows(*m_services);
  ASSERT_TRUE(static_cast<bool>(m_openers->ShowPhone));
  EXPECT_EQ(m_openers->FindPhoneForm(), nullptr);
  QWidget* form = m_openers->ShowPhone(bob, kBobTelephone);
  ASSERT_NE(form, nullptr);
  auto* phone = qobject_cast<TPhoneMainForm*>(form);
  EXPECT_EQ(phone->CallURI(), kBobTelephone);
  EXPECT_EQ(phone->CallName(), QStringLiteral("Bob")) << "the bound contact's fixed line";
  EXPECT_EQ(m_openers->FindPhoneForm(), form);
  // With a call running, the opener returns the same window and leaves the new number alone.
  EXPECT_EQ(m_openers->ShowPhone(nullptr, kPatMobile), form);
  EXPECT_EQ(phone->CallURI(), kBobTelephone) << "no second call while one runs";
  Closed(kBobTelephone);
  TSipImChatInviteMsg invite;
  invite.URI = kPatMobile;
  // Hands the event to the window directly and not over the bus; the effect has to be the same as
  // that of an injected invitation.
  m_openers->HandPhoneEvent(form, invite);
  EXPECT_EQ(phone->State(), TCallState::Calling);
  EXPECT_TRUE(phone->Incoming());
  // The dial pad by mouse: hidden, "呼叫" shows it; shown and empty, it asks.
  Closed(kPatMobile);
  phone->btnDialPanel->click();
  EXPECT_FALSE(phone->pnlDial->isVisible());
  // The first click only brings the pad back. The question comes with the second, when the pad is
  // visible and the box still empty.
  phone->btnCall->click();
  EXPECT_TRUE(phone->pnlDial->isVisible());
  EXPECT_EQ(boxes, QStringList());
  phone->btnCall->click();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("请输入对方的电话号码。")});
}

TEST_F(PhoneDialerTest, TheDialerIsTranslatedSkinnedAndLaidOut) {
  // The pad's columns: equal gaps, whole pixels towards zero.
  EXPECT_EQ(TPhoneMainForm::DialPadColumns(300, 80), (std::vector<int>{15, 109, 203}));
  // One pixel more in width moves none of the three columns.
  EXPECT_EQ(TPhoneMainForm::DialPadColumns(301, 80), (std::vector<int>{15, 109, 203}));
  TPhoneMainForm* form = Open();
  // Gives each list something to show in the pictures: two placed calls of 65 seconds, then one
  // missed call from Pat, then one from Bob, answered and 12 seconds long.
  for (const QString& number : {kStranger, kBobMobile}) {
    form->edtNumber->setText(number);
    form->btnCall->click();
    m_clock.Advance(65000);
    Closed(number);
  }
  Invite(kPatMobile);
  Closed(kPatMobile);
  Invite(kBobMobile);
  form->btnCall->click();
  m_clock.Advance(12000);
  Closed(kBobMobile);
  const QList<QWidget*> order = {form->btnShowDialed, form->btnShowRecved, form->btnShowMissed};
  for (int i = 0; i + 1 < order.size(); ++i) EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]) << i;
  EXPECT_EQ(form->btnNumbers[0]->geometry().left(), 15);
  EXPECT_EQ(form->btnBkSp->geometry().right() + 1, form->btnNumbers[2]->geometry().right() + 1);
  for (const TLook& look : AllLooks()) {
    SCOPED_TRACE(look.Suffix().toStdString());
    // The language holds until the end of this pass. The string tables are reset after it and the
    // window translated last, because each step reads the result of the one before.
    palvotest::TShippedLanguageScope language(look.language);
    ResetStringTables();
    SetSkin(look.skin);
    form->Translate();
    for (int list :
         {TPhoneMainForm::kDialedList, TPhoneMainForm::kAnsweredList, TPhoneMainForm::kMissedList}) {
      form->ShowList(list);
      QCoreApplication::processEvents();
      EXPECT_TRUE(
          palvotest::SaveWindowScreenshot(form, QStringLiteral("dialer-list%1-").arg(list) + look.Suffix()));
    }
    Invite(kPatMobile);
    // Translated once more while ringing, so that the texts that exist only in this state are
    // covered too.
    form->Translate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("dialer-ringing-") + look.Suffix()));
    // The contacts in the window have Latin names, so a Chinese character found here can only be a
    // text left untranslated.
    if (look.language == QStringLiteral("en_us")) EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    form->btnCall->click();
    // 83 seconds carry into the minutes: the talk time in the picture reads 00:01:23.
    m_clock.Advance(83000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("dialer-talking-") + look.Suffix()));
    if (look.language == QStringLiteral("en_us")) EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    // Brings the window back to idle, the state in which the next look starts.
    Closed(kPatMobile);
    if (look.language == QStringLiteral("en_us")) EXPECT_EQ(palvotest::HanTexts(form), QStringList());
  }
  // The language scope has ended with the loop. The tables and the skin are put back so that
  // nothing of the last look reaches the checks below or later tests.
  ResetStringTables();
  SetSkin(TSkinObject::DefaultSkinName());
  // A new window on an empty table shows no numbers or names, which are user data and have no
  // language entries.
  delete form;
  Sql(QStringLiteral("delete from SipHistories"));
  form = Open();
  form->ListMenu(form->DialedList);
  EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
}

}  // namespace
}  // namespace quarv::servicestest
