// The conference title bar in the conference window: the placement of its
// controls as a table, the microphone policy as a table, the speaker and
// presenter pictures, recording (the stop delay, each kind's stop, withdrawn
// rights, the lines of other members' recordings), the unread-information
// rule, quick invite, the chair's menu as a table, texts, keyboard and
// screenshots.

#include <QClipboard>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "ConfTest.h"
#include "GuiWindowCheck.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfTitleBarFram.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PollingSettingsFrm.h"
#include "quarv/RecordMsgs.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VolumeBarPopupFrm.h"

namespace quarv::conftest {
namespace {

class ConfTitleBarTest : public ConfTest {
 protected:
  TConfTitleBarFrame* Open(int64_t chair = kBobId, int syncMode = 0) {
    form = OpenWindow(LayoutValue(cmleStandard), chair, syncMode);
    CloseQuestions();
    form->resize(1024, 700);
    QCoreApplication::processEvents();
    bar = form->TitleBarFrame();
    return bar;
  }
  void CloseWindow() {
    if (form == nullptr) return;
    PostWindowMessage(form, kWmClose, 100, 100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form = nullptr;
    bar = nullptr;
  }
  void TearDown() override {
    CloseWindow();
    ConfTest::TearDown();
  }
  // Me with a current input and output device.
  void GiveMeDevices(bool in = true, bool out = true) {
    TUser* me = m_app->Me();
    for (TFadexAudioInOut* io : {&me->AudioDeviceIn(), &me->AudioDeviceOut()}) {
      if ((io == &me->AudioDeviceIn() && !in) || (io == &me->AudioDeviceOut() && !out)) continue;
      auto device = std::make_unique<TFadexAudioDevice>();
      device->id = QStringLiteral("dev0");
      io->DeviceList().Add(std::move(device));
      io->defaultid = QStringLiteral("dev0");
    }
  }
  // The requests of the bar's concern, by export name.
  QStringList Made(const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"ConfApplyPermission", "ConfReleasePermission", "ConfMute", "GroupModify", "AudioMuteMic",
         "AudioMuteSpeaker", "RecordStartLocalRecord", "RecordStopLocalRecord", "RecordStartServerRecord",
         "RecordStopServerRecord", "RecordStartLiveBroadcast", "RecordStopLiveBroadcast"});
  }
  QStringList Named(const QStringList& made) {
    QStringList names;
    for (const QString& line : made) names << line.section(QLatin1Char('('), 0, 0);
    return names;
  }
  void MicMuteReport(bool muted) {
    TAudioMicMuteChangedMsg msg;
    msg.GroupID = kConfId;
    msg.UserID = kMyId;
    msg.Muted = muted;
    m_app->Bus().Send(msg);
  }
  QStringList SysLines(const std::function<void()>& action) {
    QStringList lines;
    m_app->Bus().AddListener<TUIConfSysInfoLogMsg>(&m_listener, [&](TUIConfSysInfoLogMsg& msg) {
      lines << (msg.LogText.isEmpty() ? msg.ChatDataXml : msg.LogText);
    });
    action();
    m_app->Bus().RemoveListener(&m_listener);
    return lines;
  }
  static QString IconOf(QToolButton* button) { return button->property("iconName").toString(); }

