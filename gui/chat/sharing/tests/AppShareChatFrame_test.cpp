// Remote assistance in the chat window's test host: the frame's states for
// the inviter and the invitee, as host and as viewer; the control requests
// of both sides with the host's grant; the prompt; the invitation toast;
// texts, skins and screenshots.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "ChatPanelHost.h"
#include "ChatTest.h"
#include "hubrix/MessageIds.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareReminderFrm.h"
#include "quarv/AppShareView.h"
#include "quarv/ChatReminderWindows.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMAppShareChatFram.h"
#include "quarv/IMAppShareControlYesNoFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoMsgs.h"
#include "vidsurface/VidSurface.h"

namespace quarv::chattest {
namespace {

const QString kShareSession = QStringLiteral("{00000000-0000-0000-0000-00000000a001}");
// The device of the shared screen. SendCreated uses it by default for either host, and a share
// ends only when the destroyed message names the same device.
const QString kShareDevice = QStringLiteral("7002_screencapture");

// Drives the share frame from outside, by bus messages and button clicks, and reads the outcome
// from the recorded requests, the frame's status and the event list of the chat window's host.
// Most tests begin with Invited, Inviting or Running, which bring the frame into a known state.
class AppShareChatFrameTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->IMUserInfo().SetStatus(usOnline);
    TChatPanelHost::Register(*m_services, shown);
    // Reads confWindow at each call, so a test enters or leaves a conference just by setting the
    // field.
    FormOpenersIn(*m_services).FindConfMainForm = [this] { return confWindow; };
    // Answers dialogs without a modal loop. A message box leaves its text in boxes and gets its
    // Yes button pressed if it has one; the result is Accepted in each case.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* pressed = box->button(QMessageBox::Yes)) pressed->click();
      }
      return static_cast<int>(QDialog::Accepted);
    };
  }

  void TearDown() override {
    // Toasts are top-level windows that the chat window does not take with it. The list is
    // returned by value, so deleting a toast does not disturb the loop. The base teardown comes
    // last, after everything built on top of it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<TAppShareReminderForm*>(widget)) delete widget;
    }
    MsgReminderMgr().Clear();
    m_ownHost.reset();
    ChatTest::TearDown();
  }

  // Creates and shows the chat window on first use. Only the raw pointer is tested, so a test that
  // resets m_ownHost must also set m_host to nullptr before it calls this again, or it gets a
  // dangling pointer.
  TChatPanelHost* Host() {
    if (m_host == nullptr) {
      m_ownHost = std::make_unique<TChatPanelHost>(m_bob);
      m_host = m_ownHost.get();
      m_host->resize(TIMAppShareChatFrame::kViewerPreferredWidth, 520);
      m_host->show();
    }
    return m_host;
  }

  // Bob's invitation: hostMe when he asks to control my computer.
  TIMAppShareChatFrame* Invited(bool hostMe) {
    // The window must exist before the message goes out, because the frame is read from m_host as
    // soon as Send returns.
    Host();
    TAppShareImChatInviteMsg msg;
    msg.SessionID = kShareSession;
    msg.FromUserID = kBobId;
    // HostUserID names the one whose screen is shared: my id when Bob wants to control my
    // computer, his own id when he shows me his.
    msg.HostUserID = hostMe ? kMyId : kBobId;
    m_app->Bus().Send(msg);
    return m_host->AppShareFrame();
  }
  // My invitation: hostMe when I invite Bob to watch my screen.
  TIMAppShareChatFrame* Inviting(bool hostMe) {
    TIMAppShareChatFrame* frame = Host()->StartAppShare(hostMe);
    // The id is new for each session. Send needs it to address this frame, and Requests needs it
    // to write the id as S.
    m_mySession = frame->SessionID();
    return frame;
  }

  // For messages that carry nothing but a session id. The type alone decides what is reported.
  template <class T>
  void Send(const QString& session) {
    T msg;
    msg.SessionID = session;
    m_app->Bus().Send(msg);
  }
  // Reports that a share has begun. Type, host and device decide what the frame does: with gtNone,
  // Bob as host and the default device, a viewer requests
  // AppShareStartView(0|0|7002|7002_screencapture|C).
  void SendCreated(int groupType, int64_t host, const QString& device = kShareDevice) {
    TAppShareGroupCreatedMsg msg;
    msg.GroupType = groupType;
    msg.GroupID = 0;
    msg.HostUserID = host;
    msg.DeviceID = device;
    m_app->Bus().Send(msg);
  }
  // The session running: I host or Bob does.
  TIMAppShareChatFrame* Running(bool hostMe) {
    // Takes the invitee's path in both cases: invitation, accept, then the created message. The
    // running session is therefore kShareSession, and later messages must carry that id.
    TIMAppShareChatFrame* frame = Invited(hostMe);
    frame->btnAcceptClick();
    SendCreated(gtNone, hostMe ? kMyId : kBobId);
    return frame;
  }

  // Runs the action and returns the listed requests it made, in order, with changing ids replaced
  // by fixed letters. Other requests are left out, so a new one must be added to the list before a
  // test can see it.
  QStringList Requests(const std::function<void()>& action) {
    QStringList made = appcoretest::RequestTexts(
        Recorder(), action,
        {"AppShareAcceptChat", "AppShareRefuseChat", "AppShareCancelChat", "AppShareCloseChat",
         "AppShareApplyControl", "AppShareReleaseControl", "AppShareAcceptControl", "AppShareRefuseControl",
         "AppShareStartView", "AudioInviteChat", "AudioCloseChat"});
    made.replaceInStrings(kShareSession, QStringLiteral("S"));
    // The check is needed because QString::replace with an empty search text would insert S
    // between all the characters. The id is empty until Inviting has run.
    if (!m_mySession.isEmpty()) made.replaceInStrings(m_mySession, QStringLiteral("S"));
    // Custom data and voice session ids are new each run.
    for (QString& line : made) {
      if (line.startsWith(QLatin1String("AppShareAcceptChat")))
        line = QStringLiteral("AppShareAcceptChat(S|C)");
      // Only the last field changes from run to run:
      // AppShareStartView(0|0|7002|7002_screencapture|41) becomes
      // AppShareStartView(0|0|7002|7002_screencapture|C), so type, host and device are still
      // compared.
      if (line.startsWith(QLatin1String("AppShareStartView")))
        line = line.left(line.lastIndexOf(QLatin1Char('|'))) + QStringLiteral("|C)");
      // Puts V in place of the first argument, the voice session id, and keeps everything from the
      // first bar on. AudioCloseChat(xyz|7002) becomes AudioCloseChat(V|7002), so the partner's id
      // is still compared.
      if (line.startsWith(QLatin1String("Audio"))) {
        const int open = line.indexOf(QLatin1Char('('));
        const int bar = line.indexOf(QLatin1Char('|'));
        line = line.left(open + 1) + QStringLiteral("V") + line.mid(bar);
      }
    }
    return made;
  }

  // processEvents alone can leave objects waiting for deleteLater, since control does not return
  // to an event loop here. The second call delivers those deletions, so that a QPointer checked
  // afterwards shows whether the object is really gone.
  static void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TUser* m_bob = nullptr;
  // Owns the window that m_host points to. Both stay empty in tests that build their own window.
  std::unique_ptr<TChatPanelHost> m_ownHost;
  TChatPanelHost* m_host = nullptr;
  // Filled by the factory registered in SetUp, with lines such as "show Bob" when a chat window is
  // brought up.
  QStringList shown;
  QString m_mySession;
  QWidget* confWindow = nullptr;
};

