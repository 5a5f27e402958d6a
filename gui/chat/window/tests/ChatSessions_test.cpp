// The chat window's sessions: the start checks as a table against each
// kind, what a start sends and records, the form helpers' path, the
// incoming invitations (open window, hidden window from the main window's
// route, a call's voice accepted at once), the remote-control notices, and
// the end texts as a table with the conflict rule and the side panel.

#include <QCheckBox>
#include <QLabel>

#include "ChatTest.h"
#include "hubrix/MessageIds.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMAppShareChatFram.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IMVideoChatFram.h"
#include "quarv/IconButton.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoMsgs.h"

namespace quarv::chattest {
namespace {

// The three lists differ on one side only: kDevices has a microphone and speakers, kNoInput lists
// no microphone and kNoOutput lists no speakers. A refusal seen under one of the short lists
// therefore comes from that one missing side.
const char kDevices[] =
    "<xml><audioin defaultid='m1'><devicelist><device id='m1' desc='Mic'/></devicelist></audioin>"
    "<audioout defaultid='s1'><devicelist><device id='s1' desc='Speakers'/></devicelist></audioout></xml>";
const char kNoInput[] =
    "<xml><audioin defaultid=''/>"
    "<audioout defaultid='s1'><devicelist><device id='s1' desc='Speakers'/></devicelist></audioout></xml>";
const char kNoOutput[] =
    "<xml><audioin defaultid='m1'><devicelist><device id='m1' desc='Mic'/></devicelist></audioin>"
    "<audioout defaultid=''/></xml>";
// The audio id has the form AudioChat{guid} while the other two are bare guids. SessionRequests
// has a pattern for each form, so both print as "S" in the expected requests.
const QString kAudioSession = QStringLiteral("AudioChat{00000000-0000-0000-0000-0000000000a1}");
const QString kVideoSession = QStringLiteral("00000000-0000-0000-0000-0000000000b1");
const QString kShareSession = QStringLiteral("00000000-0000-0000-0000-0000000000c1");

// Fixture with Bob online, a working pair of audio devices and the chat windows registered. Tests
// act on a window through StartSession or a message on the bus, then read the requests, the
// notices in recents, the prompt line and the tabs. Since recents keeps growing, a test clears it
// just before the step it measures.
class ChatSessionsTest : public ChatTest {
 protected:
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_bob->IMUserInfo().SetStatus(usOnline);
    // This id comes back as the last value of the video request, "VideoInviteChat(S|7002|cam0)": a
    // call to Bob names his camera, not mine.
    m_bob->VideoDeviceIn().defaultid = QStringLiteral("cam0");
    // The lambda reads the member at each call, so a test can open or close the media settings
    // halfway just by setting mediaSettingsOpen.
    FormOpenersIn(*m_services).IsMediaSettingsOpen = [this] { return mediaSettingsOpen; };
    RegisterChatWindows(*m_services);
    InjectDevices(kDevices);
    CurrentMyConfig()->SysSoundInfo().DisableAllSounds = true;
    // Each notice becomes one string, the text, a space and the read state, such as "hello 1". If
    // the data is no TChatData or its first item is no text, the text part stays empty but the
    // notice is still recorded, so the number of notices stays right.
    m_app->Bus().AddListener<TUIIMNewRecentMsg>(&m_listener, [this](TUIIMNewRecentMsg& msg) {
      const auto* data = dynamic_cast<const TChatData*>(msg.ChatData);
      const auto* text =
          data != nullptr ? dynamic_cast<const TTextChatItem*>(data->ItemList()->GetItem(0)) : nullptr;
      recents << QStringLiteral("%1 %2").arg(text != nullptr ? text->Text : QString()).arg(msg.ReadState);
    });
  }