  TConfMainForm* form = nullptr;
  TConfTitleBarFrame* bar = nullptr;
  QObject m_listener;
};

// Which controls show, from the right edge leftwards, with the subject
// label ending where the leftmost shown one begins.
TEST_F(ConfTitleBarTest, PlacementAsATable) {
  struct Case {
    bool chair;
    bool recording;
    bool syncShown;
    bool chairMenuShown;
  };
  const Case cases[] = {{false, false, false, false}, {true, false, true, true}, {true, true, true, true}};
  for (const Case& c : cases) {
    ASSERT_NE(Open(c.chair ? kMyId : kBobId), nullptr);
    if (c.recording) bar->btnLocalRecord->click();
    bar->RefreshState();
    SCOPED_TRACE(testing::Message() << "chair " << c.chair << " recording " << c.recording);
    EXPECT_EQ(bar->btnSyncMode->isVisibleTo(bar), c.syncShown);
    EXPECT_EQ(bar->btnChairMenu->isVisibleTo(bar), c.chairMenuShown);
    EXPECT_TRUE(bar->btnSwitchController->isVisibleTo(bar));
    EXPECT_EQ(bar->pnlRecording->isVisibleTo(bar), c.recording);
    EXPECT_EQ(bar->btnLocalRecord->isVisibleTo(bar), !c.recording);
    // Right to left, 16 pixels apart, 16 from the edge.
    QList<QWidget*> shown;
    for (QWidget* control :
         {static_cast<QWidget*>(bar->btnFollowHost), static_cast<QWidget*>(bar->btnSwitchController),
          static_cast<QWidget*>(bar->btnSyncMode), static_cast<QWidget*>(bar->btnChairMenu),
          static_cast<QWidget*>(bar->btnShowSysInfo), static_cast<QWidget*>(bar->pnlRecording),
          static_cast<QWidget*>(bar->btnLocalRecord)})
      if (control->isVisibleTo(bar)) shown << control;
    int right = bar->pnlClient->width() - TConfTitleBarFrame::kGap;
    for (QWidget* control : shown) {
      EXPECT_EQ(control->geometry().right() + 1, right) << control->objectName().toStdString();
      right = control->x() - TConfTitleBarFrame::kGap;
    }
    EXPECT_EQ(bar->lblConfSubject->x() + bar->lblConfSubject->width(), right);
    if (c.recording) bar->StopRecording(true);
    CloseWindow();
  }
}

// The microphone at creation and after: a chair speaks, a member starts
// muted; the popup's mute box asks for or gives back the speak permission.
TEST_F(ConfTitleBarTest, MicrophonePolicyAsATable) {
  GiveMeDevices();
  const QString unmute = QStringLiteral("AudioMuteMic(%1|%2|0)").arg(kConfId).arg(kMyId);
  const QString mute = QStringLiteral("AudioMuteMic(%1|%2|1)").arg(kConfId).arg(kMyId);
  // A member whose popup shows the microphone on is muted at creation.
  EXPECT_EQ(Made([&] { Open(kBobId); }), QStringList{mute});
  CloseWindow();
  // A chair asks for the speak permission (the popup shows it unmuted).
  EXPECT_EQ(Made([&] { Open(kMyId); }), QStringList{QStringLiteral("ConfApplyPermission(3)")});
  CloseWindow();

  ASSERT_NE(Open(kBobId), nullptr);
  TUser* me = m_app->Me();
  // Unmuting applies for speak, muting with the permission held releases it.
  MicMuteReport(true);
  EXPECT_EQ(Named(Made([&] { MicMuteReport(false); })), QStringList{QStringLiteral("ConfApplyPermission")});
  me->ConfUserInfo().SpeakState = 3;
  EXPECT_EQ(Made([&] { MicMuteReport(true); }), QStringList{QStringLiteral("ConfReleasePermission(3)")});
  // Without the permission a mute asks for nothing.
  me->ConfUserInfo().SpeakState = 1;
  EXPECT_EQ(Made([&] { MicMuteReport(true); }), QStringList());
  // The granted permission turns the microphone on, its loss off.
  TConfPermissionGrantedMsg granted;
  granted.UserID = kMyId;
  granted.PermissionType = 3;
  granted.PermissionStatus = 3;
  EXPECT_EQ(Made([&] { m_app->Bus().Send(granted); }), QStringList{unmute});
  EXPECT_TRUE(bar->btnMicVolumeOn->isVisibleTo(bar));
  EXPECT_FALSE(bar->btnMicVolumeOff->isVisibleTo(bar));
  granted.PermissionStatus = 1;
  EXPECT_EQ(Made([&] { m_app->Bus().Send(granted); }), QStringList{mute});
  EXPECT_TRUE(bar->btnMicVolumeOff->isVisibleTo(bar));
  // A new chair, muted in the popup, is unmuted and applies.
  Conf()->ChairUserID = kMyId;
  TConfChairChangedMsg chair;
  chair.ConfID = kConfId;
  chair.NewChairID = kMyId;
  EXPECT_EQ(Made([&] { m_app->Bus().Send(chair); }),
            (QStringList{unmute, QStringLiteral("ConfApplyPermission(3)")}));
  // Another conference's chair change is not ours.
  chair.ConfID = kConfId + 1;
  EXPECT_EQ(Made([&] { m_app->Bus().Send(chair); }), QStringList());
}

TEST_F(ConfTitleBarTest, MicrophoneButtonsWithoutADevice) {
  GiveMeDevices(false, true);
  ASSERT_NE(Open(kBobId), nullptr);
  EXPECT_FALSE(bar->btnMicMenu->isEnabled());
  EXPECT_FALSE(bar->btnMicVolumeOff->isEnabled());
  EXPECT_TRUE(bar->btnSpkMenu->isEnabled());
  // The speaker buttons mute and unmute all of the conference's sound.
  EXPECT_EQ(Made([&] { bar->btnSpkVolumeOn->click(); }),
            QStringList{QStringLiteral("AudioMuteSpeaker(%1|0|1)").arg(kConfId)});
}

TEST_F(ConfTitleBarTest, SpeakerPictureFollowsTheVolume) {
  GiveMeDevices();
  ASSERT_NE(Open(kBobId), nullptr);
  const std::pair<int, const char*> cases[] = {{0, "audio-volume-muted"},   {1, "audio-volume-low"},
                                               {32, "audio-volume-low"},    {33, "audio-volume-medium"},
                                               {65, "audio-volume-medium"}, {66, "audio-volume-high"}};
  for (const auto& [volume, icon] : cases) {
    TAudioSpkMaxVolumeReportMsg report;
    report.GroupID = kConfId;
    report.Volume = volume;
    m_app->Bus().Send(report);
    bar->RefreshState();
    EXPECT_EQ(IconOf(bar->btnSpkVolumeOn), QLatin1String(icon)) << volume;
  }
}

TEST_F(ConfTitleBarTest, PresenterButtonPerState) {
  ASSERT_NE(Open(kBobId), nullptr);
  struct Case {
    int state;
    const char* hint;
    const char* icon;
    const char* request;
  };
  const Case cases[] = {{1, "申请主讲", "meeting-attending", "ConfApplyPermission(1)"},
                        {2, "取消申请主讲", "user-away", "ConfReleasePermission(1)"},
                        {3, "释放主讲", "meeting-organizer", "ConfReleasePermission(1)"}};
  for (const Case& c : cases) {
    m_app->Me()->ConfUserInfo().ControlState = c.state;
    bar->RefreshState();
    EXPECT_EQ(bar->btnSwitchController->toolTip(), QString::fromUtf8(c.hint)) << c.state;
    EXPECT_EQ(bar->btnSwitchController->accessibleName(), QString::fromUtf8(c.hint)) << c.state;
    EXPECT_EQ(IconOf(bar->btnSwitchController), QLatin1String(c.icon)) << c.state;
    EXPECT_EQ(Made([&] { bar->btnSwitchController->click(); }), QStringList{QLatin1String(c.request)})
        << c.state;
  }
}

// One recording at a time; the stop button waits 5000 ms on the test
// clock; each kind stops with its own command; the time runs.
TEST_F(ConfTitleBarTest, RecordingKindsAndTheStopDelay) {
  TUser* me = m_app->Me();
  me->PermissionInfo().CanVod = true;
  me->PermissionInfo().CanLiveBroadcast = true;
  ASSERT_NE(Open(kMyId), nullptr);
  struct Case {
    QAction* start;
    const char* startName;
    const char* stop;
  };
  const Case cases[] = {
      {nullptr, "RecordStartLocalRecord", "RecordStopLocalRecord()"},
      {bar->acConfStartServerRecord, "RecordStartServerRecord", "RecordStopServerRecord()"},
      {bar->acConfStartLiveBroadcast, "RecordStartLiveBroadcast", "RecordStopLiveBroadcast()"}};
  for (const Case& c : cases) {
    const QStringList started = Made([&] {
      if (c.start == nullptr) {
        bar->btnLocalRecord->click();
      } else {
        bar->UpdateChairActions();
        c.start->trigger();
      }
    });
    ASSERT_EQ(Named(started), QStringList{QLatin1String(c.startName)});
    if (c.start != nullptr) {
      // A new id without braces and the server's time as the name.
      const QStringList args =
          started.first().section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char('|'));
      ASSERT_EQ(args.size(), 2);
      EXPECT_EQ(args[0].size(), 36);
      EXPECT_FALSE(args[0].contains(QLatin1Char('{')));
      EXPECT_TRUE(QDateTime::fromString(args[1], QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
          << args[1].toStdString();
    }
    EXPECT_TRUE(bar->pnlRecording->isVisibleTo(bar));
    // A second start while one runs does nothing.
    EXPECT_EQ(Made([&] { bar->btnLocalRecord->click(); }), QStringList());
    m_clock.Advance(5000);
    EXPECT_FALSE(bar->btnStopRecord->isEnabled());
    EXPECT_EQ(bar->lblRecordTime->text(), QStringLiteral("00:00:05"));
    EXPECT_EQ(Made([&] { bar->StopRecording(false); }), QStringList());
    m_clock.Advance(200);
    EXPECT_TRUE(bar->btnStopRecord->isEnabled());
    EXPECT_EQ(Made([&] { bar->btnStopRecord->click(); }), QStringList{QLatin1String(c.stop)});
    EXPECT_FALSE(bar->pnlRecording->isVisibleTo(bar));
    EXPECT_TRUE(bar->btnLocalRecord->isVisibleTo(bar));
  }
  // The bar stops a running recording when the window goes.
  bar->btnLocalRecord->click();
  EXPECT_TRUE(Made([&] { CloseWindow(); }).contains(QStringLiteral("RecordStopLocalRecord()")));
}

// A withdrawn right stops its recording at once, with the system line;
// another kind's right leaves it running.
TEST_F(ConfTitleBarTest, WithdrawnRightsStopTheRecording) {
  TUser* me = m_app->Me();
  const struct {
    QAction* TConfTitleBarFrame::*start;
    bool TUserPermissionInfo::*right;
    const char* stop;
    QString line;
  } cases[] = {{&TConfTitleBarFrame::acConfStartServerRecord, &TUserPermissionInfo::CanVod,
                "RecordStopServerRecord()", ImStr().CanVodDisabledByAdmin},
               {&TConfTitleBarFrame::acConfStartLiveBroadcast, &TUserPermissionInfo::CanLiveBroadcast,
                "RecordStopLiveBroadcast()", ImStr().CanLiveBroadcastDisabledByAdmin}};
  for (const auto& c : cases) {
    me->PermissionInfo().CanVod = true;
    me->PermissionInfo().CanLiveBroadcast = true;
    ASSERT_NE(Open(kMyId), nullptr);
    bar->UpdateChairActions();
    (bar->*c.start)->trigger();
    TUIIMUserBaseInfoChangedMsg changed;
    changed.UserID = kMyId;
    changed.InfoTypes.Include(ubiPermission);
    // The other right going changes nothing.
    me->PermissionInfo().*(c.right == &TUserPermissionInfo::CanVod ? &TUserPermissionInfo::CanLiveBroadcast
                                                                   : &TUserPermissionInfo::CanVod) = false;
    EXPECT_EQ(Made([&] { m_app->Bus().Send(changed); }), QStringList());
    me->PermissionInfo().*c.right = false;
    QStringList made;
    const QStringList lines = SysLines([&] { made = Made([&] { m_app->Bus().Send(changed); }); });
    EXPECT_EQ(made, QStringList{QLatin1String(c.stop)});
    EXPECT_EQ(lines, QStringList{c.line});
    EXPECT_FALSE(m_app->Conf().UIProps().Recording());
    CloseWindow();
  }
}

// Other members' recordings and broadcasts of this conference become
// lines; those of another conference or an unknown user do not; a saved
// local recording links its folder.
TEST_F(ConfTitleBarTest, RecordingLines) {
  ASSERT_NE(Open(kBobId), nullptr);
  const QString vodXml =
      QStringLiteral("<vod id='v1' name='Review' url='http://vod.example/v1' userid='%1'/>").arg(kBobId);
  TRecordVodAddedMsg vod;
  vod.GroupID = kConfId;
  vod.VodXml = vodXml;
  EXPECT_EQ(SysLines([&] { m_app->Bus().Send(vod); }),
            QStringList{QStringLiteral("Bob 录制了点播视频: Review, 点播地址: http://vod.example/v1")});
  TRecordLiveBroadcastStartedMsg live;
  live.GroupID = kConfId;
  live.VodXml = vodXml;
  EXPECT_EQ(SysLines([&] { m_app->Bus().Send(live); }),
            QStringList{QStringLiteral("Bob 开始视频直播, 直播地址: http://vod.example/v1")});
  TRecordLiveBroadcastStopedMsg stopped;
  stopped.GroupID = kConfId;
  stopped.UserID = kBobId;
  EXPECT_EQ(SysLines([&] { m_app->Bus().Send(stopped); }), QStringList{QStringLiteral("Bob 停止视频直播")});
  // Another conference, an unknown user, a broken payload: no line.
  live.GroupID = kConfId + 1;
  EXPECT_EQ(SysLines([&] { m_app->Bus().Send(live); }), QStringList());
  live.GroupID = kConfId;
  live.VodXml = QStringLiteral("<vod userid='99999' url='x'/>");
  EXPECT_EQ(SysLines([&] { m_app->Bus().Send(live); }), QStringList());
  live.VodXml = QStringLiteral("<vod");
  EXPECT_EQ(SysLines([&] { m_app->Bus().Send(live); }), QStringList());
  stopped.GroupID = kConfId + 1;
  EXPECT_EQ(SysLines([&] { m_app->Bus().Send(stopped); }), QStringList());

  TRecordLocalRecordStopedMsg saved;
  saved.SavePath = QStringLiteral("/home/alice/Recordings");
  saved.DoResult = 0;
  const QStringList lines = SysLines([&] { m_app->Bus().Send(saved); });
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines.first().contains(QStringLiteral("本地录制的内容已保存到文件夹: ")));
  EXPECT_FALSE(lines.first().contains(QStringLiteral("%s")));
  EXPECT_EQ(lines.first().count(QStringLiteral("/home/alice/Recordings")), 2);
  saved.DoResult = 1;
  EXPECT_EQ(SysLines([&] { m_app->Bus().Send(saved); }), QStringList());
}

TEST_F(ConfTitleBarTest, UnreadInformation) {
  struct Case {
    int64_t chair;
    int sync;
    bool showChat;
    bool publicActive;
    bool sysLine;
    bool publicText;
    bool unread;
  };
  const Case cases[] = {
      // A member during sync sees nothing, whatever arrived.
      {kBobId, 1, false, false, true, true, false},
      // The chair during sync does.
      {kMyId, 1, false, false, true, false, true},
      // The chat panel showing the view that got the line hides it.
      {kBobId, 0, true, false, true, false, false},
      {kBobId, 0, true, true, true, false, true},
      {kBobId, 0, true, true, false, true, false},
      {kBobId, 0, false, false, false, true, true},
      {kBobId, 0, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Open(c.chair, c.sync), nullptr);
    Conf()->Layout().ShowChat = c.showChat;
    m_app->Conf().UIProps().SetPublicChatActive(c.publicActive);
    m_app->Conf().UnreadViews = TChatRecvViewTypeSet();
    if (c.sysLine) m_app->Conf().SendSysInfoLog(QStringLiteral("a line"), QString());
    if (c.publicText) {
      TChatRecvTextMessageMsg text;
      text.GroupType = gtConf;
      text.GroupID = kConfId;
      text.FromUserID = kBobId;
      m_app->Bus().Send(text);
    }
    SCOPED_TRACE(testing::Message() << "case chair " << c.chair << " sync " << c.sync << " chat "
                                    << c.showChat << " public " << c.publicActive);
    EXPECT_EQ(bar->HasUnreadInfo(), c.unread);
    EXPECT_EQ(bar->btnShowSysInfo->isVisibleTo(bar), c.unread);
    CloseWindow();
  }
  // The button shows the system information first.
  ASSERT_NE(Open(kBobId), nullptr);
  Conf()->Layout().ShowChat = false;
  m_app->Conf().UnreadViews.Include(crvtPublic);
  m_app->Conf().UnreadViews.Include(crvtServer);
  bar->RefreshState();
  QList<int> shown;
  m_app->Bus().AddListener<TUIConfShowSysInfoCmd>(&m_listener,
                                                  [&](TUIConfShowSysInfoCmd& cmd) { shown << cmd.ShowType; });
  bar->btnShowSysInfo->click();
  m_app->Bus().RemoveListener(&m_listener);
  EXPECT_EQ(shown, QList<int>{crvtServer});
}

TEST_F(ConfTitleBarTest, QuickInvitePutsTheTextOnTheClipboard) {
  ASSERT_NE(Open(kBobId), nullptr);
  QGuiApplication::clipboard()->clear();
  bar->lblQuickInvite->click();
  const QString expected =
      QStringLiteral(
          "客户端下载地址: http://127.0.0.1/download/index.action\r\n服务器地址: 127.0.0.1\r\n"
          "端口号: 9100\r\n\r\n会议主题: Quarterly review\r\n会议号: ") +
      TConf::FormatConfID(kConfId);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("请将会议信息发送给待邀请的参会人，邀请其快速入会。")});
  // The number line and the link stand side by side, 16 pixels apart.
  EXPECT_EQ(bar->lblQuickInvite->x(),
            bar->lblConfID->geometry().right() + 1 + TConfTitleBarFrame::kQuickInviteGap);
}