// What can happen to a frame in the state table: a click, a bus message or a direct CloseFrame
// call. PeerAccepted and PeerRefused are sent with m_mySession, so they belong in inviter rows;
// PeerClosed picks the session by the row's side.
enum class Event {
  Accept,
  Refuse,
  Cancel,
  PeerAccepted,
  PeerRefused,
  PeerClosed,
  Started,
  Disconnect,
  ServerLost,
  CloseWindow,
  NotPc
};

// One row: who invited, who hosts, one event and the expected outcome. An empty closed text means
// that the frame stays and next is checked. With a close reason next is not looked at, and such
// rows fill it with rseUnknown.
struct StateRow {
  const char* name;
  bool inviter;
  bool hostMe;
  Event event;
  QStringList requests;
  TRequestStatus next;  // when the frame stays
  const char* closed;   // when it ends
};

// Every row starts from a new window with the frame in its first state and applies a single event.
// The request list must match exactly, in order and with nothing extra.
TEST_F(AppShareChatFrameTest, EachStateAnswersEachEventWithItsRequestsAndEnd) {
  using enum TRequestStatus;
  const QString close = QStringLiteral("AppShareCloseChat(S)");
  const QString closeVoice = QStringLiteral("AudioCloseChat(V|7002)");
  const QString refuse = QStringLiteral("AppShareRefuseChat(S)");
  // When the partner ends or refuses, nothing is sent back. On my side the request depends on role
  // and cause: an inviter's cancel sends AppShareCancelChat, but a closed window or lost server
  // sends AppShareCloseChat and ends the voice chat too. An invitee who has not answered sends
  // AppShareRefuseChat in all of these cases.
  const std::vector<StateRow> rows = {
      {"asked to control: accepted",
       true,
       false,
       Event::PeerAccepted,
       {"AudioInviteChat(V|7002)"},
       rseProcessing,
       ""},
      {"invited to watch: accepted",
       true,
       true,
       Event::PeerAccepted,
       {"AudioInviteChat(V|7002)"},
       rseProcessing,
       ""},
      {"sent: refused", true, false, Event::PeerRefused, {}, rseUnknown, "csrRemoteRefuse"},
      {"sent: cancel", true, true, Event::Cancel, {"AppShareCancelChat(S)"}, rseUnknown, "csrSelfCancel"},
      {"sent: partner not on a PC",
       true,
       false,
       Event::NotPc,
       {"AppShareCancelChat(S)"},
       rseUnknown,
       "csrSelfCancel"},
      {"sent: partner ended", true, false, Event::PeerClosed, {}, rseUnknown, "csrRemoteClose"},
      {"sent: window closed",
       true,
       false,
       Event::CloseWindow,
       {close, "AudioCloseChat(V|7002)"},
       rseUnknown,
       "csrOther"},
      {"sent: server lost",
       true,
       true,
       Event::ServerLost,
       {close, "AudioCloseChat(V|7002)"},
       rseUnknown,
       "csrMeDisconnect"},
      {"invited: accept", false, true, Event::Accept, {"AppShareAcceptChat(S|C)"}, rseWaitForChat, ""},
      {"invited: refuse", false, false, Event::Refuse, {refuse}, rseUnknown, "csrSelfRefuse"},
      {"invited: window closed", false, true, Event::CloseWindow, {refuse}, rseUnknown, "csrOther"},
      {"invited: server lost", false, false, Event::ServerLost, {refuse}, rseUnknown, "csrMeDisconnect"},
      {"invited: partner ended", false, false, Event::PeerClosed, {}, rseUnknown, "csrRemoteClose"},
      {"invited: not on a PC changes nothing", false, false, Event::NotPc, {}, rseWaitForYesNo, ""},
      {"host: session starts", false, true, Event::Started, {}, rseProcessing, ""},
      {"viewer: session starts",
       false,
       false,
       Event::Started,
       {"AppShareStartView(0|0|7002|7002_screencapture|C)"},
       rseProcessing,
       ""},
      {"inviting host: session starts", true, true, Event::Started, {}, rseProcessing, ""},
  };
  for (const StateRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The old window goes first, Settle then finishes pending deletions, and the pointer is
    // cleared so that Host builds a new window. The session id is cleared as well, because a row
    // for an invitee does not set it.
    m_ownHost.reset();
    Settle();
    m_host = nullptr;
    m_mySession.clear();
    TIMAppShareChatFrame* frame = row.inviter ? Inviting(row.hostMe) : Invited(row.hostMe);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->ChatStatus(), row.inviter ? rseRequestSent : rseWaitForYesNo);
    EXPECT_EQ(frame->IsHost(), row.hostMe);
    // The share counts as active from the invitation on, before anybody has accepted.
    EXPECT_TRUE(m_app->AppShare().Sharing());
    // The event may delete the frame. From then on only this pointer can tell, and the raw frame
    // pointer must not be used until alive has been checked.
    const QPointer<TIMAppShareChatFrame> alive(frame);
    const QStringList made = Requests([&] {
      switch (row.event) {
        case Event::Accept:
          frame->btnAccept->click();
          break;
        case Event::Refuse:
          frame->btnRefuse->click();
          break;
        case Event::Cancel:
          frame->btnCancel->click();
          break;
        case Event::PeerAccepted:
          // Another session's answer is not this one's.
          Send<TAppShareImChatAcceptedMsg>(QStringLiteral("{other}"));
          Send<TAppShareImChatAcceptedMsg>(m_mySession);
          break;
        case Event::PeerRefused:
          Send<TAppShareImChatRefusedMsg>(m_mySession);
          break;
        case Event::PeerClosed:
          Send<TAppShareImChatClosedMsg>(row.inviter ? m_mySession : kShareSession);
          break;
        case Event::Started:
          // A conference share is not this session.
          SendCreated(gtConf, kBobId);
          // The status must not have moved yet. This shows that the change comes from the gtNone
          // message below and not from the conference share.
          EXPECT_NE(frame->ChatStatus(), rseProcessing);
          SendCreated(gtNone, row.hostMe ? kMyId : kBobId);
          break;
        case Event::Disconnect:
          frame->btnCloseHost->click();
          break;
        // The message has no session id. A lost server ends the share whichever side invited.
        case Event::ServerLost: {
          TImServerDisconnectedMsg lost;
          m_app->Bus().Send(lost);
          break;
        }
        case Event::CloseWindow:
          EXPECT_TRUE(frame->CloseFrame(false, true, csrOther));
          break;
        case Event::NotPc: {
          // The user is changed before the message, which carries only the id, so the frame has to
          // read the new type from the user. All rows share m_bob, so the type stays set for the
          // rows that follow.
          m_bob->SetUEType(2);
          TUIIMUserBaseInfoChangedMsg changed;
          changed.UserID = kBobId;
          m_app->Bus().Send(changed);
          break;
        }
      }
      // Stays inside the recorded action, so requests made by posted events or during the frame's
      // deletion are compared too.
      Settle();
    });
    EXPECT_EQ(made, row.requests);
    if (*row.closed != '\0') {
      // The list must hold exactly one entry, so a frame that ends reports its closing once, with
      // the right reason.
      EXPECT_EQ(m_host->events, QStringList{QStringLiteral("appshare closed ") + QLatin1String(row.closed)});
      EXPECT_TRUE(alive.isNull());
      EXPECT_FALSE(m_app->AppShare().Sharing());
    } else {
      ASSERT_FALSE(alive.isNull());
      EXPECT_EQ(frame->ChatStatus(), row.next);
      EXPECT_TRUE(m_host->events.isEmpty());
      delete frame;
    }
    EXPECT_FALSE(m_app->AppShare().ControlGranted());
  }
}