  // The listener goes first, so nothing the dying windows send can reach recents. The windows go
  // before the base class takes down what it set up for them.
  void TearDown() override {
    m_app->Bus().RemoveListener(&m_listener);
    // The windows are collected before the first delete, and held by QPointer. Should deleting one
    // window take another with it, that entry turns null and deleting null does nothing.
    QList<QPointer<TIMPrivateChatForm>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget)) forms << form;
    for (const QPointer<TIMPrivateChatForm>& form : forms) delete form.data();
    ChatTest::TearDown();
  }

  void InjectDevices(const char* xml) {
    InjectAndWait<TAudioEnumDeviceMsg>(hubrix::msg::kOnAudioEnumDevices,
                                       ParamXml().AddString(xml).ToString());
  }

  // The caller may delete the window itself to end a round; a window left over is deleted in
  // TearDown. With show false the window stays hidden, and a test can start a session before the
  // first layout on screen.
  TIMPrivateChatForm* Form(bool show = true) {
    auto* form = CreateForm<TIMPrivateChatForm>(m_bob);
    if (show) {
      form->show();
      QCoreApplication::processEvents();
    }
    return form;
  }

  static QString PromptText(TIMPrivateChatForm* form) {
    // isVisibleTo asks whether the label would show if the form did, so this also works for a
    // hidden window. A hidden label reads as empty text, which lets an expected empty refusal mean
    // "no prompt at all".
    return form->lblPrompt->isVisibleTo(form) ? form->lblPrompt->text() : QString();
  }

  static QStringList TabTexts(TIMPrivateChatForm* form) {
    QStringList texts;
    for (TIconButton* tab : form->Tabs()) texts << tab->text();
    return texts;
  }

  // The session requests, each new session id as "S".
  QStringList SessionRequests(const std::function<void()>& action) {
    QStringList made = appcoretest::RequestTexts(
        Recorder(), action,
        {"AudioInviteChat", "AudioAcceptChat", "VideoInviteChat", "VideoAcceptChat", "AppShareInviteChat"});
    // Without the first alternative an audio id would come out as "AudioChat{S}". The second
    // matches 8 hex digits, a dash and 27 more characters, the 36 of a bare guid.
    static const QRegularExpression guid(
        QStringLiteral("AudioChat\\{[0-9a-fA-F-]{36}\\}|[0-9a-fA-F]{8}-[0-9a-fA-F-]{27}"));
    made.replaceInStrings(guid, QStringLiteral("S"));
    // The sharing invitation's last value is the sender's token for the frame.
    static const QRegularExpression token(QStringLiteral("^(AppShareInviteChat\\(.*)\\|\\d+\\)$"));
    // The greedy group keeps all but the last number: "AppShareInviteChat(S|7002|7001|123)"
    // becomes "AppShareInviteChat(S|7002|7001)". The pattern is tied to this request's name, so
    // the last value of the other requests stays.
    made.replaceInStrings(token, QStringLiteral("\\1)"));
    return made;
  }

  // My audio call with bob, accepted and running.
  TIMAudioChatFrame* RunningCall(TIMPrivateChatForm* form) {
    // Plays the other side's part in order: my request, Bob's acceptance, then the message that
    // the call runs. Both messages carry the id the frame made for itself. The checks are EXPECT
    // because ASSERT needs a function returning void. The form keeps the frame.
    EXPECT_TRUE(form->StartSession(TChatSessionStart::AudioChat));
    TAudioImChatAcceptedMsg accepted;
    accepted.FromUserID = kBobId;
    accepted.SessionID = form->AudioFrame()->AudioChatID();
    Send(accepted);
    m_clock.Advance(1000);
    TAudioImChatingMsg chating;
    chating.FromUserID = kBobId;
    chating.SessionID = accepted.SessionID;
    Send(chating);
    EXPECT_EQ(form->AudioFrame()->ChatStatus(), TRequestStatus::rseProcessing);
    return form->AudioFrame();
  }

  template <class T>
  void Send(T& msg) {
    // The bus takes the message by non-const reference, hence T&. The processEvents call after it
    // runs queued work, but not deleteLater from this level; tests that close a frame flush the
    // DeferredDelete events themselves.
    m_app->Bus().Send(msg);
    QCoreApplication::processEvents();
  }

  TUser* m_bob = nullptr;
  bool mediaSettingsOpen = false;
  QStringList recents;
  QObject m_listener;
};

// ---- starting ----