// The chair's menu: what shows and what is checked, by the rights and
// the conference; the separator only before a visible group.
TEST_F(ConfTitleBarTest, ChairActionsAsATable) {
  struct Case {
    bool sip, mixer, vod, live, voice, canOperate, canInvite;
  };
  const Case cases[] = {{false, false, false, false, false, false, true},
                        {true, true, true, true, false, true, false},
                        {false, true, false, false, true, false, false}};
  for (const Case& c : cases) {
    TUserPermissionInfo& rights = m_app->Me()->PermissionInfo();
    rights.CanSip = c.sip;
    rights.CanVideoMixer = c.mixer;
    rights.CanVod = c.vod;
    rights.CanLiveBroadcast = c.live;
    ASSERT_NE(Open(kMyId), nullptr);
    Conf()->VoiceActivation = c.voice;
    Conf()->CanOperate = c.canOperate;
    Conf()->CanInvite = c.canInvite;
    menus.clear();
    QTest::keyClick(bar->btnChairMenu, Qt::Key_Space);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus.front(), bar->ppChair);
    EXPECT_EQ(bar->acConfSipCall->isVisible(), c.sip);
    EXPECT_EQ(bar->acConfCreateMixerVideo->isVisible(), c.mixer && !c.voice);
    EXPECT_EQ(bar->acConfStartServerRecord->isVisible(), c.vod);
    EXPECT_EQ(bar->acConfStartLiveBroadcast->isVisible(), c.live);
    EXPECT_EQ(bar->pmConfSeperate2->isVisible(), c.sip || (c.mixer && !c.voice) || c.vod || c.live);
    EXPECT_EQ(bar->acConfOperate->isChecked(), c.canOperate);
    EXPECT_EQ(bar->acConfInvite->isChecked(), c.canInvite);
    EXPECT_EQ(bar->acConfVoiceActivation->isChecked(), c.voice);
    EXPECT_TRUE(bar->acStartPollingVideos->isVisible());
    EXPECT_FALSE(bar->acStopPollingVideos->isVisible());
    // The dialogs that are not registered leave their actions off.
    EXPECT_FALSE(bar->acConfSipCall->isEnabled());
    EXPECT_FALSE(bar->acRecordSettings->isEnabled());
    // The chair's switches send the opposite of the conference's value.
    const QStringList modified = Made([&] { bar->acConfOperate->trigger(); });
    ASSERT_EQ(modified.size(), 1);
    EXPECT_TRUE(
        modified.first().startsWith(QStringLiteral("GroupModify(4|%1|<conf canoper=\"%2\" id=\"%1\"/>")
                                        .arg(kConfId)
                                        .arg(c.canOperate ? 0 : 1)))
        << modified.first().toStdString();
    EXPECT_EQ(Made([&] { bar->acConfMute->trigger(); }), QStringList{QStringLiteral("ConfMute()")});
    CloseWindow();
  }
  // A registered dialog is opened with the bar as its owner.
  int sipCalls = 0;
  m_openers->ShowConfSipCall = [&](QWidget*) { ++sipCalls; };
  m_app->Me()->PermissionInfo().CanSip = true;
  ASSERT_NE(Open(kMyId), nullptr);
  bar->UpdateChairActions();
  EXPECT_TRUE(bar->acConfSipCall->isEnabled());
  bar->acConfSipCall->trigger();
  EXPECT_EQ(sipCalls, 1);
}

