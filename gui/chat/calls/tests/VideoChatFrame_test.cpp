// The video call panel in the test host (what the chat window does with
// it), its invitation toast, and the reminder manager's questions about a
// window's video call. The views come from a recording factory entry.

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include "ChatPanelHost.h"
#include "ChatTest.h"
#include "hubrix/MessageIds.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatReminderWindows.h"
#include "quarv/FadexDevice.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMVideoChatFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSystem.h"
#include "quarv/UserInfo.h"
#include "quarv/VideoChatReminderFrm.h"
#include "quarv/VideoMsgs.h"
#include "quarv/VideoViewIntf.h"

namespace quarv::chattest {
namespace {

// The id that SendVideo puts in Bob's messages unless a test passes another one. CallRequests
// writes it as S, so the expected requests read the same for Bob's session and for mine.
const QString kVideoSession = QStringLiteral("00000000-0000-0000-0000-00000000000a");
const QString kBobCamera = QStringLiteral("cam-bob");
const QString kMyCamera = QStringLiteral("cam-me");
// A device report with one microphone and one loudspeaker, injected as a server message before the
// keyboard test uses the sound controls.
const char kVideoDevices[] =
    "<xml><audioin defaultid='m1'><devicelist><device id='m1' desc='Mic'/></devicelist></audioin>"
    "<audioout defaultid='s1'><devicelist><device id='s1' desc='Speakers'/></devicelist></audioout></xml>";

// A view that paints one colour and writes what it is asked.
class TRecordingVideoView : public TVideoViewIntf {
 public:
  // The log is a reference to the fixture's list, shared by the views of a call, so one list shows
  // the order of calls across both views. It has to outlive the view.
  TRecordingVideoView(QWidget* parent, QStringList& log, QColor color)
      : TVideoViewIntf(parent), m_log(log), m_color(color) {}

  // Writes for example "open cam-bob 1 7002": device, video type, user. The device is kept so that
  // CloseVideo can name the view it belongs to.
  void OpenVideo(const QString& deviceId, int videoType, int64_t userId) override {
    m_log << QStringLiteral("open %1 %2 %3").arg(deviceId).arg(videoType).arg(userId);
    m_device = deviceId;
    m_open = true;
  }
  // Logs on each call, even when nothing is open, so a view closed twice would show as an extra
  // line in the exact comparisons below.
  void CloseVideo() override {
    m_log << QStringLiteral("close ") + m_device;
    m_open = false;
  }
  bool Snapshot(QImage&) const override { return false; }
  void SetIdlePicture(const QImage&) override {}
  void SetErrorTextVisible(bool) override {}
  QString DeviceID() const override { return m_device; }
  bool IsOpen() const override { return m_open; }
  bool HasVideoWindow() const override { return m_open; }
  int VideoWidth() const override { return 320; }
  int VideoHeight() const override { return 240; }

 protected:
  // A flat colour is enough to tell the two pictures apart and needs no video module.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