// Follows the viewer's control link through its full circle: release, apply, wait, refused, apply
// again, accepted, and taken back by the host. The second half checks how the picture is placed.
TEST_F(AppShareChatFrameTest, TheViewerStartsInControlReleasesAndAppliesAgain) {
  TIMAppShareChatFrame* frame = Running(false);
  EXPECT_EQ(m_app->AppShare().DeviceID(), kShareDevice);
  ASSERT_NE(frame->View(), nullptr);
  // The viewer has control as soon as the session starts, without applying. This matches the
  // host's side, where the box starts out checked.
  EXPECT_TRUE(frame->View()->RemoteControl());
  EXPECT_EQ(frame->GetPreferredWidth(), TIMAppShareChatFrame::kViewerPreferredWidth);
  EXPECT_EQ(frame->lblControl->text(), frame->ResReleaseControl.Text());
  EXPECT_EQ(Requests([&] { frame->lblControl->click(); }), QStringList{"AppShareReleaseControl(S)"});
  EXPECT_FALSE(frame->View()->RemoteControl());
  EXPECT_EQ(frame->lblControl->text(), frame->ResApplyControl.Text());
  EXPECT_EQ(Requests([&] { frame->lblControl->click(); }), QStringList{"AppShareApplyControl(S)"});
  EXPECT_EQ(frame->lblControl->text(), frame->ResApplyControlSent.Text());
  // The link is disabled while an application is open, so it cannot be sent twice. The host's
  // answer enables it again.
  EXPECT_FALSE(frame->lblControl->isEnabled());
  Send<TAppShareImControlRefusedMsg>(kShareSession);
  EXPECT_FALSE(frame->View()->RemoteControl());
  EXPECT_TRUE(frame->lblControl->isEnabled());
  // Applies a second time, which works only because the refusal enabled the link. Control comes
  // with the host's accept, not with this click.
  frame->lblControl->click();
  Send<TAppShareImControlAcceptedMsg>(kShareSession);
  EXPECT_TRUE(frame->View()->RemoteControl());
  EXPECT_EQ(frame->lblControl->text(), frame->ResReleaseControl.Text());
  // The host takes control back.
  Send<TAppShareImControlReleasedMsg>(kShareSession);
  EXPECT_FALSE(frame->View()->RemoteControl());

  // The picture at its own size, centred while the box is larger.
  TVideoRenderSizeReportMsg size;
  // Video messages name their receiver by this registered id and not by the session, so the id
  // must be the one of this frame.
  size.CustomData = CustomDataRegistry::Instance().IdOf(frame);
  size.VideoWidth = 200;
  size.VideoHeight = 100;
  m_app->Bus().Send(size);
  EXPECT_EQ(frame->View()->size(), QSize(200, 100));
  const QSize port = frame->sbxAppShare->viewport()->size();
  // Half of the free space goes on each side. In a viewport of 700 by 400 the picture of 200 by
  // 100 would sit at (250, 150).
  EXPECT_EQ(frame->View()->pos(), QPoint((port.width() - 200) / 2, (port.height() - 100) / 2));
  size.VideoWidth = 3000;
  size.VideoHeight = 2000;
  m_app->Bus().Send(size);
  // A picture larger than the box would get a negative offset from the same formula, which would
  // put its top left corner out of reach of scrolling. The position stops at 0 instead.
  EXPECT_EQ(frame->View()->pos(), QPoint(0, 0));
}