// Switching sync on sends my layout and every video with its place;
// switching it off ends voice activation and polling and clears the marks
// without withdrawing anything one by one.
TEST_F(ConfTitleBarTest, SyncSwitchSendsMyLayoutAndEveryVideoAndOffClearsTheMarks) {
  ASSERT_NE(Open(kMyId), nullptr);
  for (const char* id : {"bob-cam1", "bob-cam2"}) {
    auto device = std::make_unique<TFadexVideoDevice>();
    device->id = QString::fromLatin1(id);
    device->videotype = 1;
    auto* cell = CreateFrame<TConfVideoFrame>(nullptr, 1);
    cell->AssignDevice(*bob->VideoDeviceIn().DeviceList().Add(std::move(device)), kBobId);
  }
  const auto sent = [&](const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"GroupModify", "ConfOpenSyncVideo", "ConfCancelSyncVideo", "ConfCancelSyncVideoToMobile"});
  };
  QStringList made = sent([&] { QTest::keyClick(bar->btnSyncMode, Qt::Key_Space); });
  ASSERT_EQ(Named(made), (QStringList{"GroupModify", "GroupModify", "ConfOpenSyncVideo"}));
  EXPECT_TRUE(made[0].contains(QStringLiteral("syncdesktop=\"1\"")) ||
              made[0].contains(QStringLiteral("syncdesktop='1'")))
      << made[0].toStdString();
  EXPECT_TRUE(made[1].contains(QString::number(Conf()->Layout().GetLayoutValue()))) << made[1].toStdString();
  TFadexSyncVideoList list;
  list.LoadFromXmlText(made[2].section(QLatin1Char('|'), 1));
  ASSERT_EQ(list.GetCount(), ConfVideoFrames().GetCount());
  EXPECT_NE(list.FindByDstDeviceID(QStringLiteral("bob-cam2")), nullptr);
  for (int i = 0; i < ConfVideoFrames().GetCount(); ++i)
    EXPECT_TRUE(ConfVideoFrames().GetItem(i)->VideoSyncToPC());

  // The server reported sync on, with voice activation and polling running.
  Conf()->SyncMode = smeManualSync;
  Conf()->VoiceActivation = true;
  m_app->Conf().PollingActive = true;
  ConfVideoFrames().GetItem(0)->SetVideoSyncToMobile(true);
  ConfVideoFrames().GetItem(0)->SetPolling(true);
  made = sent([&] { bar->ToggleSyncMode(); });
  ASSERT_EQ(Named(made), (QStringList{"GroupModify", "GroupModify"}));
  EXPECT_TRUE(made[1].contains(QStringLiteral("voiceactivation"))) << made[1].toStdString();
  EXPECT_FALSE(m_app->Conf().PollingActive);
  for (int i = 0; i < ConfVideoFrames().GetCount(); ++i) {
    const TConfVideoFrame* frame = ConfVideoFrames().GetItem(i);
    EXPECT_FALSE(frame->VideoSyncToPC() || frame->VideoSyncToMobile() || frame->Polling());
  }
  // Only the chair switches it.
  Conf()->ChairUserID = kBobId;
  EXPECT_EQ(sent([&] { bar->ToggleSyncMode(); }), QStringList());
  ConfVideoFrames().CloseAll();
}

