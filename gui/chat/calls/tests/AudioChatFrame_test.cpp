// The audio call panel in the test host (what the chat window does with
// it), its invitation toast, and the reminder manager's questions about a
// window's audio call.

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "ChatPanelHost.h"
#include "ChatTest.h"
#include "hubrix/MessageIds.h"
#include "quarv/AudioChatReminderFrm.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatReminderWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/IMChatUserInfoFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSystem.h"
#include "quarv/UserInfo.h"
#include "quarv/VolumeTrackBar.h"

namespace quarv::chattest {
namespace {

// The session id in the messages that the tests send for Bob. AudioRequests shortens it to S in
// the recorded requests.
const QString kSession = QStringLiteral("AudioChat{00000000-0000-0000-0000-000000000001}");
// One microphone and one speaker, each named as the default of its list.
const char kDevices[] =
    "<xml><audioin defaultid='m1'><devicelist><device id='m1' desc='Mic'/></devicelist></audioin>"
    "<audioout defaultid='s1'><devicelist><device id='s1' desc='Speakers'/></devicelist></audioout></xml>";
// Used for the screenshots only.
constexpr int kCallHostHeight = 520;
// Neither direction lists a device, which must disable the sound controls.
const char kNoDevices[] = "<xml><audioin defaultid=''/><audioout defaultid=''/></xml>";

// Runs the audio panel inside a TChatPanelHost with Bob as the peer. Tests reach a state through
// Invited or Inviting, play the peer with Send, and compare the outgoing requests and the host's
// recorded events.
class AudioChatFrameTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->IMUserInfo().SetStatus(usOnline);
    TChatPanelHost::Register(*m_services, shown);
    // Read through the captured fixture at each call, so a test can flip mediaSettingsOpen after
    // set-up.
    FormOpenersIn(*m_services).IsMediaSettingsOpen = [this] { return mediaSettingsOpen; };
    // Stands in for running a dialog, so no test blocks on a question. The text is recorded and
    // the button named by answer is pressed; a box without that button is left unpressed.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        // The box's answer is the button pressed.
        if (QAbstractButton* pressed = box->button(answer)) pressed->click();
      }
      return static_cast<int>(QDialog::Accepted);
    };
  }

  void TearDown() override {
    // Toasts are windows of their own and not children of the host, so they have to be deleted
    // here. The loop walks a list returned by value, so deleting a widget does not disturb it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TAudioChatReminderForm*>(widget)) delete widget;
    }
    MsgReminderMgr().Clear();
    ChatTest::TearDown();
  }

  TChatPanelHost* NewHost() {
    // Replaces the current host; Invited and Inviting then work on this one.
    m_host = Keep(new TChatPanelHost(m_bob));
    m_host->show();
    return m_host;
  }

  // Bob invites me: the host makes the panel waiting for my answer.
  TIMAudioChatFrame* Invited() {
    // An existing host is used again, so a test can run a second call in the same window after the
    // first has closed.
    if (m_host == nullptr) NewHost();
    Send<TAudioImChatInviteMsg>(kBobId, kSession);
    return m_host->AudioPanel();
  }

  // I invite Bob.
  TIMAudioChatFrame* Inviting() {
    if (m_host == nullptr) NewHost();
    TIMAudioChatFrame* panel = m_host->StartAudioChat();
    // The panel makes its own session id, which no test can know beforehand, so it is noted for
    // AudioRequests.
    m_mySession = panel->AudioChatID();
    return panel;
  }

  template <class T>
  void Send(int64_t from, const QString& session) {
    // Goes straight to the bus listeners and skips the decoding of incoming parameters, which the
    // injecting tests cover.
    T msg;
    msg.FromUserID = from;
    msg.SessionID = session;
    m_app->Bus().Send(msg);
  }

  // Runs the action and returns the audio requests made during it. Both session ids become S, so
  // an expected text reads AudioCloseChat(S|7002) whoever started the call. What happens outside
  // the action is not part of the result.
  QStringList AudioRequests(const std::function<void()>& action) {
    QStringList made = appcoretest::RequestTexts(
        Recorder(), action,
        {"AudioInviteChat", "AudioAcceptChat", "AudioRefuseChat", "AudioCancelChat", "AudioCloseChat",
         "AudioMuteMic", "AudioMuteSpeaker", "AudioSetMicMaxVolume", "AudioSetSpeakerMaxVolume"});
    // The session id of my own invitation is new each time.
    if (!m_mySession.isEmpty()) made.replaceInStrings(m_mySession, QStringLiteral("S"));
    made.replaceInStrings(kSession, QStringLiteral("S"));
    return made;
  }

  // Runs the queued clicks and frees what was closed.
  static void Settle() {
    QCoreApplication::processEvents();
    // Deferred deletions are not carried out by a plain processEvents outside an event loop, so
    // they are sent by hand. Tests that expect a closed panel to be gone rely on this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Enters as a raw enumeration message and returns once the decoded one has gone over the bus.
  void InjectDevices(const char* xml) {
    InjectAndWait<TAudioEnumDeviceMsg>(hubrix::msg::kOnAudioEnumDevices,
                                       ParamXml().AddString(xml).ToString());
  }

  TUser* m_bob = nullptr;
  // Null makes Invited and Inviting build a new host.
  TChatPanelHost* m_host = nullptr;
  // Filled by the registered host opener, for example with "show Bob".
  QStringList shown;
  bool mediaSettingsOpen = false;
  // Stays empty until Inviting has run.
  QString m_mySession;
  // The answer to questions.
  QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// ---- the state machine ----

enum class Event {
  Accept,
  Refuse,
  Cancel,
  HangUp,
  PeerAccepted,
  CallStarted,
  PeerRefused,
  PeerClosed,
  ServerLost,
  Conflict,
  // The two closes differ in the first argument of CloseFrame: true closes without a question,
  // false lets the panel ask first.
  CloseSilent,
  CloseAsked
};

// One row of the transition table. When closed names an end, the panel must be gone and next is
// not looked at; otherwise the panel must live on in the state next.
struct StateRow {
  const char* name;
  TRequestStatus from;
  Event event;
  QStringList requests;
  // The next state, or the end fired.
  TRequestStatus next;
  const char* closed;
};

// Plays each row on a fresh panel: bring it to the starting state, fire one event, then compare
// the requests, the next state or the reported end. A row without requests is a check too, since a
// peer who has ended the call must not be sent a close in return.
TEST_F(AudioChatFrameTest, EachStateAnswersEachEventWithItsRequestsAndEnd) {
  using enum TRequestStatus;
  // A call is ended by one of three requests: refuse while my answer is awaited, cancel from the
  // cancel button, and close otherwise, which includes closing the panel while my own invitation
  // is still open.
  const QString close = QStringLiteral("AudioCloseChat(S|7002)");
  const QString refuse = QStringLiteral("AudioRefuseChat(S|7002)");
  const std::vector<StateRow> rows = {
      {"sent: peer accepted", rseRequestSent, Event::PeerAccepted, {}, rseWaitForChat, ""},
      {"sent: peer refused", rseRequestSent, Event::PeerRefused, {}, rseUnknown, "csrRemoteRefuse"},
      {"sent: cancel",
       rseRequestSent,
       Event::Cancel,
       {QStringLiteral("AudioCancelChat(S|7002)")},
       rseUnknown,
       "csrSelfCancel"},
      {"sent: conflict", rseRequestSent, Event::Conflict, {close}, rseUnknown, "csrConflict"},
      {"sent: close hangs up", rseRequestSent, Event::CloseSilent, {close}, rseUnknown, "csrOther"},
      {"sent: server lost", rseRequestSent, Event::ServerLost, {close}, rseUnknown, "csrMeDisconnect"},
      {"yes/no: accept",
       rseWaitForYesNo,
       Event::Accept,
       {QStringLiteral("AudioAcceptChat(S|7002)")},
       rseWaitForChat,
       ""},
      {"yes/no: refuse", rseWaitForYesNo, Event::Refuse, {refuse}, rseUnknown, "csrSelfRefuse"},
      {"yes/no: peer withdrew", rseWaitForYesNo, Event::PeerClosed, {}, rseUnknown, "csrRemoteClose"},
      {"yes/no: close refuses", rseWaitForYesNo, Event::CloseSilent, {refuse}, rseUnknown, "csrOther"},
      {"yes/no: asked close refuses", rseWaitForYesNo, Event::CloseAsked, {refuse}, rseUnknown, "csrOther"},
      {"yes/no: server lost", rseWaitForYesNo, Event::ServerLost, {refuse}, rseUnknown, "csrMeDisconnect"},
      {"wait: call starts", rseWaitForChat, Event::CallStarted, {}, rseProcessing, ""},
      {"wait: peer closed", rseWaitForChat, Event::PeerClosed, {}, rseUnknown, "csrRemoteClose"},
      {"wait: close hangs up", rseWaitForChat, Event::CloseSilent, {close}, rseUnknown, "csrOther"},
      {"call: hang-up", rseProcessing, Event::HangUp, {close}, rseUnknown, "csrSelfClose"},
      {"call: peer closed", rseProcessing, Event::PeerClosed, {}, rseUnknown, "csrRemoteClose"},
      {"call: server lost", rseProcessing, Event::ServerLost, {close}, rseUnknown, "csrMeDisconnect"},
      {"call: asked close hangs up", rseProcessing, Event::CloseAsked, {close}, rseUnknown, "csrOther"},
  };
  for (const StateRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Forces a new host for each row, so the events list starts empty.
    m_host = nullptr;
    // Reach the row's state the way a call does.
    TIMAudioChatFrame* panel =
        row.from == rseRequestSent || row.from == rseWaitForChat ? Inviting() : Invited();
    ASSERT_NE(panel, nullptr);
    // From here Bob's acceptance leads to the waiting state; the direct route through my own
    // accept is a row of its own.
    if (row.from == rseWaitForChat) Send<TAudioImChatAcceptedMsg>(kBobId, kSession);
    if (row.from == rseProcessing) {
      // Done before AudioRequests starts, so the accept request of the set-up does not show up in
      // the row's result.
      panel->btnAcceptClick();
      Send<TAudioImChatingMsg>(kBobId, kSession);
    }
    ASSERT_EQ(panel->ChatStatus(), row.from);
    // Turns null when the panel is deleted. The plain pointer may be used afterwards only in the
    // branch where the panel has survived.
    const QPointer<TIMAudioChatFrame> alive(panel);
    const QStringList made = AudioRequests([&] {
      switch (row.event) {
        case Event::Accept:
          panel->btnAccept->click();
          break;
        case Event::Refuse:
          panel->btnRefuse->click();
          break;
        case Event::Cancel:
          panel->btnCancel->click();
          break;
        case Event::HangUp:
          panel->btnClose->click();
          break;
        case Event::PeerAccepted:
          // Another session id still counts: the peer is the user.
          Send<TAudioImChatAcceptedMsg>(kBobId, QStringLiteral("AudioChat{other}"));
          break;
        case Event::CallStarted:
          Send<TAudioImChatingMsg>(kBobId, QStringLiteral("AudioChat{other}"));
          break;
        case Event::PeerRefused:
          Send<TAudioImChatRefusedMsg>(kBobId, kSession);
          break;
        case Event::PeerClosed:
          // Carol's close is not Bob's.
          Send<TAudioImChatClosedMsg>(kCarolId, kSession);
          Send<TAudioImChatClosedMsg>(kBobId, kSession);
          break;
        case Event::ServerLost: {
          TImServerDisconnectedMsg lost;
          m_app->Bus().Send(lost);
          break;
        }
        case Event::Conflict:
          // Takes the way the reminder manager uses, not a method of the panel.
          EXPECT_TRUE(TChatReminderWindows().CloseAudioChat(m_host));
          break;
        case Event::CloseSilent:
          EXPECT_TRUE(panel->CloseFrame(true, true, csrOther));
          break;
        case Event::CloseAsked:
          // The question is answered with yes, the fixture's default, so the close goes through.
          EXPECT_TRUE(panel->CloseFrame(false, true, csrOther));
          break;
      }
      // Inside the measured action on purpose: requests made from queued clicks have to count for
      // this row.
      Settle();
    });
    EXPECT_EQ(made, row.requests);
    if (*row.closed == 0) {
      ASSERT_FALSE(alive.isNull());
      EXPECT_EQ(panel->ChatStatus(), row.next);
      // A mere change of state must not report anything to the host.
      EXPECT_EQ(m_host->events, QStringList());
    } else {
      EXPECT_TRUE(alive.isNull());
      EXPECT_EQ(m_host->events, QStringList{QStringLiteral("audio closed ") + QLatin1String(row.closed)});
    }
    // A late message of the peer after the end fires nothing more.
    Send<TAudioImChatClosedMsg>(kBobId, kSession);
    Settle();
    // Ended rows already hold one event and must not get a second. Rows whose panel survived get
    // their first one here, because Bob's close ends those calls.
    EXPECT_LE(m_host->events.size(), 1);
    m_windows.pop_back();
    Settle();
  }
}

// CloseFrame must return false after a no, so its caller knows the call goes on. Neither a request
// nor a change of state may follow.
TEST_F(AudioChatFrameTest, AnsweredNoToTheCloseQuestionKeepsTheCall) {
  TIMAudioChatFrame* panel = Invited();
  panel->btnAcceptClick();
  Send<TAudioImChatingMsg>(kBobId, kSession);
  answer = QMessageBox::No;
  EXPECT_EQ(AudioRequests([&] { EXPECT_FALSE(panel->CloseFrame(false, true, csrOther)); }), QStringList());
  EXPECT_EQ(boxes.value(0), WideFormat(ImStr().ConfirmCloseAudioChatFmt, QStringLiteral("Bob")));
  EXPECT_EQ(panel->ChatStatus(), TRequestStatus::rseProcessing);
}

// The accept button of the panel and the one of the toast each have to decline. Both leave the
// invitation open, so it can still be answered once the settings are closed.
TEST_F(AudioChatFrameTest, AnsweringWhileTheMediaSettingsAreOpenKeepsTheInvitation) {
  TIMAudioChatFrame* panel = Invited();
  TAudioChatReminderForm* toast = TAudioChatReminderForm::ShowReminder(m_bob);
  ASSERT_NE(toast, nullptr);
  mediaSettingsOpen = true;
  EXPECT_EQ(AudioRequests([&] {
              panel->btnAccept->click();
              toast->lblAcceptClick();
              Settle();
            }),
            QStringList());
  // Two copies of the text, one for each of the two attempts.
  EXPECT_EQ(boxes, QStringList(2, AppStr().CannotAudioChatWhenMediaSettings));
  EXPECT_EQ(panel->ChatStatus(), TRequestStatus::rseWaitForYesNo);
  EXPECT_EQ(TAudioChatReminderForm::FindReminder(m_bob), toast);
}

// ---- the setter, the avatars, the user's flag ----

TEST_F(AudioChatFrameTest, TheSetterShowsOneBarAndTheFlagFollowsThePanel) {
  TIMAudioChatFrame* panel = Invited();
  EXPECT_TRUE(m_bob->IMUserInfo().InAudioChat);
  EXPECT_TRUE(m_bob->IMUserInfo().IsInMediaChat());
  // The width for the state that waits for my answer.
  EXPECT_EQ(panel->GetPreferredWidth(), 153);
  EXPECT_TRUE(panel->pnlWaitForYesNo->isVisible());
  EXPECT_FALSE(panel->pnlRequestSent->isVisible());
  // Kept for comparison: the button paints a logo or an avatar depending on the state, and only
  // the picture tells which.
  const QImage logo = Picture(panel->btnRemoteAvatar);
  panel->btnAcceptClick();
  EXPECT_TRUE(panel->pnlWaitForChat->isVisible());
  EXPECT_EQ(panel->lblWaitForChat->text(), ImStr().MeAcceptandWaitForCreateAudioChat);
  // The logo stays until the call starts; then the peer's avatar.
  EXPECT_EQ(Picture(panel->btnRemoteAvatar), logo);
  Send<TAudioImChatingMsg>(kBobId, kSession);
  EXPECT_TRUE(panel->pnlProcessing->isVisible());
  EXPECT_FALSE(panel->pnlWaitForChat->isVisible());
  EXPECT_NE(Picture(panel->btnRemoteAvatar), logo);
  // A state without a bar hides the running call's bar but does not bring the logo back.
  panel->SetChatStatus(TRequestStatus::rseUnknown);
  EXPECT_FALSE(panel->pnlProcessing->isVisible());
  EXPECT_TRUE(Picture(panel->btnRemoteAvatar) != logo);
  EXPECT_TRUE(panel->CloseFrame(true, true, csrOther));
  // The panel is deleted late, and the user's flag is checked after that.
  Settle();
  EXPECT_EQ(m_host->AudioPanel(), nullptr);
  EXPECT_FALSE(m_bob->IMUserInfo().InAudioChat);
}

TEST_F(AudioChatFrameTest, ThePeersAcceptShowsTheRemoteTextAndMarksHimOnline) {
  TIMAudioChatFrame* panel = Inviting();
  // Bob starts offline, so the later check proves that his acceptance changed the status.
  m_bob->IMUserInfo().SetStatus(usOffline);
  Send<TAudioImChatAcceptedMsg>(kBobId, kSession);
  EXPECT_EQ(panel->lblWaitForChat->text(), ImStr().RemoteAcceptAndWaitForCreateAudioChat);
  // The wrapped text is whole inside its bar.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QLabel* label = panel->lblWaitForChat;
  // A wrapped label can be given less height than its text needs; heightForWidth tells the height
  // at its actual width.
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  EXPECT_TRUE(panel->pnlWaitForChat->rect().contains(label->geometry()));
  // The online mark is checked only after the event queue has run.
  Settle();
  EXPECT_EQ(m_bob->IMUserInfo().GetStatus(), usOnline);
  // An acceptance does not start the clock; the start of the call does.
  EXPECT_EQ(panel->ChatStartTick(), 0);
  EXPECT_FALSE(panel->tmChatTime.IsActive());
}

// ---- the timer ----

TEST_F(AudioChatFrameTest, TheTimerCountsFromTheStartTick) {
  struct Case {
    int64_t ms;
    const char* text;
  };
  // Part seconds are dropped, so 61500 ms reads 01:01. Hours appear from 3600000 ms on and are
  // never turned into days: 60 days give 60 * 24 = 1440 hours. That case is 5184000000 ms, beyond
  // 32 bits, hence the int64_t factor at the front of the product.
  for (const Case& c :
       {Case{0, "00:00"}, Case{61500, "01:01"}, Case{3599000, "59:59"}, Case{3600000, "1:00:00"},
        Case{36061000, "10:01:01"}, Case{int64_t{60} * 24 * 3600000, "1440:00:00"}})
    EXPECT_EQ(TIMAudioChatFrame::DurationText(c.ms), QLatin1String(c.text)) << c.ms;

  TIMAudioChatFrame* panel = Invited();
  panel->btnAcceptClick();
  // Moves the start away from zero, so a duration measured from the clock's origin would be
  // noticed.
  m_clock.Advance(5000);
  Send<TAudioImChatingMsg>(kBobId, kSession);
  EXPECT_EQ(panel->ChatStartTick(), 5000);
  EXPECT_TRUE(panel->lblTime->isVisible());
  // The label is visible at once but has no text until the timer first fires.
  EXPECT_EQ(panel->lblTime->text(), QString());
  // The clock now stands at 3604000, and less the start at 5000 that leaves 3599000 ms, or 59:59.
  // Without the subtraction the label would read 1:00:04.
  m_clock.Advance(3599000);
  EXPECT_EQ(panel->lblTime->text(), QStringLiteral("59:59"));
  m_clock.Advance(1000);
  EXPECT_EQ(panel->lblTime->text(), QStringLiteral("1:00:00"));
}

// ---- the controls ----

TEST_F(AudioChatFrameTest, MuteVolumeAndLevelControls) {
  TIMAudioChatFrame* panel = Invited();
  panel->btnAcceptClick();
  Send<TAudioImChatingMsg>(kBobId, kSession);
  Settle();

  // Without devices no mute request goes out.
  InjectDevices(kNoDevices);
  EXPECT_FALSE(panel->btnMic->isEnabled());
  EXPECT_FALSE(panel->trbSpkMaxVolume->isEnabled());
  // The actions are triggered directly, past the disabled buttons, so the panel itself has to hold
  // the requests back.
  EXPECT_EQ(AudioRequests([&] {
              panel->acMicMute->trigger();
              panel->acSpkMute->trigger();
            }),
            QStringList());
  InjectDevices(kDevices);
  EXPECT_TRUE(panel->btnMic->isEnabled());
  EXPECT_EQ(
      AudioRequests([&] {
        // Triggering only sends a request. The buttons change when the report comes back, as the
        // next part shows.
        panel->acMicMute->trigger();
        panel->acSpkUnmute->trigger();
      }),
      (QStringList{QStringLiteral("AudioMuteMic(0|7002|1)"), QStringLiteral("AudioMuteSpeaker(0|7002|0)")}));

  // The buttons follow the reports of this call only.
  auto mute = [&](auto msg, int64_t group, int64_t user, bool muted) {
    msg.GroupID = group;
    msg.UserID = user;
    msg.Muted = muted;
    m_app->Bus().Send(msg);
  };
  // Wrong group with the right user, then right group with the wrong user: each alone has to be
  // enough to ignore the report.
  mute(TAudioMicMuteChangedMsg{}, 5, kBobId, true);
  mute(TAudioMicMuteChangedMsg{}, 0, kCarolId, true);
  EXPECT_TRUE(panel->btnMic->isVisible());
  mute(TAudioMicMuteChangedMsg{}, 0, kBobId, true);
  EXPECT_FALSE(panel->btnMic->isVisible());
  EXPECT_TRUE(panel->btnMicUnmute->isVisible());
  EXPECT_FALSE(panel->trbMicMaxVolume->isEnabled());
  // The mute and unmute buttons take each other's place, so equal sizes keep the row from jumping.
  EXPECT_EQ(panel->btnMicUnmute->geometry().size(), panel->btnMic->geometry().size());
  mute(TAudioMicMuteChangedMsg{}, 0, kBobId, false);
  EXPECT_TRUE(panel->btnMic->isVisible());
  EXPECT_FALSE(panel->btnMicUnmute->isVisible());
  mute(TAudioSpkMuteChangedMsg{}, 0, kBobId, true);
  EXPECT_FALSE(panel->btnSpk->isVisible());
  EXPECT_TRUE(panel->btnSpkUnmute->isVisible());
  // Unmuted again for the volume and keyboard steps below.
  mute(TAudioSpkMuteChangedMsg{}, 0, kBobId, false);

  // Volumes: reports set the bars quietly; sending waits for the release.
  TAudioMicMaxVolumeReportMsg micVolume;
  // No user is set here, while the speaker reports name one.
  micVolume.Volume = 40;
  m_app->Bus().Send(micVolume);
  TAudioSpkMaxVolumeReportMsg spkVolume;
  spkVolume.UserID = kBobId;
  spkVolume.Volume = 70;
  m_app->Bus().Send(spkVolume);
  // Carol's 10 must not replace Bob's 70.
  spkVolume.UserID = kCarolId;
  spkVolume.Volume = 10;
  m_app->Bus().Send(spkVolume);
  EXPECT_EQ(panel->trbMicMaxVolume->value(), 40);
  EXPECT_EQ(panel->trbSpkMaxVolume->value(), 70);
  // Changing the value alone sends nothing, so dragging would not produce a stream of requests.
  EXPECT_EQ(AudioRequests([&] { panel->trbMicMaxVolume->setValue(55); }), QStringList());
  EXPECT_EQ(AudioRequests([&] {
              // The right button must not count as a release; just one request, with the 55 set
              // before, is expected from the two events.
              QTest::mouseRelease(panel->trbMicMaxVolume, Qt::RightButton);
              QTest::mouseRelease(panel->trbMicMaxVolume, Qt::LeftButton);
            }),
            QStringList{QStringLiteral("AudioSetMicMaxVolume(55)")});
  panel->trbSpkMaxVolume->setFocus();
  EXPECT_EQ(AudioRequests([&] {
              // One step from 70 gives 71, sent once for the pair of key events.
              QTest::keyPress(panel->trbSpkMaxVolume, Qt::Key_Right);
              QTest::keyRelease(panel->trbSpkMaxVolume, Qt::Key_Right);
            }),
            QStringList{QStringLiteral("AudioSetSpeakerMaxVolume(0|7002|71)")});

  // Levels reach the bars, the speaker's from the peer only.
  TAudioMicCurrentLevelReportMsg micLevel;
  micLevel.Value = 30;
  m_app->Bus().Send(micLevel);
  TAudioSpkCurrentLevelReportMsg spkLevel;
  spkLevel.UserID = kCarolId;
  spkLevel.Value = 90;
  m_app->Bus().Send(spkLevel);
  EXPECT_EQ(panel->trbMicMaxVolume->Level(), 30);
  // Carol's 90 is dropped, so the bar still shows 0.
  EXPECT_EQ(panel->trbSpkMaxVolume->Level(), 0);
  spkLevel.UserID = kBobId;
  spkLevel.Value = 20;
  m_app->Bus().Send(spkLevel);
  EXPECT_EQ(panel->trbSpkMaxVolume->Level(), 20);
}

// Answers and hangs up with the space bar alone, to show that the call can be handled without a
// mouse.
TEST_F(AudioChatFrameTest, TheKeyboardReachesTheAnswers) {
  TIMAudioChatFrame* panel = Invited();
  // Key handling depends on the focus, and the focus on an active window.
  m_host->activateWindow();
  panel->btnAccept->setFocus();
  EXPECT_EQ(AudioRequests([&] { QTest::keyClick(panel->btnAccept, Qt::Key_Space); }),
            QStringList{QStringLiteral("AudioAcceptChat(S|7002)")});
  Send<TAudioImChatingMsg>(kBobId, kSession);
  // TabFocus is one bit of the policy, so it is masked out; a stronger policy passes as well.
  EXPECT_EQ(panel->btnClose->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  EXPECT_EQ(AudioRequests([&] {
              QTest::keyClick(panel->btnClose, Qt::Key_Space);
              Settle();
            }),
            QStringList{QStringLiteral("AudioCloseChat(S|7002)")});
  EXPECT_EQ(m_host->events, QStringList{QStringLiteral("audio closed csrSelfClose")});
}

// ---- the reminder manager's questions ----

TEST_F(AudioChatFrameTest, TheReminderWindowsReadAndCloseTheAudioPanel) {
  TChatReminderWindows windows;
  NewHost();
  // A window without an audio panel and a null window both count as having no call, and there is
  // nothing to close.
  EXPECT_EQ(windows.AudioStatus(m_host), TRequestStatus::rseUnknown);
  EXPECT_FALSE(windows.CloseAudioChat(m_host));
  EXPECT_EQ(windows.AudioStatus(nullptr), TRequestStatus::rseUnknown);
  TIMAudioChatFrame* panel = Inviting();
  EXPECT_EQ(windows.AudioStatus(m_host), TRequestStatus::rseRequestSent);
  Send<TAudioImChatAcceptedMsg>(kBobId, kSession);
  EXPECT_EQ(windows.AudioStatus(m_host), TRequestStatus::rseWaitForChat);
  Send<TAudioImChatingMsg>(kBobId, kSession);
  EXPECT_EQ(windows.AudioStatus(m_host), TRequestStatus::rseProcessing);
  // Ends the first call so that the same host can take an invitation and show the remaining state.
  panel->CloseFrame(true, true, csrOther);
  Settle();
  Invited();
  EXPECT_EQ(windows.AudioStatus(m_host), TRequestStatus::rseWaitForYesNo);
}

TEST_F(AudioChatFrameTest, ACrossedInvitationClosesMyPendingCallAsAConflict) {
  // The manager looks at chat windows through this service, so it is provided before any
  // invitation is injected.
  m_services->Provide<IReminderChatWindows>(std::make_shared<TChatReminderWindows>());
  MsgReminderMgr().EnsureSubscribed();
  TIMAudioChatFrame* panel = Inviting();
  ASSERT_NE(panel, nullptr);
  // Bob invites me while my invitation to him waits: the manager's own path.
  const QStringList made = AudioRequests([&] {
    // The manager takes the crossed invitation: later listeners never see it.
    guicore::Inject(hubrix::msg::kOnAudioChatInvite,
                    ParamXml().AddString(kSession.toStdString()).AddLongLong(kBobId).ToString());
    // Waits for the host's event and not for the invitation message, which this test's own
    // listener would not get.
    EXPECT_TRUE(appcoretest::ProcessUntil([&] { return !m_host->events.isEmpty(); }));
    Settle();
  });
  EXPECT_EQ(made, QStringList{QStringLiteral("AudioCloseChat(S|7002)")});
  EXPECT_EQ(m_host->events.value(0), QStringLiteral("audio closed csrConflict"));
}

// ---- the toast ----

TEST_F(AudioChatFrameTest, TheToastAcceptsAndRefusesThroughTheChatWindowsPanel) {
  // The panel exists before the toast, so the toast's answers can go through it. The requests are
  // the same as from the panel's own buttons.
  TIMAudioChatFrame* panel = Invited();
  TAudioChatReminderForm* toast = TAudioChatReminderForm::ShowReminder(m_bob);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->windowTitle(), QStringLiteral("Bob"));
  EXPECT_EQ(toast->lblUser->text(), ImStr().RecvAudioChatInvite);
  // One toast per user, none for me.
  EXPECT_EQ(TAudioChatReminderForm::ShowReminder(m_bob), nullptr);
  EXPECT_EQ(TAudioChatReminderForm::ShowReminder(m_app->Me()), nullptr);
  const QPointer<TAudioChatReminderForm> alive(toast);
  EXPECT_EQ(AudioRequests([&] {
              toast->lblAcceptClick();
              Settle();
            }),
            QStringList{QStringLiteral("AudioAcceptChat(S|7002)")});
  // Accepting brings Bob's chat window forward.
  EXPECT_EQ(shown, QStringList{QStringLiteral("show Bob")});
  EXPECT_EQ(panel->ChatStatus(), TRequestStatus::rseWaitForChat);
  // A toast that is hidden but not yet deleted counts as closed.
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  panel->CloseFrame(true, true, csrOther);
  Settle();

  Invited();
  // The first toast is out of the way, so the rule of one toast per user allows a new one.
  toast = TAudioChatReminderForm::ShowReminder(m_bob);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(AudioRequests([&] {
              toast->lblRefuseClick();
              Settle();
            }),
            QStringList{QStringLiteral("AudioRefuseChat(S|7002)")});
  // Index 1, because the first call's CloseFrame has already left an event at 0.
  EXPECT_EQ(m_host->events.value(1), QStringLiteral("audio closed csrSelfRefuse"));
}

// Without a host there is no panel to answer through, so accepting sends no request and opens no
// window. The second half shows which messages take a toast down without the user.
TEST_F(AudioChatFrameTest, TheToastAloneOnlyClosesAndClosesOnTheCallsEnds) {
  // No chat window with a panel: accept only closes the toast.
  TAudioChatReminderForm* toast = TAudioChatReminderForm::ShowReminder(m_bob);
  QPointer<TAudioChatReminderForm> alive(toast);
  EXPECT_EQ(AudioRequests([&] {
              toast->lblAcceptClick();
              Settle();
            }),
            QStringList());
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  EXPECT_EQ(shown, QStringList());

  struct End {
    const char* name;
    std::function<void()> send;
  };
  const std::vector<End> ends = {
      {"peer closed", [&] { Send<TAudioImChatClosedMsg>(kBobId, kSession); }},
      {"call started", [&] { Send<TAudioImChatingMsg>(kBobId, kSession); }},
      {"user removed",
       [&] {
         TImUserDestroyedMsg msg;
         msg.UserID = kBobId;
         m_app->Bus().Send(msg);
       }},
      {"server lost",
       [&] {
         TImServerDisconnectedMsg msg;
         m_app->Bus().Send(msg);
       }},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    // Lets the previous toast finish closing; otherwise the one-toast rule could make ShowReminder
    // return null.
    Settle();
    alive = TAudioChatReminderForm::ShowReminder(m_bob);
    ASSERT_FALSE(alive.isNull());
    // Carol's close is the counter-check: the toast must still be visible before the real end is
    // sent.
    Send<TAudioImChatClosedMsg>(kCarolId, kSession);
    Settle();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(alive->isVisible());
    end.send();
    Settle();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  }
}

// Covers the whole way from the injected parameters through the manager to the toast; nothing
// calls ShowReminder here.
TEST_F(AudioChatFrameTest, TheReminderManagerOpensAndClosesTheToast) {
  m_services->Provide<IReminderChatWindows>(std::make_shared<TChatReminderWindows>());
  MsgReminderMgr().EnsureSubscribed();
  InjectAndWait<TAudioImChatInviteMsg>(
      hubrix::msg::kOnAudioChatInvite,
      ParamXml().AddString(kSession.toStdString()).AddLongLong(kBobId).ToString());
  const QPointer<TAudioChatReminderForm> toast(TAudioChatReminderForm::FindReminder(m_bob));
  ASSERT_FALSE(toast.isNull());
  EXPECT_EQ(toast->property("UserName").toString(), QStringLiteral("Bob"));
  InjectAndWait<TAudioImChatClosedMsg>(
      hubrix::msg::kOnAudioChatClosed,
      ParamXml().AddString(kSession.toStdString()).AddLongLong(kBobId).ToString());
  Settle();
  EXPECT_TRUE(toast.isNull() || !toast->isVisible());
}

// ---- translation, skins, screenshots ----

TEST_F(AudioChatFrameTest, EnglishHasEveryTextOfThePanelAndTheToast) {
  {
    // The scope object ends with the inner block, before the last ResetStringTables, so the
    // following tests do not keep the English strings.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    TIMAudioChatFrame* panel = Invited();
    TAudioChatReminderForm* toast = TAudioChatReminderForm::ShowReminder(m_bob);
    ASSERT_NE(toast, nullptr);
    // Two separate checks: no key lacks a translation, and no Chinese text is left on screen,
    // which also catches texts set without a key.
    EXPECT_EQ(palvotest::MissingLanguageKeys(panel), QStringList());
    EXPECT_EQ(palvotest::HanTexts(panel), QStringList());
    EXPECT_EQ(palvotest::MissingLanguageKeys(toast), QStringList());
    EXPECT_EQ(palvotest::HanTexts(toast), QStringList());
    EXPECT_EQ(panel->btnAccept->text(), QStringLiteral("Accept"));
    // Texts that appear only during a call are checked as well.
    panel->btnAcceptClick();
    Send<TAudioImChatingMsg>(kBobId, kSession);
    EXPECT_EQ(palvotest::HanTexts(panel), QStringList());
  }
  ResetStringTables();
}

TEST_F(AudioChatFrameTest, ASkinChangeRepaintsARunningPanel) {
  TIMAudioChatFrame* panel = Invited();
  panel->btnAcceptClick();
  Send<TAudioImChatingMsg>(kBobId, kSession);
  // Compares the whole host, so any repainted part is enough to pass.
  const QImage before = Picture(m_host);
  SetSkin(QStringLiteral("Dark"));
  EXPECT_NE(Picture(m_host), before);
}

TEST_F(AudioChatFrameTest, Screenshots) {
  struct Stage {
    const char* name;
    TRequestStatus status;
  };
  for (const Stage& stage :
       {Stage{"sent", TRequestStatus::rseRequestSent}, Stage{"yesno", TRequestStatus::rseWaitForYesNo},
        Stage{"wait", TRequestStatus::rseWaitForChat}, Stage{"call", TRequestStatus::rseProcessing}}) {
    // The host is built anew inside the callback and does not use m_host.
    SaveScreenshots(QStringLiteral("audio-panel-") + QLatin1String(stage.name), [&]() -> QWidget* {
      auto* host = new TChatPanelHost(m_bob);
      // The height of a chat window's side column.
      host->resize(host->width(), kCallHostHeight);
      TIMAudioChatFrame* panel = host->StartAudioChat();
      panel->Translate();
      if (stage.status == TRequestStatus::rseWaitForChat) {
        // The waiting and running stages are reached through real messages, so their texts and
        // clock are filled in. The other two are simply set.
        Send<TAudioImChatAcceptedMsg>(kBobId, kSession);
      } else if (stage.status == TRequestStatus::rseProcessing) {
        Send<TAudioImChatAcceptedMsg>(kBobId, kSession);
        m_clock.Advance(1000);
        Send<TAudioImChatingMsg>(kBobId, kSession);
        // Leaves the clock at 83 seconds of call time, so the picture shows 01:23.
        m_clock.Advance(83000);
      } else {
        panel->SetChatStatus(stage.status);
      }
      return host;
    });
  }
  SaveScreenshots(QStringLiteral("audio-toast"),
                  [&]() -> QWidget* { return TAudioChatReminderForm::ShowReminder(m_bob); });
}

}  // namespace
}  // namespace quarv::chattest