 private:
  QStringList& m_log;
  QColor m_color;
  QString m_device;
  bool m_open = false;
};

// Fixture with Bob online and a camera on each side. A test makes a panel with Invited, Inviting
// or Running, drives it with SendVideo or clicks, and compares three records: the requests from
// CallRequests, the host's events, and the views log.
class VideoChatFrameTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->IMUserInfo().SetStatus(usOnline);
    // Both cameras must be known before a call starts: the panel opens the remote view with Bob's
    // default and the local view with mine.
    m_bob->VideoDeviceIn().defaultid = kBobCamera;
    m_app->Me()->VideoDeviceIn().defaultid = kMyCamera;
    TChatPanelHost::Register(*m_services, shown);
    // The flag is read at the time of the question, so a test can open the media settings after
    // the invitation has already arrived.
    FormOpenersIn(*m_services).IsMediaSettingsOpen = [this] { return mediaSettingsOpen; };
    // Stands in for running a modal dialog, which would block the test. It keeps a message box's
    // text in boxes, presses the button named by answer, and returns Accepted whichever button
    // that was.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        // button() gives null when the box has no such button, for example a box with only OK
        // while answer is Yes; the text is still recorded.
        if (QAbstractButton* pressed = box->button(answer)) pressed->click();
      }
      return static_cast<int>(QDialog::Accepted);
    };
    InstallRecordingViews();
  }

  void TearDown() override {
    // Toasts are top-level windows outside the host, so one that a test left open has to be
    // deleted here, before the base class takes down what it uses. topLevelWidgets returns a copy
    // of the list, so deleting inside the loop is fine.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TVideoChatReminderForm*>(widget)) delete widget;
    }
    // The manager is reached through a free function and not owned by the fixture, so its
    // reminders are dropped here and not carried into the next test.
    MsgReminderMgr().Clear();
    ChatTest::TearDown();
  }

  // Replaces the factory entry that creates video views. Panels made after this get recording
  // views, and both the creation and the later calls on the view land in the views list.
  void InstallRecordingViews() {
    auto factory = std::make_shared<TMediaViewFactory>();
    factory->CreateVideoView = [this](QWidget* parent, int videoType, int64_t groupId,
                                      TGroupType groupType) -> TVideoViewIntf* {
      // The line is added before the views are counted below: the first view makes the count 1,
      // odd, so blue; the second makes it 2, so green. Clearing the log between calls starts the
      // pattern again.
      views << QStringLiteral("new %1 %2 %3").arg(videoType).arg(groupId).arg(static_cast<int>(groupType));
      // The peer's picture blue, mine green.
      const bool first = views.filter(QStringLiteral("new ")).size() % 2 == 1;
      return new TRecordingVideoView(parent, views, first ? QColor(40, 80, 200) : QColor(40, 160, 60));
    };
    m_services->Provide<TMediaViewFactory>(factory);
  }

  // Makes a new host and points m_host at it. Tests that need a second host set m_host to null
  // first, because Invited and Inviting reuse the one they find.
  TChatPanelHost* NewHost() {
    m_host = Keep(new TChatPanelHost(m_bob));
    m_host->show();
    return m_host;
  }

  // Bob invites me to a video call: the host makes the panel waiting for my answer.
  TIMVideoChatFrame* Invited() {
    // The host must exist before the message is sent, since it is the one that answers the
    // invitation by making the panel. The bus delivers within Send, so the panel can be read right
    // away.
    if (m_host == nullptr) NewHost();
    SendVideo<TVideoImChatInviteMsg>(kBobId);
    return m_host->VideoPanel();
  }

  // I invite Bob.
  TIMVideoChatFrame* Inviting() {
    if (m_host == nullptr) NewHost();
    TIMVideoChatFrame* panel = m_host->StartVideoChat();
    // The panel makes up its own session id for my invitation; it is kept so that CallRequests can
    // replace it by S.
    m_mySession = panel->VideoChatID();
    return panel;
  }

  // A running call: invited and accepted, or my invitation accepted by Bob.
  TIMVideoChatFrame* Running(bool inviting) {
    TIMVideoChatFrame* panel = inviting ? Inviting() : Invited();
    if (inviting) {
      SendVideo<TVideoImChatAcceptedMsg>(kBobId);
    } else {
      panel->btnAcceptClick();
    }
    SendVideo<TVideoImChatingMsg>(kBobId);
    return panel;
  }

  // Puts a finished message on the bus without the parsing that an injected one goes through.
  // Unless told otherwise it carries kVideoSession even when the call is mine and has another id,
  // so those tests rely on the panel matching the sender and not the session.
  template <class T>
  void SendVideo(int64_t from, const QString& session = kVideoSession) {
    T msg;
    msg.FromUserID = from;
    msg.SessionID = session;
    msg.DeviceID = kBobCamera;
    m_app->Bus().Send(msg);
  }

  // The video and audio requests in order, my session as S, the call's sound session as A.
  QStringList CallRequests(const std::function<void()>& action) {
    // Runs the action and returns the requests of these names made meanwhile, each as text such as
    // VideoCloseChat(S|7002|cam-bob). Other requests do not enter the comparison.
    QStringList made = appcoretest::RequestTexts(
        Recorder(), action,
        {"VideoInviteChat", "VideoAcceptChat", "VideoRefuseChat", "VideoCancelChat", "VideoCloseChat",
         "AudioInviteChat", "AudioAcceptChat", "AudioCloseChat", "AudioMuteMic", "AudioSetMicMaxVolume"});
    // The check for empty is needed: replacing an empty string would insert an S before every
    // character and at the end of each request.
    if (!m_mySession.isEmpty()) made.replaceInStrings(m_mySession, QStringLiteral("S"));
    made.replaceInStrings(kVideoSession, QStringLiteral("S"));
    // The sound session's id is generated for each call, so AudioInviteChat(ByVideo{...}|7002)
    // becomes AudioInviteChat(A|7002). An empty id does not match and stays visible, as in
    // AudioCloseChat(|7002).
    made.replaceInStrings(QRegularExpression(QStringLiteral("ByVideo\\{[-0-9a-fA-F]+\\}")),
                          QStringLiteral("A"));
    return made;
  }

  // Runs what is queued, then the deferred deletions on their own, because processEvents does not
  // carry out a deleteLater posted at this loop level. Without the second call a closed panel
  // would still exist when a test checks its QPointer.
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TUser* m_bob = nullptr;
  // The window the helpers work on. Null means that the next Invited or Inviting makes one.
  TChatPanelHost* m_host = nullptr;
  // Filled by the openers that the host registers in SetUp, for example with "show Bob" when the
  // toast brings up his chat window.
  QStringList shown;
  QStringList views;
  bool mediaSettingsOpen = false;
  QString m_mySession;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// ---- the state machine ----

enum class VideoEvent {
  // The events from Accept to HangUp are clicks on the panel's own buttons.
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
  // while false lets the panel ask, which the fixture answers with Yes.
  CloseSilent,
  CloseAsked
};

// One transition of the call: from a state, an event makes these requests and leads either to
// another state or to the end of the panel.
struct VideoRow {
  const char* name;
  // Has to fit the inviting flag: rseRequestSent is reached only by my invitation, the two waiting
  // states only by Bob's, and rseProcessing by both.
  TRequestStatus from;
  // My invitation (else Bob's).
  bool inviting;
  VideoEvent event;
  QStringList requests;
  // Compared only when the panel survives. Rows that end it say rseUnknown, which is not read.
  TRequestStatus next;
  // The reason as the host records it, or an empty string when the panel must stay. It is
  // dereferenced, so it may not be null.
  const char* closed;
};