// The box, the request to Bob and the grant in the share object must change together, whether by
// mouse, by keyboard or by Shift+Esc. Only the viewer's own release changes the box without a
// request.
TEST_F(AppShareChatFrameTest, TheHostsBoxSendsAndSetsTheGrantAndShiftEscWithdraws) {
  TIMAppShareChatFrame* frame = Running(true);
  TAppShareObject& share = m_app->AppShare();
  // Control is allowed from the start of the session, with no click by the host.
  EXPECT_TRUE(frame->cbAllowControl->isChecked());
  EXPECT_TRUE(share.ControlGranted());
  EXPECT_FALSE(frame->lblControlHint->isHidden());
  // A host gets no view, since the picture would be of its own screen.
  EXPECT_EQ(frame->View(), nullptr);
  EXPECT_EQ(Requests([&] { frame->cbAllowControl->click(); }), QStringList{"AppShareRefuseControl(S)"});
  EXPECT_FALSE(share.ControlGranted());
  EXPECT_TRUE(frame->lblControlHint->isHidden());
  EXPECT_EQ(Requests([&] { QTest::keyClick(frame->cbAllowControl, Qt::Key_Space); }),
            QStringList{"AppShareAcceptControl(S)"});
  EXPECT_TRUE(share.ControlGranted());
  // Shift+Esc in the chat window.
  m_host->activateWindow();
  // The window must be active and hold the focus, or the shortcut is not matched. The key is sent
  // to the window handle, so it goes through shortcut handling as a real key press does.
  QApplication::setActiveWindow(m_host);
  frame->cbAllowControl->setFocus();
  EXPECT_EQ(Requests([&] {
              QTest::keyClick(m_host->windowHandle(), Qt::Key_Escape, Qt::ShiftModifier);
              QCoreApplication::processEvents();
            }),
            QStringList{"AppShareRefuseControl(S)"});
  EXPECT_FALSE(frame->cbAllowControl->isChecked());
  EXPECT_FALSE(share.ControlGranted());
  // The viewer's release unchecks quietly.
  frame->cbAllowControl->click();
  EXPECT_TRUE(Requests([&] { Send<TAppShareImControlReleasedMsg>(kShareSession); }).isEmpty());
  EXPECT_FALSE(frame->cbAllowControl->isChecked());
  EXPECT_FALSE(share.ControlGranted());
  // Another device's end leaves the share alone; its own device's ends it.
  TAppShareGroupDestroyedMsg destroyed;
  // The end of a share is matched by its device and not by a session id.
  destroyed.DeviceID = QStringLiteral("9_screencapture");
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(share.DeviceID(), kShareDevice);
  EXPECT_TRUE(share.Sharing());
  destroyed.DeviceID = kShareDevice;
  m_app->Bus().Send(destroyed);
  // The matching device clears the whole share: device, sharing state and host id.
  EXPECT_EQ(share.DeviceID(), QString());
  EXPECT_FALSE(share.Sharing());
  EXPECT_EQ(share.HostUserID, 0);
}