// The chair's polling: turns of two over five cameras wrap round, backward
// turns walk the members and cameras in reverse, a hand-opened video never
// takes part, and stopping closes the polled cells and switches sync off.
TEST_F(ConfTitleBarTest, PollingTurnsWrapRoundAndStoppingClosesThePolledCells) {
  ASSERT_NE(Open(kMyId), nullptr);
  TUser* dan = appcoretest::NewRegisteredUser(*m_app, 8104, QStringLiteral("Dan"));
  for (auto [user, id] : {std::pair{bob, "1"}, std::pair{bob, "2"}, std::pair{carol, "3"},
                          std::pair{dan, "4"}, std::pair{dan, "5"}, std::pair{m_app->Me(), "mine"}}) {
    auto device = std::make_unique<TFadexVideoDevice>();
    device->id = QString::fromLatin1(id);
    device->videotype = 1;
    user->VideoDeviceIn().DeviceList().Add(std::move(device));
  }
  TRefUserList& entered = m_app->Conf().EnteredMembers();
  for (TUser* user : {bob, carol, dan})
    if (entered.IndexOf(user) < 0) entered.Add(user);
  TVideoPollingInfo& info = CurrentMyConfig()->VideoPollingInfo();
  info.PollingCount = 2;
  info.IncludeLocal = false;
  info.PollingAll = true;
  info.PollingMode = vpmAuto;
  info.AutoInterval = 30;
  const auto polled = [] {
    QStringList ids;
    for (int i = 0; i < ConfVideoFrames().GetCount(); ++i)
      if (ConfVideoFrames().GetItem(i)->Polling()) ids << ConfVideoFrames().GetItem(i)->DeviceID();
    ids.sort();
    return ids;
  };
  // Voice activation refuses it.
  Conf()->VoiceActivation = true;
  boxes.clear();
  bar->StartVideoPolling();
  EXPECT_EQ(boxes, QStringList{bar->ResNeedCloseVAToStartVideoPolling.Text()});
  EXPECT_FALSE(m_app->Conf().PollingActive);
  Conf()->VoiceActivation = false;

  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TPollingSettingsForm*>(widget); dialog && dialog->isVisible())
        dialog->btnOk->click();
  });
  const QStringList made = appcoretest::RequestTexts(
      Recorder(), [&] { bar->acStartPollingVideos->trigger(); }, {"GroupModify", "ConfOpenSyncVideo"});
  ASSERT_TRUE(m_app->Conf().PollingActive);
  EXPECT_EQ(polled(), (QStringList{"1", "2"}));
  EXPECT_TRUE(made.last().startsWith(QStringLiteral("ConfOpenSyncVideo(")));
  m_clock.Advance(30000);
  EXPECT_EQ(polled(), (QStringList{"3", "4"}));
  m_clock.Advance(30000);
  EXPECT_EQ(polled(), (QStringList{"1", "5"}));
  bar->PollVideos(true);
  EXPECT_EQ(polled(), (QStringList{"2", "3"}));
  // Backward: Dan's cameras last to first, then Carol's.
  bar->PollVideos(false);
  EXPECT_EQ(polled(), (QStringList{"4", "5"}));
  // Manual turns: Ctrl+Down in the window, the cycle ending and wrapping round.
  info.PollingMode = vpmManual;
  form->acPollingNextVideos->trigger();
  EXPECT_EQ(polled(), (QStringList{"1", "2"}));
  info.PollingMode = vpmAuto;

  // Stopping closes the polled cells and switches synchronisation off.
  Conf()->SyncMode = smeManualSync;
  const QStringList stop =
      appcoretest::RequestTexts(Recorder(), [&] { bar->acStopPollingVideos->trigger(); }, {"GroupModify"});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(m_app->Conf().PollingActive);
  EXPECT_EQ(polled(), QStringList());
  EXPECT_FALSE(stop.isEmpty());
  Conf()->SyncMode = smeNone;

  // A hand-opened video never takes part.
  TUIConfOpenUserVideoCmd open;
  open.UserID = kBobId;
  open.VideoDevice = bob->VideoDeviceIn().DeviceList().FindByID(QStringLiteral("1"));
  m_app->Bus().Send(open);
  ASSERT_NE(ConfVideoFrames().FindByDeviceID(QStringLiteral("1")), nullptr);
  m_app->Conf().PollingActive = true;
  bar->PollVideos(true);
  EXPECT_EQ(polled().contains(QStringLiteral("1")), false);
  m_app->Conf().PollingActive = false;
  ConfVideoFrames().CloseAll();
}