// Brings a new panel into each row's starting state, fires the event, and compares the requests,
// then either the new state or the one closing event of the host. A new state or event of the
// panel belongs in this table.
TEST_F(VideoChatFrameTest, EachStateAnswersEachEventWithItsRequestsAndEnd) {
  using enum TRequestStatus;
  const QString videoClose = QStringLiteral("VideoCloseChat(S|7002|cam-bob)");
  // On the invited side the sound's session id is empty.
  const QStringList invitedHangUp = {videoClose, QStringLiteral("AudioCloseChat(|7002)")};
  // Only the inviting side has a sound id to close, since it made that session when Bob accepted.
  const QStringList invitingHangUp = {videoClose, QStringLiteral("AudioCloseChat(A|7002)")};
  // Before Bob accepts there is no sound session yet, but a hang-up still sends the audio close,
  // with an empty id. A conflict, in contrast, sends the video close alone.
  const QStringList sentHangUp = {videoClose, QStringLiteral("AudioCloseChat(|7002)")};
  const QString refuse = QStringLiteral("VideoRefuseChat(S|7002|cam-bob)");
  const std::vector<VideoRow> rows = {
      {"sent: peer accepted opens the sound",
       rseRequestSent,
       true,
       VideoEvent::PeerAccepted,
       {QStringLiteral("AudioInviteChat(A|7002)")},
       rseProcessing,
       ""},
      {"sent: peer refused",
       rseRequestSent,
       true,
       VideoEvent::PeerRefused,
       {},
       rseUnknown,
       "csrRemoteRefuse"},
      {"sent: cancel",
       rseRequestSent,
       true,
       VideoEvent::Cancel,
       {QStringLiteral("VideoCancelChat(S|7002|cam-bob)")},
       rseUnknown,
       "csrSelfCancel"},
      {"sent: conflict", rseRequestSent, true, VideoEvent::Conflict, {videoClose}, rseUnknown, "csrConflict"},
      {"sent: close hangs up", rseRequestSent, true, VideoEvent::CloseSilent, sentHangUp, rseUnknown,
       "csrOther"},
      {"sent: server lost", rseRequestSent, true, VideoEvent::ServerLost, sentHangUp, rseUnknown,
       "csrMeDisconnect"},
      {"yes/no: accept",
       rseWaitForYesNo,
       false,
       VideoEvent::Accept,
       {QStringLiteral("VideoAcceptChat(S|7002|cam-bob)")},
       rseWaitForChat,
       ""},
      {"yes/no: refuse", rseWaitForYesNo, false, VideoEvent::Refuse, {refuse}, rseUnknown, "csrSelfRefuse"},
      {"yes/no: peer withdrew",
       rseWaitForYesNo,
       false,
       VideoEvent::PeerClosed,
       {},
       rseUnknown,
       "csrRemoteClose"},
      {"yes/no: close refuses",
       rseWaitForYesNo,
       false,
       VideoEvent::CloseSilent,
       {refuse},
       rseUnknown,
       "csrOther"},
      {"yes/no: asked close refuses",
       rseWaitForYesNo,
       false,
       VideoEvent::CloseAsked,
       {refuse},
       rseUnknown,
       "csrOther"},
      {"yes/no: server lost",
       rseWaitForYesNo,
       false,
       VideoEvent::ServerLost,
       {refuse},
       rseUnknown,
       "csrMeDisconnect"},
      {"wait: call starts", rseWaitForChat, false, VideoEvent::CallStarted, {}, rseProcessing, ""},
      {"wait: peer closed", rseWaitForChat, false, VideoEvent::PeerClosed, {}, rseUnknown, "csrRemoteClose"},
      {"wait: close hangs up", rseWaitForChat, false, VideoEvent::CloseSilent, invitedHangUp, rseUnknown,
       "csrOther"},
      {"invited call: hang-up", rseProcessing, false, VideoEvent::HangUp, invitedHangUp, rseUnknown,
       "csrSelfClose"},
      {"inviting call: hang-up", rseProcessing, true, VideoEvent::HangUp, invitingHangUp, rseUnknown,
       "csrSelfClose"},
      {"call: peer closed", rseProcessing, true, VideoEvent::PeerClosed, {}, rseUnknown, "csrRemoteClose"},
      {"call: server lost", rseProcessing, false, VideoEvent::ServerLost, invitedHangUp, rseUnknown,
       "csrMeDisconnect"},
      {"call: asked close hangs up", rseProcessing, true, VideoEvent::CloseAsked, invitingHangUp, rseUnknown,
       "csrOther"},
  };
  for (const VideoRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Forces a new host for the row, so the events compared below are this row's alone.
    m_host = nullptr;
    m_mySession.clear();
    TIMVideoChatFrame* panel = nullptr;
    if (row.from == rseProcessing) {
      panel = Running(row.inviting);
    } else {
      panel = row.inviting ? Inviting() : Invited();
      // Done outside CallRequests, so the acceptance that only prepares the state does not count
      // among the row's requests.
      if (row.from == rseWaitForChat) panel->btnAcceptClick();
    }
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->ChatStatus(), row.from);
    // The event may delete the panel, and the plain pointer would then dangle. This one turns
    // null, and panel is used after the event only once alive has been checked.
    const QPointer<TIMVideoChatFrame> alive(panel);
    const QStringList made = CallRequests([&] {
      switch (row.event) {
        case VideoEvent::Accept:
          panel->btnAccept->click();
          break;
        case VideoEvent::Refuse:
          panel->btnRefuse->click();
          break;
        case VideoEvent::Cancel:
          panel->btnCancel->click();
          break;
        case VideoEvent::HangUp:
          panel->btnClose->click();
          break;
        case VideoEvent::PeerAccepted:
          // Another session id still counts: the peer is the user.
          SendVideo<TVideoImChatAcceptedMsg>(kBobId, QStringLiteral("other"));
          break;
        case VideoEvent::CallStarted:
          SendVideo<TVideoImChatingMsg>(kBobId, QStringLiteral("other"));
          break;
        case VideoEvent::PeerRefused:
          SendVideo<TVideoImChatRefusedMsg>(kBobId);
          break;
        case VideoEvent::PeerClosed:
          SendVideo<TVideoImChatClosedMsg>(kCarolId);
          SendVideo<TVideoImChatClosedMsg>(kBobId);
          break;
        case VideoEvent::ServerLost: {
          TImServerDisconnectedMsg lost;
          m_app->Bus().Send(lost);
          break;
        }
        case VideoEvent::Conflict:
          // True says that there was a call to close. The host then records csrConflict and not
          // the csrOther of the rows that call CloseFrame directly.
          EXPECT_TRUE(TChatReminderWindows().CloseVideoChat(m_host));
          break;
        case VideoEvent::CloseSilent:
          EXPECT_TRUE(panel->CloseFrame(true, true, csrOther));
          break;
        case VideoEvent::CloseAsked:
          EXPECT_TRUE(panel->CloseFrame(false, true, csrOther));
          break;
      }
      // Inside the measured action, so that requests made while the panel is being deleted are
      // counted too.
      Settle();
    });
    EXPECT_EQ(made, row.requests);
    if (*row.closed == 0) {
      ASSERT_FALSE(alive.isNull());
      EXPECT_EQ(panel->ChatStatus(), row.next);
      EXPECT_EQ(m_host->events, QStringList());
    } else {
      EXPECT_TRUE(alive.isNull());
      EXPECT_EQ(m_host->events, QStringList{QStringLiteral("video closed ") + QLatin1String(row.closed)});
    }
    // A late close from Bob. A panel that has already ended must not report again, and one that
    // survived the row ends now, so in both cases the host has at most one event.
    SendVideo<TVideoImChatClosedMsg>(kBobId);
    Settle();
    EXPECT_LE(m_host->events.size(), 1);
    // Drops this row's host; otherwise it would still listen for Bob's messages when the next row
    // sends its invitation.
    m_windows.pop_back();
    Settle();
  }
}