TEST_F(AppShareChatFrameTest, TheControlPromptAsksOnceAndItsAnswerIsSent) {
  TIMAppShareChatFrame* frame = Running(true);
  // The session starts with control granted. Withdrawing it first lets the checks at the end show
  // that the prompt's answer is what turned it back on.
  frame->cbAllowControl->click();
  QString prompt;
  int asked = 0;
  // Answers the prompt once it is open.
  QTimer answer;
  // The prompt blocks in its own modal loop, so code placed after the request could not press its
  // button. A timer still fires inside that loop and looks every 5 ms for a visible form.
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    TIMAppShareControlYesNoForm* form = TIMAppShareControlYesNoForm::FindFor(m_bob);
    if (form == nullptr || !form->isVisible()) return;
    // Stopped before events are processed below. Otherwise the timer could fire again while this
    // handler runs and count the same prompt twice.
    answer.stop();
    ++asked;
    prompt = form->Prompt();
    // A second request while the prompt is open asks nothing more.
    Send<TAppShareImControlApplyMsg>(kShareSession);
    QCoreApplication::processEvents();
    form->btnOk->click();
  });
  answer.start();
  const QStringList made = Requests([&] {
    Send<TAppShareImControlApplyMsg>(kShareSession);
    Settle();
    Settle();
  });
  EXPECT_EQ(asked, 1);
  // I host: Bob asks to control my computer.
  EXPECT_EQ(prompt, QStringLiteral("Bob 请求控制您的计算机，请选择同意或拒绝该请求。"));
  // A single accept for two requests: the one that came while the prompt was open was dropped and
  // not queued for later.
  EXPECT_EQ(made, QStringList{"AppShareAcceptControl(S)"});
  EXPECT_TRUE(frame->cbAllowControl->isChecked());
  EXPECT_TRUE(m_app->AppShare().ControlGranted());
  // Execute deletes its form when the answer is in, so none is left to be found.
  EXPECT_EQ(TIMAppShareControlYesNoForm::FindFor(m_bob), nullptr);
}

TEST_F(AppShareChatFrameTest, AcceptInAConferenceIsRefusedAndTheTimerCountsHours) {
  TIMAppShareChatFrame* frame = Invited(true);
  QWidget conference;
  // With a conference window present, accepting sends nothing and shows one message box. The
  // invitation stays open, so the same button works once the conference is over.
  confWindow = &conference;
  EXPECT_TRUE(Requests([&] { frame->btnAccept->click(); }).isEmpty());
  EXPECT_EQ(frame->ChatStatus(), TRequestStatus::rseWaitForYesNo);
  EXPECT_EQ(boxes.size(), 1);
  confWindow = nullptr;
  frame->btnAccept->click();
  // This second passes before the session starts and must not be counted. The clock runs from the
  // created message: 3599000 ms give 59:59, and 1000 ms more make 3600 s, shown as 1:00:00.
  m_clock.Advance(1000);
  SendCreated(gtNone, kMyId);
  m_clock.Advance(3599000);
  EXPECT_EQ(frame->lblTime->text(), QStringLiteral("59:59"));
  m_clock.Advance(1000);
  EXPECT_EQ(frame->lblTime->text(), QStringLiteral("1:00:00"));
}

// ---- the toast ----