TEST_F(ChatSessionsTest, StartChecksInOrderThenRequestsAndRecentNotice) {
  // Each condition is set up alone, so a refusal has one cause. FrameOpen is the one whose result
  // depends on the kind: calls are dropped silently, while both assistance kinds still start.
  enum class Condition { None, FrameOpen, MediaSettings, NoInput, NoOutput };
  struct Kind {
    const char* name;
    TChatSessionStart start;
    // Empty means that the kind checks neither the media settings nor the devices. The switch
    // below uses it as that flag too, so "invite control me" is expected to start under every
    // condition of this loop.
    QString settingsText;
    QStringList requests;
    QString notice;
    QString tab;
  };
  const std::vector<Kind> kinds = {
      {"audio",
       TChatSessionStart::AudioChat,
       AppStr().CannotAudioChatWhenMediaSettings,
       {QStringLiteral("AudioInviteChat(S|7002)")},
       ImStr().DestObjectButtonHintAudioChat,
       QStringLiteral("语音")},
      {"video",
       TChatSessionStart::VideoChat,
       AppStr().CannotVideoChatWhenMediaSettings,
       {QStringLiteral("VideoInviteChat(S|7002|cam0)")},
       ImStr().DestObjectButtonHintVideoChat,
       QStringLiteral("视频")},
      {"apply control",
       TChatSessionStart::ApplyControl,
       AppStr().CannotAppSharingWhenMediaSettings,
       {QStringLiteral("AppShareInviteChat(S|7002|7002)")},
       QStringLiteral("远程协助"),
       QStringLiteral("远程协助")},
      {"invite control me",
       TChatSessionStart::InviteControlMe,
       QString(),
       {QStringLiteral("AppShareInviteChat(S|7002|7001)")},
       QStringLiteral("远程协助"),
       QStringLiteral("远程协助")},
  };
  for (const Kind& kind : kinds) {
    const bool call =
        kind.start == TChatSessionStart::AudioChat || kind.start == TChatSessionStart::VideoChat;
    // Offline comes last: the session is not logged in again.
    for (Condition condition : {Condition::None, Condition::FrameOpen, Condition::MediaSettings,
                                Condition::NoInput, Condition::NoOutput}) {
      SCOPED_TRACE(testing::Message() << kind.name << " condition " << static_cast<int>(condition));
      TIMPrivateChatForm* form = Form();
      if (condition == Condition::FrameOpen) {
        // A running audio call in the same window.
        TAudioImChatInviteMsg invite;
        invite.FromUserID = kBobId;
        invite.SessionID = kAudioSession;
        Send(invite);
        // This frame is only waiting for my answer. Its mere existence is enough to stop a new
        // audio or video call.
        ASSERT_NE(form->AudioFrame(), nullptr);
      }
      mediaSettingsOpen = condition == Condition::MediaSettings;
      if (condition == Condition::NoInput) InjectDevices(kNoInput);
      if (condition == Condition::NoOutput) InjectDevices(kNoOutput);
      // Cleared only after the condition is in place, because the invitation of FrameOpen posts a
      // notice of its own.
      recents.clear();
      bool started = false;
      const QStringList made = SessionRequests([&] { started = form->StartSession(kind.start); });

      QString refusal;
      switch (condition) {
        case Condition::MediaSettings:
          refusal = kind.settingsText;
          break;
        case Condition::NoInput:
          refusal = kind.settingsText.isEmpty() ? QString() : AppStr().OpenAudioDeviceInFailure;
          break;
        case Condition::NoOutput:
          refusal = kind.settingsText.isEmpty() ? QString() : AppStr().OpenAudioDeviceOutFailure;
          break;
        default:
          break;
      }
      // Silent means no request, no notice and no prompt either. For audio with FrameOpen the
      // refusal is empty and silent is true, so expectStart is false and PromptText must be empty.
      const bool silent = condition == Condition::FrameOpen && call;
      const bool expectStart = refusal.isEmpty() && !silent;
      EXPECT_EQ(started, expectStart);
      if (expectStart) {
        EXPECT_EQ(made, kind.requests);
        // Exactly one notice, marked 1 for read because the window is on the screen.
        EXPECT_EQ(recents, QStringList{kind.notice + QStringLiteral(" 1")});
        EXPECT_TRUE(TabTexts(form).contains(kind.tab)) << TabTexts(form).join(u',').toStdString();
      } else {
        EXPECT_EQ(made, QStringList());
        EXPECT_EQ(recents, QStringList());
        EXPECT_EQ(PromptText(form), refusal);
      }
      // Settings, devices and window are all put back, so the next round starts with no session
      // and only its own condition.
      mediaSettingsOpen = false;
      InjectDevices(kDevices);
      delete form;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Offline refuses every kind first, even with the media settings open.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  // With the settings open as well, the prompt shows which check comes first: audio must give the
  // offline text, not its media settings text. "Invite control me", which ignores the settings, is
  // refused here too.
  mediaSettingsOpen = true;
  for (const Kind& kind : kinds) {
    TIMPrivateChatForm* form = Form();
    recents.clear();
    const QStringList made = SessionRequests([&] { EXPECT_FALSE(form->StartSession(kind.start)); });
    EXPECT_EQ(made, QStringList()) << kind.name;
    EXPECT_EQ(recents, QStringList()) << kind.name;
    EXPECT_EQ(PromptText(form), AppStr().CannotSendCmdWhenOffline) << kind.name;
    delete form;
  }
}

TEST_F(ChatSessionsTest, FormHelpersStartCallsThroughTheWindow) {
  TIMPrivateChatForm* form = Form();
  // A contact tab's call: the form helper finds the open window and runs its action.
  QStringList made = SessionRequests([&] { TPalvoFormfn::StartAudioChat(m_bob); });
  EXPECT_EQ(made, QStringList{QStringLiteral("AudioInviteChat(S|7002)")});
  ASSERT_NE(form->AudioFrame(), nullptr);
  // The request is only sent and not yet accepted, and that already blocks the video call tried
  // next.
  EXPECT_EQ(form->AudioFrame()->ChatStatus(), TRequestStatus::rseRequestSent);
  // While the audio frame exists, a video call starts nothing.
  made = SessionRequests([&] { TPalvoFormfn::StartVideoChat(m_bob); });
  EXPECT_EQ(made, QStringList());
  EXPECT_EQ(form->VideoFrame(), nullptr);
}

TEST_F(ChatSessionsTest, AppShareButtonOffersBothDirectionsByKeyboard) {
  TIMPrivateChatForm* form = Form();
  // The test folder offers no video module, which the button needs to show.
  form->acBigAppShareChat->setEnabled(true);
  form->acBigAppShareChat->trigger();
  // Calling back() on an empty list is undefined, so the test stops here if the button opened no
  // menu. The action list is then compared whole, which fixes both its content and its order.
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(menus.back(), form->ppAppShare);
  EXPECT_EQ(form->ppAppShare->actions(),
            (QList<QAction*>{form->aAppShareApplyControlHim, form->acAppShareInviteControlMe}));
}

// ---- invitations ----

TEST_F(ChatSessionsTest, InvitationsOpenWaitingFramesOrJoinTheRunningSession) {
  TIMPrivateChatForm* form = Form();
  recents.clear();
  TAudioImChatInviteMsg audio;
  audio.FromUserID = kBobId;
  audio.SessionID = kAudioSession;
  // Another user's invitation is not this window's.
  TAudioImChatInviteMsg stranger = audio;
  // The copy differs in the sender only and keeps the session id, so it is the user that decides
  // whether the window takes an invitation.
  stranger.FromUserID = kCarolId;
  Send(stranger);
  EXPECT_EQ(form->AudioFrame(), nullptr);

  Send(audio);
  ASSERT_NE(form->AudioFrame(), nullptr);
  EXPECT_EQ(form->AudioFrame()->ChatStatus(), TRequestStatus::rseWaitForYesNo);
  EXPECT_EQ(form->AudioFrame()->AudioChatID(), kAudioSession);
  EXPECT_EQ(recents, QStringList{ImStr().DestObjectButtonHintAudioChat + QStringLiteral(" 1")});
  EXPECT_EQ(TabTexts(form), QStringList{form->ResAudioChatTab.Text()});
  // The same invitation heard again makes no second frame.
  Send(audio);
  // Counts the child widgets, since AudioFrame() returns a single pointer and could not reveal a
  // second frame.
  EXPECT_EQ(form->findChildren<TIMAudioChatFrame*>().size(), 1);
  form->AudioFrame()->CloseFrame(true, true, csrOther);
  // Runs the pending deletes so the audio frame is really gone. The next part needs a window
  // without one, or the later check for no audio frame would prove nothing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(form->AudioFrame(), nullptr);

  // A video invitation: the frame waits with the caller's camera.
  TVideoImChatInviteMsg video;
  video.FromUserID = kBobId;
  video.SessionID = kVideoSession;
  video.DeviceID = QStringLiteral("bobcam");
  Send(video);
  ASSERT_NE(form->VideoFrame(), nullptr);
  EXPECT_EQ(form->VideoFrame()->ChatStatus(), TRequestStatus::rseWaitForYesNo);
  EXPECT_EQ(form->VideoFrame()->RemoteDeviceID(), QStringLiteral("bobcam"));
  // The call's own voice is accepted at once, without an audio frame.
  QStringList made = SessionRequests([&] { Send(audio); });
  EXPECT_EQ(made, QStringList{QStringLiteral("AudioAcceptChat(S|7002)")});
  EXPECT_EQ(form->AudioFrame(), nullptr);

  // During remote assistance a video invitation is accepted at once too.
  form->VideoFrame()->CloseFrame(true, true, csrOther);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TAppShareImChatInviteMsg share;
  share.FromUserID = kBobId;
  share.SessionID = kShareSession;
  share.HostUserID = kMyId;
  Send(share);
  ASSERT_NE(form->AppShareFrame(), nullptr);
  EXPECT_EQ(form->AppShareFrame()->ChatStatus(), TRequestStatus::rseWaitForYesNo);
  EXPECT_TRUE(form->AppShareFrame()->IsHost());
  // Again the same message with another result: earlier it opened a waiting video frame, now the
  // assistance frame is there and the request goes out at once with the caller's camera.
  made = SessionRequests([&] { Send(video); });
  EXPECT_EQ(made, QStringList{QStringLiteral("VideoAcceptChat(S|7002|bobcam)")});
  EXPECT_EQ(form->VideoFrame(), nullptr);
}

TEST_F(ChatSessionsTest, HiddenWindowFromTheMainWindowsRouteTakesEachInvitation) {
  const TFormOpeners& openers = FormOpenersIn(*m_services);
  struct Case {
    const char* name;
    // A factory, so that each of the two autoShow rounds gets a fresh message.
    std::function<std::unique_ptr<TQMsg>()> make;
    std::function<TBaseIMChatFrame*(TIMPrivateChatForm*)> frame;
  };
  const std::vector<Case> cases = {
      {"audio",
       [] {
         auto msg = std::make_unique<TAudioImChatInviteMsg>();
         msg->FromUserID = kBobId;
         msg->SessionID = kAudioSession;
         return msg;
       },
       [](TIMPrivateChatForm* form) -> TBaseIMChatFrame* { return form->AudioFrame(); }},
      {"video",
       [] {
         auto msg = std::make_unique<TVideoImChatInviteMsg>();
         msg->FromUserID = kBobId;
         msg->SessionID = kVideoSession;
         return msg;
       },
       [](TIMPrivateChatForm* form) -> TBaseIMChatFrame* { return form->VideoFrame(); }},
      {"remote assistance",
       [] {
         auto msg = std::make_unique<TAppShareImChatInviteMsg>();
         msg->FromUserID = kBobId;
         msg->SessionID = kShareSession;
         msg->HostUserID = kBobId;
         return msg;
       },
       [](TIMPrivateChatForm* form) -> TBaseIMChatFrame* { return form->AppShareFrame(); }},
  };
  for (const Case& c : cases) {
    for (bool autoShow : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << " autoShow " << autoShow);
      CurrentMyConfig()->IMChatFormInfo().AutoShowForm = autoShow;
      recents.clear();
      auto* form = qobject_cast<TIMPrivateChatForm*>(TPalvoFormfn::CreatePrivateChatForm(m_bob, false));
      ASSERT_NE(form, nullptr);
      std::unique_ptr<TQMsg> msg = c.make();
      // The message is handed straight to this form and not sent over the bus, so the form takes
      // it while still hidden.
      openers.HandChatEvent(form, *msg);
      QCoreApplication::processEvents();
      ASSERT_NE(c.frame(form), nullptr);
      EXPECT_EQ(form->isVisible(), autoShow);
      // Unread while the window is hidden; the audio notice comes before the window shows.
      ASSERT_EQ(recents.size(), 1);
      // With autoShow off all three kinds end in 0. With it on, video and assistance end in 1 but
      // audio still in 0. The name is turned into a std::string because comparing two char
      // pointers would compare addresses.
      const bool read = autoShow && std::string(c.name) != "audio";
      EXPECT_TRUE(recents[0].endsWith(read ? QStringLiteral(" 1") : QStringLiteral(" 0")))
          << recents[0].toStdString();
      delete form;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

TEST_F(ChatSessionsTest, RemoteControlNoticesOnlyForTheRunningSession) {
  TIMPrivateChatForm* form = Form();
  ASSERT_TRUE(form->StartSession(TChatSessionStart::ApplyControl));
  // StartSession makes the id itself, so the test must read it from the frame to address this
  // session.
  const QString session = form->AppShareFrame()->SessionID();
  struct Case {
    std::function<void(const QString&)> send;
    QString format;
  };
  const std::vector<Case> cases = {
      {[this](const QString& id) {
         TAppShareImControlAcceptedMsg msg;
         msg.SessionID = id;
         Send(msg);
       },
       form->ResAppShareXXXAcceptControlFmt.Text()},
      {[this](const QString& id) {
         TAppShareImControlRefusedMsg msg;
         msg.SessionID = id;
         Send(msg);
       },
       form->ResAppShareXXXRefuseControlFmt.Text()},
      {[this](const QString& id) {
         TAppShareImControlReleasedMsg msg;
         msg.SessionID = id;
         Send(msg);
       },
       form->ResAppShareXXXReleaseControlFmt.Text()},
  };
  for (const Case& c : cases) {
    // A known text in the prompt makes "ignored" visible: the message for the other session must
    // leave it standing, and the one for this session must replace it with Bob's name in the
    // format.
    form->ShowPrompt(QStringLiteral("before"));
    c.send(QStringLiteral("another-session"));
    EXPECT_EQ(PromptText(form), QStringLiteral("before"));
    c.send(session);
    EXPECT_EQ(PromptText(form), WideFormat(c.format, QStringLiteral("Bob")));
  }
  // My own answer to the other's control: the frame's box decides the text.
  form->AppShareFrame()->cbAllowControl->setChecked(true);
  form->AppShareFrame()->OnAcceptRefuseControl();
  EXPECT_EQ(PromptText(form), WideFormat(form->ResAppShareYouAcceptControlFmt.Text(), QStringLiteral("Bob")));
  form->AppShareFrame()->cbAllowControl->setChecked(false);
  form->AppShareFrame()->OnAcceptRefuseControl();
  EXPECT_EQ(PromptText(form), WideFormat(form->ResAppShareYouRefuseControlFmt.Text(), QStringLiteral("Bob")));
}

// ---- the end ----

TEST_F(ChatSessionsTest, EndTextsByKindReasonAndStart) {
  TIMPrivateChatForm* form = Form();
  const int64_t elapsed = 65000;
  const QString duration = TPalvofn::FormatDuration(elapsed);
  using K = TChatSessionKind;
  struct Case {
    K kind;
    TIMChatCloseReason reason;
    // Decides between two texts for the same reason. A self close with started true gives the
    // duration text, with false the cancel text. Assistance texts carry no duration.
    bool started;
    QString text;
  };
  const std::vector<Case> cases = {
      {K::Audio, csrSelfCancel, false, ImStr().AudioChatSelfCancel},
      {K::Audio, csrSelfClose, true, WideFormat(ImStr().AudioChatSelfCloseFmt, duration)},
      {K::Audio, csrSelfClose, false, form->ResYouCancelAudioChat.Text()},
      {K::Audio, csrSelfRefuse, false, ImStr().AudioChatSelfRefuse},
      {K::Audio, csrRemoteRefuse, false, ImStr().AudioChatRemoteRefuse},
      {K::Audio, csrRemoteClose, true, WideFormat(ImStr().AudioChatRemoteCloseFmt, duration)},
      {K::Audio, csrRemoteClose, false, form->ResHeCancelAudioChat.Text()},
      {K::Audio, csrConflict, false, form->ResMediaChatConflict.Text()},
      {K::Audio, csrMeDisconnect, true, form->ResNetErrorSessionStop.Text()},
      {K::Audio, csrOther, true, QString()},
      {K::Video, csrSelfCancel, false, ImStr().VideoChatSelfCancel},
      {K::Video, csrSelfClose, true, WideFormat(ImStr().VideoChatSelfCloseFmt, duration)},
      {K::Video, csrSelfClose, false, form->ResYouCancelVideoChat.Text()},
      {K::Video, csrSelfRefuse, false, ImStr().VideoChatSelfRefuse},
      {K::Video, csrRemoteRefuse, false, ImStr().VideoChatRemoteRefuse},
      {K::Video, csrRemoteClose, true, WideFormat(ImStr().VideoChatRemoteCloseFmt, duration)},
      {K::Video, csrRemoteClose, false, form->ResHeCancelVideoChat.Text()},
      {K::Video, csrConflict, true, form->ResMediaChatConflict.Text()},
      {K::Video, csrMeDisconnect, false, form->ResNetErrorSessionStop.Text()},
      {K::AppShare, csrSelfCancel, false, form->ResAppShareYouCancelChat.Text()},
      {K::AppShare, csrSelfClose, true, form->ResAppShareYouCloseChat.Text()},
      {K::AppShare, csrSelfRefuse, false, form->ResAppShareYouRefuseChat.Text()},
      {K::AppShare, csrRemoteRefuse, false, form->ResAppShareXXXRefuseChat.Text()},
      {K::AppShare, csrRemoteClose, true, form->ResAppShareXXXCloseChat.Text()},
      {K::AppShare, csrConflict, false, QString()},
      {K::AppShare, csrMeDisconnect, true, form->ResNetErrorSessionStop.Text()},
      {K::AppShare, csrOther, true, QString()},
  };
  for (const Case& c : cases) {
    // Set back for each row, because SessionEndText reports through this reference and a true from
    // a conflict row must not carry over to the next.
    bool conflict = false;
    EXPECT_EQ(form->SessionEndText(c.kind, c.reason, c.started, elapsed, conflict), c.text)
        << static_cast<int>(c.kind) << " " << QuarvEnumInfo(c.reason).Name(c.reason).toStdString() << " "
        << c.started;
    // Assistance is left out of the conflict rule: its conflict row has no text and must not raise
    // the flag.
    EXPECT_EQ(conflict, c.reason == csrConflict && c.kind != K::AppShare);
  }
}

// A call that ran ends with its duration from the test clock; a conflict
// followed by the other side's end says only the conflict.
TEST_F(ChatSessionsTest, EndedCallsTellTheirEndFreeTheFrameAndConflictOnce) {
  TIMPrivateChatForm* form = Form();
  // Moves the clock on before the call, so a start tick taken from it is not 0 even if the clock
  // begins there. The check for a nonzero ChatStartTick depends on it.
  m_clock.Advance(1000);
  ASSERT_TRUE(form->StartSession(TChatSessionStart::AudioChat));
  TIMAudioChatFrame* frame = form->AudioFrame();
  TAudioImChatingMsg chating;
  chating.FromUserID = kBobId;
  chating.SessionID = frame->AudioChatID();
  Send(chating);
  ASSERT_NE(frame->ChatStartTick(), 0);
  // The call started at the current tick, so this is its whole length, and the prompt must show
  // the duration of exactly 75000 ms.
  m_clock.Advance(75000);
  frame->OnChatClose(frame, csrSelfClose);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(PromptText(form), WideFormat(ImStr().AudioChatSelfCloseFmt, TPalvofn::FormatDuration(75000)));
  EXPECT_EQ(form->AudioFrame(), nullptr);
  EXPECT_EQ(TabTexts(form), QStringList());

  ASSERT_TRUE(form->StartSession(TChatSessionStart::AudioChat));
  form->AudioFrame()->OnChatClose(form->AudioFrame(), csrConflict);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The flag belongs to the window and outlives the audio frame that raised it. The next end
  // clears it, even though that is the end of a video call.
  EXPECT_TRUE(form->MediaConflict());
  ASSERT_TRUE(form->StartSession(TChatSessionStart::VideoChat));
  form->ShowPrompt(QStringLiteral("before"));
  // Without the flag this end would give the "he cancelled" text of the table above. Here it
  // leaves the prompt alone and uses up the flag.
  form->VideoFrame()->OnChatClose(form->VideoFrame(), csrRemoteClose);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(PromptText(form), QStringLiteral("before"));
  EXPECT_FALSE(form->MediaConflict());
}

// The tab's close button ends a session by its state: my waiting call is
// cancelled, a waiting invitation refused.
TEST_F(ChatSessionsTest, ClosingASessionTabEndsItByItsState) {
  // Answers a message box with Yes at once, so a question before closing does not block the test.
  // The button is null if the box has no Yes, hence the check.
  m_services->RunDialog = [](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog))
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
    return static_cast<int>(QDialog::Accepted);
  };
  TIMPrivateChatForm* form = Form();
  ASSERT_TRUE(form->StartSession(TChatSessionStart::AudioChat));
  ASSERT_EQ(form->Tabs().size(), 1);
  // Emitting the tab's own signal takes the button's path without depending on where the tab is
  // laid out.
  Q_EMIT form->Tabs().constFirst()->CloseButtonClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(PromptText(form), ImStr().AudioChatSelfCancel);
  EXPECT_EQ(form->AudioFrame(), nullptr);
  EXPECT_TRUE(form->Tabs().isEmpty());

  TVideoImChatInviteMsg video;
  video.FromUserID = kBobId;
  video.SessionID = kVideoSession;
  Send(video);
  ASSERT_EQ(form->Tabs().size(), 1);
  Q_EMIT form->Tabs().constFirst()->CloseButtonClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(PromptText(form), ImStr().VideoChatSelfRefuse);
  EXPECT_EQ(form->VideoFrame(), nullptr);
}

TEST_F(ChatSessionsTest, SidePanelWidensWhenAVideoCallIsAccepted) {
  TIMPrivateChatForm* form = Form();
  TVideoImChatInviteMsg video;
  video.FromUserID = kBobId;
  video.SessionID = kVideoSession;
  video.DeviceID = QStringLiteral("bobcam");
  Send(video);
  ASSERT_NE(form->VideoFrame(), nullptr);
  EXPECT_EQ(form->pnlRightSide->width(), TIMVideoChatFrame::kYesNoWidth);
  // Sets the state directly in place of a full acceptance, since the panel's width follows the
  // frame's state.
  form->VideoFrame()->SetChatStatus(TRequestStatus::rseWaitForChat);
  EXPECT_EQ(form->pnlRightSide->width(), TIMVideoChatFrame::kCallWidth);
  // Measured after the panel has widened, so the last check proves that closing the call gives
  // width back to the window.
  const int wide = form->width();
  form->VideoFrame()->OnChatClose(form->VideoFrame(), csrSelfClose);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_LT(form->width(), wide);
}

// The window's first size leaves the call's column short: the pictures
// give way so the hang-up button stays whole in sight; a taller window
// brings them back.
TEST_F(ChatSessionsTest, AShortWindowKeepsTheHangUpButtonInSight) {
  // Shown after the call started, as a window an answered toast opens.
  TIMPrivateChatForm* form = Form(false);
  TIMAudioChatFrame* frame = RunningCall(form);
  form->show();
  QCoreApplication::processEvents();
  // Three things must hold: the button is visible, its whole rectangle lies inside the operation
  // area, and childAt finds it at its centre. The last fails if another widget covers that point
  // or it lies outside the form.
  const auto buttonInSight = [&] {
    const QRect button(frame->btnClose->mapTo(frame->pnlOpArea, QPoint()), frame->btnClose->size());
    const QPoint centre = frame->btnClose->mapTo(form, frame->btnClose->rect().center());
    return frame->btnClose->isVisible() && frame->pnlOpArea->rect().contains(button) &&
           form->childAt(centre) == frame->btnClose;
  };
  EXPECT_TRUE(buttonInSight());
  EXPECT_FALSE(frame->pnlLocalAvatar->isVisible());
  // Only the height changes, so the pictures coming back is due to the added room alone.
  form->resize(form->width(), 800);
  QCoreApplication::processEvents();
  EXPECT_TRUE(buttonInSight());
  EXPECT_TRUE(frame->pnlLocalAvatar->isVisible());
  EXPECT_TRUE(frame->pnlRemoteAvatar->isVisible());
}

// A call running for 83 seconds and remote assistance on my screen, each
// under its tab in the window.
TEST_F(ChatSessionsTest, Screenshots) {
  SaveScreenshots(QStringLiteral("chat-session-call"), [this]() -> QWidget* {
    TIMPrivateChatForm* form = Form();
    RunningCall(form);
    // Moves the clock on after the call is running, so the picture shows a fixed duration.
    m_clock.Advance(83000);
    return form;
  });
  SaveScreenshots(QStringLiteral("chat-session-remote-assistance"), [this]() -> QWidget* {
    TIMPrivateChatForm* form = Form();
    TAppShareImChatInviteMsg share;
    share.FromUserID = kBobId;
    share.SessionID = kShareSession;
    // Makes me the host, so the picture shows the side whose screen is shared. The group message
    // below names the same host.
    share.HostUserID = kMyId;
    Send(share);
    form->AppShareFrame()->btnAcceptClick();
    m_clock.Advance(1000);
    TAppShareGroupCreatedMsg created;
    created.GroupType = gtNone;
    created.HostUserID = kMyId;
    created.DeviceID = QStringLiteral("7002_screencapture");
    Send(created);
    m_clock.Advance(83000);
    EXPECT_EQ(form->AppShareFrame()->ChatStatus(), TRequestStatus::rseProcessing);
    return form;
  });
}

}  // namespace
}  // namespace quarv::chattest