// Voice activation: the server shows whoever speaks, so the other cells
// close; my own camera stays only with a microphone; the layout becomes the
// video tiles and synchronisation comes on. Switching it off in sync mode
// switches sync off, which ends it.
TEST_F(ConfTitleBarTest, VoiceActivationKeepsOnlyMyCameraAndOnlyWithAMicrophone) {
  // Without a microphone first: the devices given stay with me.
  for (const bool microphone : {false, true}) {
    SCOPED_TRACE(microphone ? "with a microphone" : "without a microphone");
    if (microphone) GiveMeDevices(true, true);
    ASSERT_NE(Open(kMyId), nullptr);
    TUser* me = m_app->Me();
    auto camera = std::make_unique<TFadexVideoDevice>();
    camera->id = QStringLiteral("my-cam");
    camera->videotype = 1;
    TFadexVideoDevice* mine = me->VideoDeviceIn().DeviceList().Add(std::move(camera));
    me->VideoDeviceIn().defaultid = mine->id;
    auto other = std::make_unique<TFadexVideoDevice>();
    other->id = QStringLiteral("bob-cam");
    other->videotype = 1;
    TFadexVideoDevice* bobs = bob->VideoDeviceIn().DeviceList().Add(std::move(other));
    for (auto [user, device] : {std::pair{me, mine}, std::pair{bob, bobs}}) {
      TUIConfOpenUserVideoCmd open;
      open.UserID = user->GetUserID();
      open.VideoDevice = device;
      m_app->Bus().Send(open);
    }
    ASSERT_NE(ConfVideoFrames().FindByDeviceID(QStringLiteral("bob-cam")), nullptr);
    const QStringList made = appcoretest::RequestTexts(
        Recorder(), [&] { bar->acConfVoiceActivation->trigger(); }, {"GroupModify", "ConfApplyPermission"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(made.first().contains(QStringLiteral("voiceactivation"))) << made.first().toStdString();
    EXPECT_EQ(ConfVideoFrames().FindByDeviceID(QStringLiteral("bob-cam")), nullptr);
    EXPECT_EQ(ConfVideoFrames().FindByDeviceID(QStringLiteral("my-cam")) != nullptr, microphone);
    EXPECT_EQ(made.filter(QStringLiteral("ConfApplyPermission(3)")).size(), microphone ? 1 : 0);
    EXPECT_EQ(Conf()->Layout().MainLayout, cmleVideoTile);
    EXPECT_TRUE(made.filter(QStringLiteral("syncdesktop")).size() >= 1)
        << made.join(QLatin1Char('\n')).toStdString();
    // On, in sync mode: switching it off switches sync off, ending it with it.
    Conf()->VoiceActivation = true;
    Conf()->SyncMode = smeManualSync;
    const QStringList off = appcoretest::RequestTexts(
        Recorder(), [&] { bar->acConfVoiceActivation->trigger(); }, {"GroupModify"});
    EXPECT_EQ(off.size(), 2);
    Conf()->VoiceActivation = false;
    Conf()->SyncMode = smeNone;
    ConfVideoFrames().CloseAll();
    me->VideoDeviceIn().DeviceList().Clear();
    bob->VideoDeviceIn().DeviceList().Clear();
    CloseWindow();
  }
}

// The follow-host button: hidden in sync mode, for the presenter and
// without an entered presenter; shown for another layout group or data-area
// kind; for the whiteboard and document kinds shown while my view is on
// another board, page or step than the host's shared one; a pending live
// page change keeps what was decided before.
TEST_F(ConfTitleBarTest, FollowHostButtonAsATable) {
  ASSERT_NE(Open(kBobId), nullptr);
  TConfHostInfo& host = m_app->Conf().HostInfo();
  TDataViewInfo docView;
  TDataViewInfo boardView;
  bar->OnGetDocShareViewInfo = [&](TDataViewInfo& info) { info = docView; };
  bar->OnGetWBoardViewInfo = [&](TDataViewInfo& info) { info = boardView; };
  struct Case {
    const char* name;
    bool sync;
    bool presenterEntered;
    bool iAmPresenter;
    TConfMainLayoutEnum hostMain;
    TConfDataOpLayoutEnum mine;
    TConfDataOpLayoutEnum hostKind;
    const char* hostBoard;
    TDataViewInfo view;
    bool shown;
  };
  const TDataViewInfo onPage3{QStringLiteral("wb1"), 3, 0, false};
  const TDataViewInfo onDoc2{QStringLiteral("doc1"), 2, 1, false};
  const Case cases[] = {
      {"sync on", true, true, false, cmleVideoTile, cdleWBoard, cdleWBoard, "wb1", {}, false},
      {"no presenter entered", false, false, false, cmleVideoTile, cdleWBoard, cdleWBoard, "wb1", {}, false},
      {"I am the presenter", false, true, true, cmleVideoTile, cdleWBoard, cdleWBoard, "wb1", {}, false},
      {"another group", false, true, false, cmleVideoTile, cdleWBoard, cdleWBoard, "wb1", onPage3, true},
      {"same group, full screen", false, true, false, cmleStandardFullScreen, cdleWBoard, cdleWBoard, "wb1",
       onPage3, false},
      {"another kind", false, true, false, cmleStandard, cdleWBoard, cdleDocShare, "wb1", onPage3, true},
      {"host shares no board", false, true, false, cmleStandard, cdleWBoard, cdleWBoard, "", {}, false},
      {"on the host's page", false, true, false, cmleStandard, cdleWBoard, cdleWBoard, "wb1", onPage3, false},
      {"on another page",
       false,
       true,
       false,
       cmleStandard,
       cdleWBoard,
       cdleWBoard,
       "wb1",
       {QStringLiteral("wb1"), 4, 0, false},
       true},
      {"on another board",
       false,
       true,
       false,
       cmleStandard,
       cdleWBoard,
       cdleWBoard,
       "wb1",
       {QStringLiteral("wb2"), 3, 0, false},
       true},
      {"no view",
       false,
       true,
       false,
       cmleStandard,
       cdleWBoard,
       cdleWBoard,
       "wb1",
       {QString(), -1, 0, false},
       true},
      {"on the host's document step", false, true, false, cmleStandard, cdleDocShare, cdleDocShare, "",
       onDoc2, false},
      {"another step",
       false,
       true,
       false,
       cmleStandard,
       cdleDocShare,
       cdleDocShare,
       "",
       {QStringLiteral("doc1"), 2, 0, false},
       true},
      {"pending keeps shown",
       false,
       true,
       false,
       cmleStandard,
       cdleDocShare,
       cdleDocShare,
       "",
       {QStringLiteral("doc1"), 2, 1, true},
       true},
      {"confirmed", false, true, false, cmleStandard, cdleDocShare, cdleDocShare, "", onDoc2, false},
      {"pending keeps hidden",
       false,
       true,
       false,
       cmleStandard,
       cdleDocShare,
       cdleDocShare,
       "",
       {QStringLiteral("doc9"), 7, 0, true},
       false},
      {"vote", false, true, false, cmleStandard, cdleVote, cdleVote, "wb1", onPage3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conf()->SyncMode = c.sync ? smeManualSync : smeNone;
    bob->ConfUserInfo().ControlState = c.presenterEntered && !c.iAmPresenter ? 3 : 1;
    m_app->Me()->ConfUserInfo().ControlState = c.iAmPresenter ? 3 : 1;
    TRefUserList& entered = m_app->Conf().EnteredMembers();
    if (entered.IndexOf(bob) < 0) entered.Add(bob);
    if (c.iAmPresenter && entered.IndexOf(m_app->Me()) < 0) entered.Add(m_app->Me());
    Conf()->Layout().MainLayout = cmleStandard;
    Conf()->Layout().DataOpLayout = c.mine;
    host.Layout().MainLayout = c.hostMain;
    host.Layout().DataOpLayout = c.hostKind;
    host.WBoardID = QString::fromLatin1(c.hostBoard);
    host.WBoardPageID = 3;
    host.WBoardSubIndex = 0;
    host.DocWBoardID = QStringLiteral("doc1");
    host.DocPageID = 2;
    host.DocSubIndex = 1;
    boardView = c.view;
    docView = c.view;
    bar->RefreshState();
    EXPECT_EQ(bar->btnFollowHost->isVisibleTo(bar), c.shown);
  }
  m_app->Conf().EnteredMembers().Remove(m_app->Me());
  m_app->Conf().EnteredMembers().Remove(bob);
  bar->OnGetDocShareViewInfo = nullptr;
  bar->OnGetWBoardViewInfo = nullptr;
}

// Following the host turns my own whiteboard and document views to the
// host's pages without telling the others, skipping what the host does not
// share, then takes the host's layout group and data-area kind.
TEST_F(ConfTitleBarTest, FollowHostTurnsMyPagesAndTakesTheLayout) {
  ASSERT_NE(Open(kBobId), nullptr);
  TConfHostInfo& host = m_app->Conf().HostInfo();
  struct Case {
    const char* board;
    const char* doc;
    int docPage;
    QStringList made;
  };
  const Case cases[] = {
      {"wb1",
       "doc1",
       2,
       {QStringLiteral("WBoardActivePage(8101|wb1|3|0|0)"),
        QStringLiteral("WBoardActivePage(8101|doc1|2|1|0)")}},
      {"", "doc1", 2, {QStringLiteral("WBoardActivePage(8101|doc1|2|1|0)")}},
      {"wb1", "doc1", 0, {QStringLiteral("WBoardActivePage(8101|wb1|3|0|0)")}},
      {"", "", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board + std::string("/") + c.doc);
    host.WBoardID = QString::fromLatin1(c.board);
    host.WBoardPageID = 3;
    host.WBoardSubIndex = 0;
    host.DocWBoardID = QString::fromLatin1(c.doc);
    host.DocPageID = c.docPage;
    host.DocSubIndex = 1;
    host.Layout().MainLayout = cmleDataOpFullScreen;
    host.Layout().DataOpLayout = cdleDocShare;
    Conf()->Layout().MainLayout = cmleStandardFullScreen;
    Conf()->Layout().DataOpLayout = cdleWBoard;
    m_app->Conf().UIProps().SetFollowHost(false);
    EXPECT_EQ(appcoretest::RequestTexts(Recorder(), [&] { bar->FollowHost(); }, {"WBoardActivePage"}),
              c.made);
    EXPECT_EQ(Conf()->Layout().MainLayout, cmleDataOp);
    EXPECT_EQ(Conf()->Layout().DataOpLayout, cdleDocShare);
    EXPECT_TRUE(m_app->Conf().UIProps().GetFollowHost());
  }
}

TEST_F(ConfTitleBarTest, MainMenuButtonShowsTheToolbar) {
  ASSERT_NE(Open(kBobId), nullptr);
  const bool before = m_app->Conf().UIProps().MainMenuShown();
  bar->btnMainMenu->click();
  EXPECT_NE(m_app->Conf().UIProps().MainMenuShown(), before);
  EXPECT_EQ(bar->btnMainMenu->isChecked(), !before);
  EXPECT_EQ(form->pnlToolBar->isVisibleTo(form), !before);
}

TEST_F(ConfTitleBarTest, TextsKeyboardAndScreenshots) {
  GiveMeDevices();
  m_app->Me()->PermissionInfo().CanVod = true;
  m_app->Me()->PermissionInfo().CanSip = true;
  ASSERT_NE(Open(kMyId), nullptr);
  EXPECT_EQ(palvotest::MissingLanguageKeys(bar), QStringList());
  CloseWindow();
  {
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    ResetStringTables();
    ASSERT_NE(Open(kMyId), nullptr);
    EXPECT_EQ(palvotest::HanTexts(bar), QStringList());
    EXPECT_EQ(bar->SubjectText(), QStringLiteral("Subject: ") + kSubject);
    CloseWindow();
  }
  ResetStringTables();
  ASSERT_NE(Open(kMyId), nullptr);
  // Tab walks the bar's buttons in order.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  bar->btnMainMenu->setFocus();
  QTest::keyClick(bar->btnMainMenu, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), bar->lblQuickInvite);
  QTest::keyClick(bar->lblQuickInvite, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), bar->btnSwitchController);
  // Every button carries its hint as its accessible name.
  for (QToolButton* button : bar->findChildren<QToolButton*>())
    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
  CloseWindow();

  auto make = [&](bool chair, bool recording, bool menu) -> QWidget* {
    ResetStringTables();
    Open(chair ? kMyId : kBobId);
    if (recording) bar->btnLocalRecord->click();
    // Past the stop delay: the stop button enabled, the time running.
    m_clock.Advance(TConfUIProps::kMinRecordingMs + TConfTitleBarFrame::kCheckMs);
    if (menu) {
      bar->UpdateChairActions();
      bar->ppChair->adjustSize();
      return bar->ppChair;
    }
    return bar;
  };
  auto close = [&](QWidget*) { CloseWindow(); };
  SaveScreenshots(
      QStringLiteral("titlebar-chair"), [&] { return make(true, true, false); }, close);
  SaveScreenshots(
      QStringLiteral("titlebar-member"), [&] { return make(false, true, false); }, close);
  SaveScreenshots(
      QStringLiteral("titlebar-chair-menu"), [&] { return make(true, false, true); }, close);
}

}  // namespace
}  // namespace quarv::conftest