TEST_F(AppShareChatFrameTest, TheToastAnswersThroughTheChatWindowsFrame) {
  // The frame exists before the toast, so the toast's answer has a frame to go through. The
  // request then comes from the frame, and its status changes as if its own button had been
  // clicked.
  TIMAppShareChatFrame* frame = Invited(true);
  TAppShareReminderForm* toast = TAppShareReminderForm::ShowFor(m_bob, kShareSession, kMyId);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->windowTitle(), QStringLiteral("Bob"));
  EXPECT_EQ(toast->Text(), WideFormat(ImStr().AppShareMeAsHostReminderMsgFmt, QStringLiteral("Bob")));
  // One toast per partner, none for me.
  EXPECT_EQ(TAppShareReminderForm::ShowFor(m_bob, kShareSession, kMyId), nullptr);
  EXPECT_EQ(TAppShareReminderForm::ShowFor(m_app->Me(), kShareSession, kMyId), nullptr);
  const QPointer<TAppShareReminderForm> alive(toast);
  EXPECT_EQ(Requests([&] {
              toast->lblAcceptClick();
              Settle();
            }),
            QStringList{"AppShareAcceptChat(S|C)"});
  // Accepting also brings up the partner's chat window.
  EXPECT_EQ(shown, QStringList{QStringLiteral("show Bob")});
  EXPECT_EQ(frame->ChatStatus(), TRequestStatus::rseWaitForChat);
  // Both outcomes are fine: the toast may be deleted or only hidden.
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  // Makes room in the same window for a second invitation, which uses the same session id.
  delete frame;

  frame = Invited(false);
  toast = TAppShareReminderForm::ShowFor(m_bob, kShareSession, kBobId);
  EXPECT_EQ(toast->Text(), WideFormat(ImStr().AppShareMeAsViewReminderMsgFmt, QStringLiteral("Bob")));
  EXPECT_EQ(Requests([&] {
              toast->lblRefuseClick();
              Settle();
            }),
            QStringList{"AppShareRefuseChat(S)"});
  // The list covers the whole test, so it also shows that deleting the first frame by hand
  // reported no closing.
  EXPECT_EQ(m_host->events, QStringList{"appshare closed csrSelfRefuse"});
}

TEST_F(AppShareChatFrameTest, TheToastAloneOnlyClosesAndClosesWhenASessionStarts) {
  // No chat window: refuse clears the reminders and closes the toast.
  QPointer<TAppShareReminderForm> toast(TAppShareReminderForm::ShowFor(m_bob, kShareSession, kMyId));
  EXPECT_TRUE(Requests([&] {
                toast->lblRefuseClick();
                Settle();
              }).isEmpty());
  EXPECT_TRUE(toast.isNull() || !toast->isVisible());
  struct End {
    const char* name;
    std::function<void()> send;
    bool closes;
  };
  // A chat session closes the toast whoever hosts it, which is why that row uses Carol. A
  // conference share does not, and a closed message counts only for the toast's own session.
  const std::vector<End> ends = {
      {"a conference share", [&] { SendCreated(gtConf, kBobId); }, false},
      {"another session ended", [&] { Send<TAppShareImChatClosedMsg>(QStringLiteral("{other}")); }, false},
      {"a chat session starts", [&] { SendCreated(gtNone, kCarolId); }, true},
      {"withdrawn", [&] { Send<TAppShareImChatClosedMsg>(kShareSession); }, true},
      {"user removed",
       [&] {
         TImUserDestroyedMsg msg;
         msg.UserID = kBobId;
         m_app->Bus().Send(msg);
       },
       true},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    // ShowFor returns null while Bob still has a toast. Each row therefore deletes its toast at
    // the end, including one that is only hidden; deleting a null pointer does nothing.
    toast = TAppShareReminderForm::ShowFor(m_bob, kShareSession, kMyId);
    ASSERT_FALSE(toast.isNull());
    end.send();
    Settle();
    EXPECT_EQ(toast.isNull() || !toast->isVisible(), end.closes);
    delete toast.data();
  }
}

TEST_F(AppShareChatFrameTest, TheReminderManagerShowsTheToast) {
  // The manager reaches chat windows through this service, so it is provided before the manager
  // subscribes and before the invitation arrives.
  m_services->Provide<IReminderChatWindows>(std::make_shared<TChatReminderWindows>());
  MsgReminderMgr().EnsureSubscribed();
  // Comes in as a raw hub message, so the parsing of its parameters is tested too. Their order
  // matters: session, inviting user, host. With me as the host, the toast must show the text for
  // being controlled.
  InjectAndWait<TAppShareImChatInviteMsg>(
      hubrix::msg::kOnAppShareChatInvite,
      ParamXml().AddString(kShareSession.toStdString()).AddLongLong(kBobId).AddLongLong(kMyId).ToString());
  const QPointer<TAppShareReminderForm> toast(TAppShareReminderForm::FindFor(m_bob));
  ASSERT_FALSE(toast.isNull());
  EXPECT_EQ(toast->property("UserName").toString(), QStringLiteral("Bob"));
  EXPECT_EQ(toast->Text(), WideFormat(ImStr().AppShareMeAsHostReminderMsgFmt, QStringLiteral("Bob")));
}

// ---- translation, keyboard, skins, screenshots ----