// With a video panel up, an invitation to a sound session whose id starts with ByVideo is accepted
// without a question and without an audio panel of its own.
TEST_F(VideoChatFrameTest, TheCallsSoundIsAcceptedByTheWindowWhileTheVideoPanelLives) {
  Invited()->btnAcceptClick();
  const QString sound = QStringLiteral("ByVideo{00000000-0000-0000-0000-0000000000bb}");
  EXPECT_EQ(CallRequests([&] {
              TAudioImChatInviteMsg invite;
              invite.FromUserID = kBobId;
              invite.SessionID = sound;
              m_app->Bus().Send(invite);
            }),
            QStringList{QStringLiteral("AudioAcceptChat(A|7002)")});
  EXPECT_EQ(m_host->AudioPanel(), nullptr);
}

TEST_F(VideoChatFrameTest, AnsweringWhileTheMediaSettingsAreOpenKeepsTheInvitation) {
  TIMVideoChatFrame* panel = Invited();
  TVideoChatReminderForm* toast = TVideoChatReminderForm::ShowReminder(m_bob);
  ASSERT_NE(toast, nullptr);
  // Set only now, when panel and toast are both up, because the refusal has to come from the
  // answers and not from the invitation.
  mediaSettingsOpen = true;
  EXPECT_EQ(CallRequests([&] {
              panel->btnAccept->click();
              toast->lblAcceptClick();
              Settle();
            }),
            QStringList());
  // One box from the panel's button and one from the toast, with the same text. No request went
  // out, and the invitation can still be answered afterwards.
  EXPECT_EQ(boxes, QStringList(2, AppStr().CannotVideoChatWhenMediaSettings));
  EXPECT_EQ(panel->ChatStatus(), TRequestStatus::rseWaitForYesNo);
  EXPECT_EQ(TVideoChatReminderForm::FindReminder(m_bob), toast);
}

// ---- the setter, the views, the user's flag ----

TEST_F(VideoChatFrameTest, TheWidthFollowsTheStateAndTheHostHearsFirst) {
  TIMVideoChatFrame* panel = Invited();
  EXPECT_TRUE(m_bob->IMUserInfo().InVideoChat);
  EXPECT_TRUE(m_bob->IMUserInfo().IsInMediaChat());
  EXPECT_EQ(panel->GetPreferredWidth(), 153);
  EXPECT_TRUE(panel->pnlVideoChat->isVisible());
  EXPECT_FALSE(panel->pnlVideoMain->isVisible());
  QStringList heard;
  // The host's own handler is kept and called at the end of the replacement. Without it the host
  // would not fit its width to the panel, and the check for 490 would fail.
  auto fit = panel->OnStatusChange;
  panel->OnStatusChange = [&](TBaseCallFrame* sender) {
    // The answers' column is still up when the host lays its side area out.
    heard << QStringLiteral("%1 %2").arg(sender->GetPreferredWidth()).arg(panel->pnlVideoChat->isVisible());
    fit(sender);
  };
  panel->btnAcceptClick();
  EXPECT_EQ(heard, QStringList{QStringLiteral("490 1")});
  EXPECT_EQ(m_host->width(), 490);
  EXPECT_FALSE(panel->pnlVideoChat->isVisible());
  EXPECT_TRUE(panel->pnlWaitForChat->isVisible());
  EXPECT_EQ(panel->lblWaitForChat->text(), ImStr().MeAcceptAndWaitForCreateVideoChat);
  EXPECT_TRUE(panel->imgVideoFrameBk->isVisible());
  EXPECT_TRUE(panel->CloseFrame(true, true, csrOther));
  Settle();
  EXPECT_EQ(m_host->VideoPanel(), nullptr);
  // The user's flag must fall with the panel, or Bob would count as being in a call after it has
  // ended.
  EXPECT_FALSE(m_bob->IMUserInfo().InVideoChat);
}