TEST_F(AppShareChatFrameTest, EnglishHasEveryTextOfTheFrameTheToastAndThePrompt) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The tables are reset after each change of language: here for English, and at the end of the
    // test once the scope has closed, so that English texts do not reach later tests.
    ResetStringTables();
    for (const bool hostMe : {true, false}) {
      SCOPED_TRACE(hostMe ? "host" : "viewer");
      TIMAppShareChatFrame* frame = Invited(hostMe);
      TAppShareReminderForm* toast =
          TAppShareReminderForm::ShowFor(m_bob, kShareSession, hostMe ? kMyId : kBobId);
      ASSERT_NE(toast, nullptr);
      EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
      // The forms set their texts in Chinese first, as the control prompt does in Translate, so a
      // Chinese character left under English marks a text without a translation.
      EXPECT_EQ(palvotest::HanTexts(frame), QStringList());
      EXPECT_EQ(palvotest::MissingLanguageKeys(toast), QStringList());
      EXPECT_EQ(palvotest::HanTexts(toast), QStringList());
      // A running session shows texts that the invitation does not, such as the control link or
      // the host's hint, so the frame is checked a second time.
      frame->btnAcceptClick();
      SendCreated(gtNone, hostMe ? kMyId : kBobId);
      EXPECT_EQ(palvotest::HanTexts(frame), QStringList());
      // Has no request, so UpdatePrompt leaves the label empty, and the title and buttons are what
      // gets checked.
      TIMAppShareControlYesNoForm prompt;
      prompt.AfterConstruction();
      EXPECT_EQ(palvotest::MissingLanguageKeys(&prompt), QStringList());
      EXPECT_EQ(palvotest::HanTexts(&prompt), QStringList());
      // Without this the next round's ShowFor would return null for Bob. The window goes too, so
      // the viewer round gets a new frame.
      delete toast;
      m_ownHost.reset();
      m_host = nullptr;
      Settle();
    }
  }
  ResetStringTables();
}

TEST_F(AppShareChatFrameTest, TheFramesControlsWorkByKeyboardAndASkinChangeRepaints) {
  TIMAppShareChatFrame* frame = Invited(true);
  frame->btnAccept->setFocus();
  // The space key must lead to the same request as a click.
  EXPECT_EQ(Requests([&] { QTest::keyClick(frame->btnAccept, Qt::Key_Space); }),
            QStringList{"AppShareAcceptChat(S|C)"});
  SendCreated(gtNone, kMyId);
  frame->cbAllowControl->setFocus();
  // The box starts out checked, so the first key press withdraws control.
  EXPECT_EQ(Requests([&] { QTest::keyClick(frame->cbAllowControl, Qt::Key_Space); }),
            QStringList{"AppShareRefuseControl(S)"});
  frame->btnCloseHost->setFocus();
  EXPECT_EQ(Requests([&] {
              QTest::keyClick(frame->btnCloseHost, Qt::Key_Space);
              // Lets the ended frame go away before Running(false) sends a new invitation to the
              // same window.
              Settle();
            }),
            (QStringList{"AppShareCloseChat(S)", "AudioCloseChat(V|7002)"}));

  frame = Running(false);
  const QImage before = m_host->grab().toImage();
  SetSkin(QStringLiteral("Dark"));
  EXPECT_NE(m_host->grab().toImage(), before);
}

TEST_F(AppShareChatFrameTest, ThePictureIsCentredFromTheFirstShowOnTheSkinsGround) {
  // The size report comes before the chat window shows the frame.
  TChatPanelHost host(m_bob);
  host.resize(TIMAppShareChatFrame::kViewerPreferredWidth, 520);
  TAppShareImChatInviteMsg invite;
  invite.SessionID = kShareSession;
  invite.FromUserID = kBobId;
  invite.HostUserID = kBobId;
  m_app->Bus().Send(invite);
  TIMAppShareChatFrame* frame = host.AppShareFrame();
  frame->btnAcceptClick();
  SendCreated(gtNone, kBobId);
  TVideoRenderSizeReportMsg size;
  size.CustomData = CustomDataRegistry::Instance().IdOf(frame);
  size.VideoWidth = 200;
  size.VideoHeight = 100;
  m_app->Bus().Send(size);
  host.show();
  Settle();
  const QSize port = frame->sbxAppShare->viewport()->size();
  EXPECT_EQ(frame->sbxAppShare->size(), port) << "the box draws no frame line";
  EXPECT_EQ(frame->View()->pos(), QPoint((port.width() - 200) / 2, (port.height() - 100) / 2));

  // The ground round the picture and the bar over it in each skin's colours.
  const auto colours = [&] {
    // Takes a new picture at each call, so the same two points can be compared before and after
    // the skin change. The first lies 2 pixels inside the box's corner, outside the centred
    // picture; the second is 1 pixel below the bar's top edge.
    const QImage picture = Picture(&host);
    const QPoint box = frame->sbxAppShare->mapTo(&host, QPoint(2, 2));
    const QPoint bar = frame->pnlProcessing->mapTo(&host, QPoint(frame->pnlProcessing->width() / 2, 1));
    return std::pair{picture.pixelColor(box), picture.pixelColor(bar)};
  };
  const auto light = colours();
  EXPECT_EQ(light.first, QColor(0x32, 0x3f, 0x4b));
  EXPECT_EQ(light.second, QColor(0xea, 0xee, 0xf3));
  SetSkin(QStringLiteral("Dark"));
  const auto dark = colours();
  EXPECT_EQ(dark.first, light.first) << "the ground is the same in every skin";
  // Lightness runs from 0 to 255. The light bar's colour has about 238, so a value below 80 cannot
  // come from a bar that kept its old colour.
  EXPECT_LT(dark.second.lightness(), 80) << "the bar turns dark";
  EXPECT_EQ(skinseam::Section(frame->lblControl), QStringLiteral("IMAPPSHARELINK"));
  EXPECT_EQ(skinseam::Section(frame->pnlAppShareChat), QStringLiteral("IMAPPSHARECHATFRAME"));
}

TEST_F(AppShareChatFrameTest, Screenshots) {
  struct Stage {
    const char* name;
    bool inviter;
    bool hostMe;
    bool running;
  };
  // The stages with a running session are all on the invitee's side, because the code below starts
  // them with the accept button.
  const Stage stages[] = {
      {"appshare-inviter-host", true, true, false},  {"appshare-inviter-view", true, false, false},
      {"appshare-invitee-host", false, true, false}, {"appshare-invitee-view", false, false, false},
      {"appshare-host", false, true, true},          {"appshare-viewer", false, false, true},
  };
  for (const Stage& stage : stages) {
    SaveScreenshots(QLatin1String(stage.name), [&]() -> QWidget* {
      // Each call builds a new window with a frame of its own, apart from m_ownHost, so no state
      // carries over from one picture to the next.
      auto* host = new TChatPanelHost(m_bob);
      host->resize(stage.running && !stage.hostMe ? TIMAppShareChatFrame::kViewerPreferredWidth
                                                  : TIMAppShareChatFrame::kPreferredWidth,
                   520);
      TIMAppShareChatFrame* frame = nullptr;
      if (stage.inviter) {
        frame = host->StartAppShare(stage.hostMe);
      } else {
        TAppShareImChatInviteMsg msg;
        msg.SessionID = kShareSession;
        msg.FromUserID = kBobId;
        msg.HostUserID = stage.hostMe ? kMyId : kBobId;
        m_app->Bus().Send(msg);
        frame = host->AppShareFrame();
      }
      frame->Translate();
      if (stage.running) {
        frame->btnAcceptClick();
        m_clock.Advance(1000);
        SendCreated(gtNone, stage.hostMe ? kMyId : kBobId);
        // The time label shows 83 seconds, that is 1 minute 23. The second before the created
        // message is not counted.
        m_clock.Advance(83000);
        if (!stage.hostMe) {
          // A picture on the view's surface.
          const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
          auto pool = vidsurface::FramePool::Create();
          std::unique_ptr<vidsurface::FrameBuffer> buffer = pool->Take(420, 300);
          // The conversion gives 4 bytes per pixel, which the copy below relies on: each row is
          // 420 * 4 = 1680 bytes.
          const QImage band = BandImage(QSize(420, 300), QColor(0x2f, 0x80, 0xed), Qt::white)
                                  .convertToFormat(QImage::Format_RGB32);
          // Copied row by row, because the position of each source row comes from constScanLine
          // and not from an assumed row length. In the target, row y starts y * 420 pixels in.
          for (int y = 0; y < 300; ++y)
            std::memcpy(buffer->Pixels() + y * 420, band.constScanLine(y), 420 * 4);
          vidsurface::Publish(surface, pool->Share(std::move(buffer)));
          TVideoCreateWindowEndMsg window;
          window.CustomData = CustomDataRegistry::Instance().IdOf(frame);
          window.VideoWindow = static_cast<int32_t>(surface);
          m_app->Bus().Send(window);
          TVideoRenderSizeReportMsg size;
          // The same id as in the window message, so surface and size reach the same frame.
          size.CustomData = window.CustomData;
          size.VideoWidth = 420;
          size.VideoHeight = 300;
          m_app->Bus().Send(size);
          // The surface must outlive this function, since the picture is taken after it returns.
          // It is destroyed with the window, and its id is captured by value because the local
          // variable is gone by then.
          QObject::connect(host, &QObject::destroyed, [surface] { vidsurface::DestroySurface(surface); });
        }
      }
      return host;
    });
  }
  // ShowFor gives a window only while Bob has no open toast, so the one from an earlier picture
  // must be gone before the next call.
  SaveScreenshots(QStringLiteral("appshare-toast"),
                  [&]() -> QWidget* { return TAppShareReminderForm::ShowFor(m_bob, kShareSession, kMyId); });
  SaveScreenshots(QStringLiteral("appshare-control-prompt"), [&]() -> QWidget* {
    // Built directly, because Execute would block in its modal loop. With my id as host,
    // SetRequest picks the sentence in which Bob asks to control my computer.
    auto* prompt = new TIMAppShareControlYesNoForm();
    prompt->AfterConstruction();
    prompt->SetRequest(m_bob, kShareSession, kMyId);
    return prompt;
  });
}

}  // namespace
}  // namespace quarv::chattest