TEST_F(VideoChatFrameTest, TheViewsOpenWithTheCamerasAndCloseOnEitherEnd) {
  for (bool peerCloses : {false, true}) {
    SCOPED_TRACE(peerCloses ? "peer closes" : "I hang up");
    views.clear();
    m_host = nullptr;
    TIMVideoChatFrame* panel = Invited();
    panel->btnAcceptClick();
    // Accepting creates no view yet; the cameras open only when the call itself starts.
    EXPECT_EQ(views, QStringList());
    // Puts five seconds between accepting and the start, so that ChatStartTick can match only the
    // start of the call.
    m_clock.Advance(5000);
    const int64_t start = m_clock.NowMs();
    SendVideo<TVideoImChatingMsg>(kBobId);
    // The remote view is created and opened before the local one. The user ids differ: Bob's
    // camera is opened for 7002, mine for 7001.
    EXPECT_EQ(views, (QStringList{QStringLiteral("new 1 0 0"), QStringLiteral("open cam-bob 1 7002"),
                                  QStringLiteral("new 1 0 0"), QStringLiteral("open cam-me 1 7001")}));
    ASSERT_NE(panel->RemoteVideoView(), nullptr);
    EXPECT_EQ(panel->RemoteVideoView()->parentWidget(), panel->pnlRemoteVideo);
    EXPECT_EQ(panel->LocalVideoView()->parentWidget(), panel->pnlLocalVideo);
    EXPECT_FALSE(panel->imgVideoFrameBk->isVisible());
    EXPECT_TRUE(panel->pnlRemoteVideo->isVisible());
    EXPECT_TRUE(panel->pnlLocalVideo->isVisible());
    EXPECT_EQ(panel->ChatStartTick(), start);
    // The call timer on the manual clock.
    m_clock.Advance(3599000);
    // 3,599,000 ms are 59 minutes and 59 seconds. One second more makes 3,600 seconds, and only
    // then does the label gain an hours part.
    EXPECT_EQ(panel->lblTime->text(), QStringLiteral("59:59"));
    m_clock.Advance(1000);
    EXPECT_EQ(panel->lblTime->text(), QStringLiteral("1:00:00"));
    views.clear();
    if (peerCloses) {
      SendVideo<TVideoImChatClosedMsg>(kBobId);
    } else {
      panel->btnClose->click();
    }
    Settle();
    // Each view is closed exactly once and in the order of opening, whichever side ended the call.
    EXPECT_EQ(views, (QStringList{QStringLiteral("close cam-bob"), QStringLiteral("close cam-me")}));
    m_windows.pop_back();
    Settle();
  }
}

// ---- the pictures: small window, swap, full screen ----

TEST_F(VideoChatFrameTest, TheSmallWindowSitsInTheCornerSwapsAndHides) {
  TIMVideoChatFrame* panel = Running(true);
  QWidget* frame = panel->pnlVideoFrameBk;
  const int border = TIMVideoChatFrame::kFrameBorder;
  const int gap = TIMVideoChatFrame::kSmallGap;
  EXPECT_EQ(panel->SmallVideo(), panel->pnlLocalVideo);
  EXPECT_EQ(panel->pnlRemoteVideo->geometry(), frame->rect().adjusted(border, border, -border, -border));
  // The small window sits inside the border with a gap to the lower right. For a frame 400 wide,
  // with a border of 1 and a gap of 4 as an example, x is 400 - 122 - 1 - 4 = 273 and its last
  // column is 394, five short of the frame's last column, 399.
  const QRect small(frame->width() - 122 - border - gap, frame->height() - 92 - border - gap, 122, 92);
  EXPECT_EQ(panel->pnlLocalVideo->geometry(), small);

  // Swap: my picture fills the frame, the peer's goes to the corner.
  EXPECT_TRUE(panel->acSwitchRemoteAndLocal->isEnabled());
  panel->acSwitchRemoteAndLocal->trigger();
  EXPECT_EQ(panel->SmallVideo(), panel->pnlRemoteVideo);
  EXPECT_EQ(panel->pnlRemoteVideo->geometry(), small);
  EXPECT_EQ(panel->pnlLocalVideo->geometry(), frame->rect().adjusted(border, border, -border, -border));

  // Hide and show toggle the small window and the actions.
  EXPECT_TRUE(panel->acHideSmallVideo->isVisible());
  EXPECT_FALSE(panel->acShowSmallVideo->isVisible());
  // Hiding applies to whichever picture is small at the time. After the swap that is the remote
  // one, so Bob's panel disappears and mine keeps the frame.
  panel->acHideSmallVideo->trigger();
  EXPECT_FALSE(panel->pnlRemoteVideo->isVisible());
  EXPECT_FALSE(panel->SmallVideoVisible());
  EXPECT_TRUE(panel->acShowSmallVideo->isVisible());
  EXPECT_FALSE(panel->acHideSmallVideo->isVisible());
  // With the small window hidden there is nothing to swap with, so the action is off until it is
  // shown again.
  EXPECT_FALSE(panel->acSwitchRemoteAndLocal->isEnabled());
  panel->acShowSmallVideo->trigger();
  EXPECT_TRUE(panel->pnlRemoteVideo->isVisible());
  EXPECT_TRUE(panel->acSwitchRemoteAndLocal->isEnabled());

  // The settings button's menu holds the three.
  panel->btnSetting->click();
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(menus.back(), panel->ppVideoChat);
}

TEST_F(VideoChatFrameTest, FullScreenDoublesTheSmallWindowAndEscapeLeavesIt) {
  TIMVideoChatFrame* panel = Running(false);
  // Lets the layout finish first, since the geometries read below are compared with those after
  // full screen.
  QCoreApplication::processEvents();
  QWidget* main = panel->pnlVideoMain;
  QWidget* parent = main->parentWidget();
  const QRect before = main->geometry();
  const QRect smallBefore = panel->pnlLocalVideo->geometry();
  // Leaving when not full screen does nothing.
  panel->ExitFullScreen();
  EXPECT_EQ(main->parentWidget(), parent);
  EXPECT_FALSE(panel->IsFullScreen());

  panel->acEnterFullScreen->trigger();
  panel->acEnterFullScreen->trigger();
  ASSERT_TRUE(panel->IsFullScreen());
  // The video area leaves the panel and becomes a window of its own, which is why its old parent
  // and geometry have to be restored on leaving.
  EXPECT_TRUE(main->isWindow());
  EXPECT_EQ(main->geometry(), main->screen()->geometry());
  EXPECT_TRUE(panel->btnExitFullScreen->isVisible());
  EXPECT_FALSE(panel->btnSetting->isVisible());
  QWidget* frame = panel->pnlVideoFrameBk;
  const QRect small = panel->pnlLocalVideo->geometry();
  // Both sides double, so 122 by 92 becomes 244 by 184.
  EXPECT_EQ(small.size(), smallBefore.size() * 2);
  // Its lower right corner keeps its gap to the frame's, without the border now.
  EXPECT_EQ(small.bottomRight(),
            frame->rect().bottomRight() - QPoint(TIMVideoChatFrame::kSmallGap, TIMVideoChatFrame::kSmallGap));
  EXPECT_EQ(panel->pnlRemoteVideo->geometry(), frame->rect());

  // Escape leaves at once: the second enter saved nothing over the first.
  QTest::keyClick(main, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(panel->IsFullScreen());
  EXPECT_EQ(main->parentWidget(), parent);
  EXPECT_EQ(main->geometry(), before);
  // Halved again, back in the corner of the frame with its border (the
  // restyled bar may give the frame a pixel or two).
  const int inset = TIMVideoChatFrame::kFrameBorder + TIMVideoChatFrame::kSmallGap;
  EXPECT_EQ(panel->pnlLocalVideo->size(), smallBefore.size());
  EXPECT_EQ(panel->pnlLocalVideo->geometry().bottomRight(),
            frame->rect().bottomRight() - QPoint(inset, inset));
  EXPECT_TRUE(panel->btnSetting->isVisible());

  // A double click on either picture toggles.
  QTest::mouseDClick(panel->LocalVideoView(), Qt::LeftButton);
  EXPECT_TRUE(panel->IsFullScreen());
  QTest::mouseDClick(panel->RemoteVideoView(), Qt::LeftButton);
  EXPECT_FALSE(panel->IsFullScreen());
}

TEST_F(VideoChatFrameTest, TheKeyboardReachesTheAnswersAndTheSoundControls) {
  TIMVideoChatFrame* panel = Invited();
  // A widget gets the keyboard focus only in the active window, so this comes before setFocus.
  m_host->activateWindow();
  panel->btnAccept->setFocus();
  EXPECT_EQ(CallRequests([&] { QTest::keyClick(panel->btnAccept, Qt::Key_Space); }),
            QStringList{QStringLiteral("VideoAcceptChat(S|7002|cam-bob)")});
  SendVideo<TVideoImChatingMsg>(kBobId);
  // Sent as the raw server message, and the test waits until it has been parsed and delivered, so
  // the device list is there before the controls are used.
  InjectAndWait<TAudioEnumDeviceMsg>(hubrix::msg::kOnAudioEnumDevices,
                                     ParamXml().AddString(kVideoDevices).ToString());
  // The shared controls speak for this call's peer.
  panel->trbMicMaxVolume->setFocus();
  EXPECT_EQ(CallRequests([&] {
              panel->acMicMute->trigger();
              QTest::keyPress(panel->trbMicMaxVolume, Qt::Key_Right);
              QTest::keyRelease(panel->trbMicMaxVolume, Qt::Key_Right);
            }),
            (QStringList{QStringLiteral("AudioMuteMic(0|7002|1)"),
                         QStringLiteral("AudioSetMicMaxVolume(%1)").arg(panel->trbMicMaxVolume->value())}));
  // The focus policy is a set of bits; the mask asks only whether Tab reaches the button and
  // allows further ways to focus it.
  EXPECT_EQ(panel->btnClose->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  EXPECT_EQ(CallRequests([&] {
              QTest::keyClick(panel->btnClose, Qt::Key_Space);
              Settle();
            }),
            (QStringList{QStringLiteral("VideoCloseChat(S|7002|cam-bob)"),
                         QStringLiteral("AudioCloseChat(|7002)")}));
  EXPECT_EQ(m_host->events, QStringList{QStringLiteral("video closed csrSelfClose")});
}

// ---- the reminder manager's questions ----

TEST_F(VideoChatFrameTest, TheReminderWindowsReadAndCloseTheVideoPanel) {
  TChatReminderWindows windows;
  NewHost();
  EXPECT_EQ(windows.VideoStatus(m_host), TRequestStatus::rseUnknown);
  EXPECT_FALSE(windows.CloseVideoChat(m_host));
  // No window at all is answered like a window without a call.
  EXPECT_EQ(windows.VideoStatus(nullptr), TRequestStatus::rseUnknown);
  TIMVideoChatFrame* panel = Inviting();
  EXPECT_EQ(windows.VideoStatus(m_host), TRequestStatus::rseRequestSent);
  // The two kinds of call are kept apart: a pending video call does not show as an audio call.
  EXPECT_EQ(windows.AudioStatus(m_host), TRequestStatus::rseUnknown);
  SendVideo<TVideoImChatAcceptedMsg>(kBobId);
  EXPECT_EQ(windows.VideoStatus(m_host), TRequestStatus::rseProcessing);
  panel->CloseFrame(true, true, csrOther);
  // The closed panel has to be gone before Bob's invitation arrives, because the same host is used
  // again.
  Settle();
  panel = Invited();
  EXPECT_EQ(windows.VideoStatus(m_host), TRequestStatus::rseWaitForYesNo);
  panel->btnAcceptClick();
  EXPECT_EQ(windows.VideoStatus(m_host), TRequestStatus::rseWaitForChat);
}

TEST_F(VideoChatFrameTest, ACrossedInvitationClosesMyPendingCallAsAConflict) {
  m_services->Provide<IReminderChatWindows>(std::make_shared<TChatReminderWindows>());
  // The manager must be subscribed before the invitation is injected, or nobody would notice that
  // the two calls cross.
  MsgReminderMgr().EnsureSubscribed();
  ASSERT_NE(Inviting(), nullptr);
  const QStringList made = CallRequests([&] {
    guicore::Inject(hubrix::msg::kOnVideoChatInvite, ParamXml()
                                                         .AddString(kVideoSession.toStdString())
                                                         .AddLongLong(kBobId)
                                                         .AddString(kBobCamera.toStdString())
                                                         .ToString());
    // An injected message is handled through the event loop and not within the call, unlike
    // SendVideo, so the test has to wait for the host's event.
    EXPECT_TRUE(appcoretest::ProcessUntil([&] { return !m_host->events.isEmpty(); }));
    Settle();
  });
  EXPECT_EQ(made, QStringList{QStringLiteral("VideoCloseChat(S|7002|cam-bob)")});
  // value(0) gives an empty string when the list is empty, so a missing event shows as a failed
  // comparison and not as a crash.
  EXPECT_EQ(m_host->events.value(0), QStringLiteral("video closed csrConflict"));
}

// ---- the toast ----

TEST_F(VideoChatFrameTest, TheToastAcceptsAndRefusesThroughTheChatWindowsPanel) {
  TIMVideoChatFrame* panel = Invited();
  TVideoChatReminderForm* toast = TVideoChatReminderForm::ShowReminder(m_bob);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->windowTitle(), QStringLiteral("Bob"));
  EXPECT_EQ(toast->lblUser->text(), ImStr().VideoChatReminderMsg);
  // Null while a toast for the same user is up, so a user has one toast at most; null also for
  // myself.
  EXPECT_EQ(TVideoChatReminderForm::ShowReminder(m_bob), nullptr);
  EXPECT_EQ(TVideoChatReminderForm::ShowReminder(m_app->Me()), nullptr);
  const QPointer<TVideoChatReminderForm> alive(toast);
  EXPECT_EQ(CallRequests([&] {
              toast->lblAcceptClick();
              Settle();
            }),
            QStringList{QStringLiteral("VideoAcceptChat(S|7002|cam-bob)")});
  // Accepting on the toast brings up Bob's chat window and lets the panel there send the request.
  EXPECT_EQ(shown, QStringList{QStringLiteral("show Bob")});
  EXPECT_EQ(panel->ChatStatus(), TRequestStatus::rseWaitForChat);
  // Both endings count as closed: already deleted, or only hidden.
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  // Ends the accepted call so that the same host can take a second invitation. This adds the
  // host's first event, which is why the refusal is looked up at index 1 below.
  panel->CloseFrame(true, true, csrOther);
  Settle();

  Invited();
  toast = TVideoChatReminderForm::ShowReminder(m_bob);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(CallRequests([&] {
              QTest::keyClick(toast->lblRefuse, Qt::Key_Space);
              Settle();
            }),
            QStringList{QStringLiteral("VideoRefuseChat(S|7002|cam-bob)")});
  EXPECT_EQ(m_host->events.value(1), QStringLiteral("video closed csrSelfRefuse"));
}

TEST_F(VideoChatFrameTest, TheToastAloneOnlyClosesAndClosesOnTheCallsEnds) {
  // There is no host and so no panel here: accepting has nothing to act on, and the toast just
  // closes, with no request and no window shown.
  TVideoChatReminderForm* toast = TVideoChatReminderForm::ShowReminder(m_bob);
  QPointer<TVideoChatReminderForm> alive(toast);
  EXPECT_EQ(CallRequests([&] {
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
      {"peer closed", [&] { SendVideo<TVideoImChatClosedMsg>(kBobId); }},
      {"call started", [&] { SendVideo<TVideoImChatingMsg>(kBobId); }},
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
    Settle();
    // Works in each round only if the toast of the round before is gone, since a second one for
    // Bob would be refused with null.
    alive = TVideoChatReminderForm::ShowReminder(m_bob);
    ASSERT_FALSE(alive.isNull());
    // The end of Carol's call must leave Bob's toast alone; only the row's own message may close
    // it.
    SendVideo<TVideoImChatClosedMsg>(kCarolId);
    Settle();
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(alive->isVisible());
    end.send();
    Settle();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  }
}

TEST_F(VideoChatFrameTest, TheReminderManagerOpensAndClosesTheToast) {
  m_services->Provide<IReminderChatWindows>(std::make_shared<TChatReminderWindows>());
  MsgReminderMgr().EnsureSubscribed();
  // Session, user and camera in this order. The same parameters serve the invitation and the
  // close.
  const std::string params = ParamXml()
                                 .AddString(kVideoSession.toStdString())
                                 .AddLongLong(kBobId)
                                 .AddString(kBobCamera.toStdString())
                                 .ToString();
  InjectAndWait<TVideoImChatInviteMsg>(hubrix::msg::kOnVideoChatInvite, params);
  // The test never calls ShowReminder, so a toast found here was opened by the manager.
  const QPointer<TVideoChatReminderForm> toast(TVideoChatReminderForm::FindReminder(m_bob));
  ASSERT_FALSE(toast.isNull());
  EXPECT_EQ(toast->property("UserName").toString(), QStringLiteral("Bob"));
  InjectAndWait<TVideoImChatClosedMsg>(hubrix::msg::kOnVideoChatClosed, params);
  Settle();
  EXPECT_TRUE(toast.isNull() || !toast->isVisible());
}

// ---- translation, skins, screenshots ----

TEST_F(VideoChatFrameTest, EnglishHasEveryTextOfThePanelAndTheToast) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The text tables are reset after the language change and before the panel is made, so that
    // its texts come from the English ones.
    ResetStringTables();
    TIMVideoChatFrame* panel = Invited();
    TVideoChatReminderForm* toast = TVideoChatReminderForm::ShowReminder(m_bob);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(palvotest::MissingLanguageKeys(panel), QStringList());
    EXPECT_EQ(palvotest::HanTexts(panel), QStringList());
    EXPECT_EQ(palvotest::MissingLanguageKeys(toast), QStringList());
    EXPECT_EQ(palvotest::HanTexts(toast), QStringList());
    EXPECT_EQ(panel->btnAccept->text(), QStringLiteral("Accept"));
    panel->btnAcceptClick();
    SendVideo<TVideoImChatingMsg>(kBobId);
    // Checked again because the running call shows parts and texts that the waiting panel did not.
    EXPECT_EQ(palvotest::HanTexts(panel), QStringList());
  }
  // Comes after the block, when the language scope has ended, so later tests do not get tables
  // filled with English texts.
  ResetStringTables();
}

TEST_F(VideoChatFrameTest, ASkinChangeRepaintsARunningPanel) {
  Running(true);
  // The manual clock stands still between the two pictures, so the call timer cannot cause the
  // difference; it has to come from the skin.
  const QImage before = Picture(m_host);
  SetSkin(QStringLiteral("Dark"));
  EXPECT_NE(Picture(m_host), before);
}

TEST_F(VideoChatFrameTest, Screenshots) {
  // The settings' own test-pattern view shows a picture without a video module.
  m_services->Provide<TMediaViewFactory>(std::make_shared<TMediaViewFactory>());
  struct Stage {
    const char* name;
    TRequestStatus status;
  };
  for (const Stage& stage :
       {Stage{"sent", TRequestStatus::rseRequestSent}, Stage{"yesno", TRequestStatus::rseWaitForYesNo},
        Stage{"wait", TRequestStatus::rseWaitForChat}, Stage{"call", TRequestStatus::rseProcessing}}) {
    SaveScreenshots(QStringLiteral("video-panel-") + QLatin1String(stage.name), [&]() -> QWidget* {
      // The function builds a complete new host each time it is called and hands it back, without
      // touching m_host.
      auto* host = new TChatPanelHost(m_bob);
      host->show();
      if (stage.status == TRequestStatus::rseRequestSent) {
        host->StartVideoChat()->Translate();
        return host;
      }
      SendVideo<TVideoImChatInviteMsg>(kBobId);
      TIMVideoChatFrame* panel = host->VideoPanel();
      panel->Translate();
      // Every stage that gets here starts with Bob's invitation. "yesno" stops there, "wait"
      // accepts it, and "call" also starts the call below.
      if (stage.status != TRequestStatus::rseWaitForYesNo) panel->btnAcceptClick();
      if (stage.status == TRequestStatus::rseProcessing) {
        m_clock.Advance(1000);
        SendVideo<TVideoImChatingMsg>(kBobId);
        // 83 seconds into the call, so the picture shows a timer at 1 minute 23 and not at zero.
        m_clock.Advance(83000);
      }
      return host;
    });
  }
  SaveScreenshots(QStringLiteral("video-toast"),
                  [&]() -> QWidget* { return TVideoChatReminderForm::ShowReminder(m_bob); });
}

}  // namespace
}  // namespace quarv::chattest
