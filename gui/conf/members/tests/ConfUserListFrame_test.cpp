// The member list frame: the chair's menu by account type and permission
// state, removals by account type, the chair's hand-over, my devices, the
// clicks on device lines, the member and mixer events, the title, the
// keyboard, the language entries and the screenshots.

#include <QMouseEvent>
#include <QTest>

#include "MembersTest.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfUIProps.h"
#include "quarv/ConfUserListBox.h"
#include "quarv/ConfUserListFram.h"
#include "quarv/QuarvSystem.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoMixerMsgs.h"
#include "quarv/VideoMixerPanelList.h"
#include "quarv/VideoMsgs.h"

namespace quarv::conftest {
namespace {

class ConfUserListFrameTest : public MembersTest {
 protected:
  void SetUp() override {
    MembersTest::SetUp();
    m_app->Bus().AddListener<TUIConfOpenUserVideoCmd>(&m_listener, [this](TUIConfOpenUserVideoCmd& cmd) {
      opened << static_cast<const TFadexVideoDevice*>(cmd.VideoDevice)->id;
    });
    m_app->Bus().AddListener<TUIConfSysInfoLogMsg>(
        &m_listener, [this](TUIConfSysInfoLogMsg& msg) { sysInfo << msg.LogText; });
    frame = CreateFrame<TConfUserListFrame>(nullptr);
    frame->resize(206, 383);
    frame->show();
    EndEntry();
  }
  void TearDown() override {
    delete frame.data();
    MembersTest::TearDown();
  }

  TConfUserListBox* List() const { return frame->ListBox(); }
  // A cell closed: freed from the event loop.
  static bool Gone(QPointer<TConfVideoFrame>& cell) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return cell.isNull();
  }
  void EndEntry() {
    TConfEnterConfEndMsg end;
    end.ConfID = kConfId;
    m_app->Bus().Send(end);
  }
  int RowOf(const TUser* user) const { return static_cast<int>(List()->Users().indexOf(user)); }
  // A press and release on a line of the member's row.
  void Press(const TUser* user, int line, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint pos = List()->GetLineRect(RowOf(user), line).center();
    QWidget* viewport = List()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, pos, viewport->mapToGlobal(pos), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, viewport->mapToGlobal(pos), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  }
  // The visible entries of the menu a right click on the line opens.
  QStringList MenuAt(const TUser* user, int line) {
    menus.clear();
    Press(user, line, Qt::RightButton);
    QStringList names;
    if (menus.empty()) return names;
    for (QAction* action : menus.back()->actions())
      if (action->isVisible()) names << action->objectName();
    return names;
  }

  QObject m_listener;
  QPointer<TConfUserListFrame> frame;
  QStringList opened;
  QStringList sysInfo;
};

TEST_F(ConfUserListFrameTest, TheChairMenuFollowsAccountTypeAndPermissionState) {
  struct Case {
    int accountType;
    int control, operate, speak;
    QStringList visible;
  } cases[] = {
      {1, 1, 1, 1, {"acChairGrantUserSpeak", "acChairKickUser", "acChairSetUserAsChair"}},
      {1,
       2,
       1,
       3,
       {"acChairCancelUserSpeak", "acChairGrantUserControl", "acChairCancelUserControl", "acChairKickUser",
        "acChairSetUserAsChair"}},
      {1,
       3,
       2,
       1,
       {"acChairGrantUserSpeak", "acChairCancelUserControl", "acChairGrantUserOperate",
        "acChairCancelUserOperate", "acChairKickUser", "acChairSetUserAsChair"}},
      {2, 1, 3, 1, {"acChairGrantUserSpeak", "acChairCancelUserOperate", "acChairKickUser"}},
      {3, 1, 1, 1, {"acChairKickUser"}},
      {4, 2, 2, 1, {"acChairGrantUserSpeak", "acChairKickUser"}},
      {5, 1, 1, 3, {"acChairCancelUserSpeak", "acChairKickUser"}},
      {6, 1, 1, 1, {}},
  };
  for (const Case& c : cases) {
    bob->BaseInfo().AccountType = c.accountType;
    bob->ConfUserInfo().ControlState = c.control;
    bob->ConfUserInfo().OperateState = c.operate;
    bob->ConfUserInfo().SpeakState = c.speak;
    List()->Rebuild(true);
    EXPECT_EQ(MenuAt(bob, 0), c.visible) << "type " << c.accountType;
  }
  // A mixed video with my mixing right: its removal, named.
  Me()->PermissionInfo().CanVideoMixer = true;
  EXPECT_EQ(MenuAt(bob, 0), QStringList{QStringLiteral("acChairDestroyMixer")});
  EXPECT_EQ(frame->acChairDestroyMixer->text(), QStringLiteral("移除混合视频: Bob"));
  // Not the chair: no menu at all.
  bob->BaseInfo().AccountType = 1;
  m_conf->ChairUserID = kCarolId;
  EXPECT_TRUE(MenuAt(bob, 0).isEmpty());
  EXPECT_TRUE(menus.empty());
}

TEST_F(ConfUserListFrameTest, MenusOnlyOnTheFirstLineOrMyDeviceLines) {
  AddCamera(bob, QStringLiteral("Front"));
  AddCamera(bob, QStringLiteral("Desk"));
  TFadexVideoDevice* mine = AddCamera(Me(), QStringLiteral("Webcam"));
  List()->Rebuild(true);
  EXPECT_FALSE(MenuAt(bob, 0).isEmpty());
  EXPECT_TRUE(MenuAt(bob, 1).isEmpty());
  EXPECT_TRUE(menus.empty());
  // Below the rows: no member, no menu.
  menus.clear();
  const QPoint below(20, List()->GetTotalHeight() + 10);
  QTest::mouseClick(List()->viewport(), Qt::RightButton, Qt::NoModifier, below);
  EXPECT_TRUE(menus.empty());
  // Mine: the device's switch, by its state; nothing while a switch is pending.
  EXPECT_EQ(MenuAt(Me(), 0), QStringList{QStringLiteral("acMeDisableDevice")});
  mine->inuse = 0;
  EXPECT_EQ(MenuAt(Me(), 0), QStringList{QStringLiteral("acMeEnableDevice")});
  ConfObject().DeviceSwitching = true;
  EXPECT_TRUE(MenuAt(Me(), 0).isEmpty());
}

TEST_F(ConfUserListFrameTest, ChairRemovalsByAccountType) {
  TFadexVideoDevice* cam = AddCamera(bob, QStringLiteral("Front"));
  struct Case {
    int accountType;
    QStringList requests;
  } cases[] = {
      {1, {QStringLiteral("ConfKickUser(%1)").arg(kBobId)}},
      {2, {QStringLiteral("ConfKickUser(%1)").arg(kBobId)}},
      {4, {QStringLiteral("SipH323GroupDestroy(4|%1|2||%2)").arg(kConfId).arg(kBobId)}},
      {5, {QStringLiteral("SipH323GroupDestroy(4|%1|3||%2)").arg(kConfId).arg(kBobId)}},
      {3, {}},
  };
  for (const Case& c : cases) {
    bob->BaseInfo().AccountType = c.accountType;
    Enter(bob);
    List()->Rebuild(true);
    QPointer<TConfVideoFrame> cell = OpenCell(*cam, kBobId);
    Press(bob, 0, Qt::RightButton);
    EXPECT_EQ(Sent([&] { frame->acChairKickUser->trigger(); }), c.requests) << "type " << c.accountType;
    // The member's videos close; he is no longer counted as entered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Gone(cell)) << "type " << c.accountType;
    EXPECT_FALSE(ConfObject().HasEntered(bob));
  }
  // A mixed video: destroyed by its device id and gone from the list.
  Me()->PermissionInfo().CanVideoMixer = true;
  TUser* mixer = NewMixer(9100, QStringLiteral("mixer-9"));
  List()->Rebuild(true);
  Press(mixer, 0, Qt::RightButton);
  EXPECT_EQ(Sent([&] { frame->acChairDestroyMixer->trigger(); }),
            QStringList{QStringLiteral("VideoMixerDestroy(mixer-9)")});
  EXPECT_EQ(RowOf(mixer), -1);
  // Myself, or not the chair: nothing.
  Press(Me(), 0, Qt::RightButton);
  EXPECT_TRUE(Sent([&] { frame->ChairRemoveUser(Me()); }).isEmpty());
}

TEST_F(ConfUserListFrameTest, HandingOverTheChair) {
  List()->Rebuild(true);
  Press(bob, 0, Qt::RightButton);
  // Refused while the server records or broadcasts.
  ConfObject().UIProps().SetRecording(true);
  for (int kind : {1, 2}) {
    ConfObject().UIProps().SetRecordingKind(kind);
    boxes.clear();
    EXPECT_TRUE(Sent([&] { frame->acChairSetUserAsChair->trigger(); }).isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), kind == 1 ? frame->ResNeedStopServerRecordToChangeChair.Text()
                                       : frame->ResNeedStopLiveBroadcastToChangeChair.Text());
  }
  ConfObject().UIProps().SetRecording(false);
  // Declined: nothing.
  confirmAnswer = QMessageBox::No;
  EXPECT_TRUE(Sent([&] { frame->acChairSetUserAsChair->trigger(); }).isEmpty());
  // Synchronised with voice activation: both switched off first.
  confirmAnswer = QMessageBox::Yes;
  m_conf->SyncMode = smeManualSync;
  m_conf->VoiceActivation = true;
  boxes.clear();
  const QStringList sent = Sent([&] { frame->acChairSetUserAsChair->trigger(); });
  ASSERT_EQ(sent.size(), 3);
  EXPECT_TRUE(sent.at(0).startsWith(QStringLiteral("GroupModify(4|%1|").arg(kConfId)));
  EXPECT_TRUE(sent.at(0).contains(QStringLiteral("syncdesktop")));
  EXPECT_TRUE(sent.at(1).contains(QStringLiteral("voiceactivation")));
  EXPECT_EQ(sent.at(2), QStringLiteral("ConfChangeChair(%1|%2)").arg(kConfId).arg(kBobId));
  EXPECT_EQ(boxes, QStringList{WideFormat(frame->ResConfirmChangeChairFmt.Text(), QStringLiteral("Bob"))});
  EXPECT_FALSE(m_conf->VoiceActivation);
}

TEST_F(ConfUserListFrameTest, SwitchingMyDevices) {
  TFadexVideoDevice* mine = AddCamera(Me(), QStringLiteral("Webcam"));
  const QString id = mine->id;
  TUser* mixer = NewMixer(9110, QStringLiteral("mixer-1"));
  AddMixerEntry(mixer->VideoDeviceIn().DeviceList().GetItem(0), mine, kMyId, 2);
  List()->Rebuild(true);
  QPointer<TConfVideoFrame> cell = OpenCell(*mine, kMyId);
  Press(Me(), 0, Qt::RightButton);
  EXPECT_EQ(Sent([&] { frame->acMeDisableDevice->trigger(); }),
            (QStringList{QStringLiteral("VideoEnableDevice(%1|0)").arg(id),
                         QStringLiteral("VideoMixerRemoveDevice(mixer-1|%1|%2)").arg(kMyId).arg(id)}));
  EXPECT_TRUE(ConfObject().DeviceSwitching);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Gone(cell));
  // The next enumeration ends the switch.
  TVideoEnumDeviceMsg enumerated;
  m_app->Bus().Send(enumerated);
  EXPECT_FALSE(ConfObject().DeviceSwitching);
  // My device list as the module reports it now: the camera disabled.
  Me()->VideoDeviceIn().DeviceList().Clear();
  AddCamera(Me(), QStringLiteral("Webcam"))->inuse = 0;
  List()->Refresh();
  Press(Me(), 0, Qt::RightButton);
  EXPECT_EQ(Sent([&] { frame->acMeEnableDevice->trigger(); }),
            QStringList{QStringLiteral("VideoEnableDevice(%1|1)").arg(id)});
}

TEST_F(ConfUserListFrameTest, ClicksOnDeviceLinesOpenAndCloseVideos) {
  TFadexVideoDevice* front = AddCamera(bob, QStringLiteral("Front"));
  TFadexVideoDevice* desk = AddCamera(bob, QStringLiteral("Desk"));
  List()->Rebuild(true);
  Press(bob, 1);
  EXPECT_EQ(opened, QStringList{desk->id});
  // An open video closes on the next click.
  QPointer<TConfVideoFrame> cell = OpenCell(*front, kBobId);
  Press(bob, 0);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Gone(cell));
  // Nothing under voice activation, the cursor says so.
  opened.clear();
  m_conf->VoiceActivation = true;
  Press(bob, 1);
  EXPECT_TRUE(opened.isEmpty());
  QTest::mouseMove(List()->viewport(), List()->GetLineRect(RowOf(bob), 1).center());
  EXPECT_EQ(List()->viewport()->cursor().shape(), Qt::ForbiddenCursor);
  // Nor for a synchronised member who does not chair, nor on a disabled device.
  m_conf->VoiceActivation = false;
  m_conf->ChairUserID = kCarolId;
  m_conf->SyncMode = smeManualSync;
  Press(bob, 1);
  m_conf->SyncMode = smeNone;
  desk->inuse = 0;
  Press(bob, 1);
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ConfUserListFrameTest, MembersComeAndGoAndTheTitleCountsPersons) {
  // Five persons listed, two entered, beside endpoints that do not count.
  ConfObject().EnteredMembers().Remove(carol);
  NewMember(9200, QStringLiteral("Dan"), 1, false);
  NewMember(9201, QStringLiteral("Eve"), 2, false);
  NewMember(9202, QStringLiteral("Desk phone"), 4);
  NewMember(9203, QStringLiteral("Room"), 5);
  NewMember(9204, QStringLiteral("Mobile"), 3);
  List()->Rebuild(true);
  frame->UpdateTitle();
  EXPECT_EQ(frame->lblTitle->text(), WideFormat(frame->ResConfUserCountFmt.Text(), 2, 5));
  // Carol enters.
  TConfMemberEnterMsg enter;
  enter.ConfID = kConfId;
  enter.UserID = kCarolId;
  enter.UserXml = QStringLiteral("<user id='%1' nickname='Carol' accounttype='1'/>").arg(kCarolId);
  m_app->Bus().Send(enter);
  EXPECT_TRUE(ConfObject().HasEntered(carol));
  EXPECT_EQ(frame->lblTitle->text(), WideFormat(frame->ResConfUserCountFmt.Text(), 3, 5));
  // A registered member who leaves stays, grey and last; a guest goes.
  TUser* guest = NewMember(9205, QStringLiteral("Ann"), 2);
  List()->Rebuild(true);
  for (int64_t id : {kBobId, int64_t{9205}}) {
    TConfMemberExitMsg exit;
    exit.ConfID = kConfId;
    exit.UserID = id;
    m_app->Bus().Send(exit);
  }
  EXPECT_GE(RowOf(bob), 0);
  EXPECT_FALSE(ConfObject().HasEntered(bob));
  EXPECT_EQ(List()->SortClass(*bob), TConfUserListBox::kAbsentRank);
  EXPECT_EQ(RowOf(guest), -1);
  // Another conference's exit changes nothing.
  TConfMemberExitMsg other;
  other.ConfID = kConfId + 1;
  other.UserID = kCarolId;
  m_app->Bus().Send(other);
  EXPECT_TRUE(ConfObject().HasEntered(carol));
  // The filter's title.
  frame->edtSearch->setText(QStringLiteral("o"));
  EXPECT_EQ(frame->lblTitle->text(), WideFormat(frame->ResSearchUsersFmt.Text(), List()->RowCount()));
}

TEST_F(ConfUserListFrameTest, MixedVideosFollowTheMixerEvents) {
  TFadexVideoDevice* cam = AddCamera(bob, QStringLiteral("Front"));
  // Made while the entry runs: listed, not opened.
  ConfObject().Entering = true;
  TMixerCreateResultMsg created;
  created.MixerDeviceID = QStringLiteral("mixer-a");
  created.MixerWidth = 2;
  created.MixerHeight = 2;
  m_app->Bus().Send(created);
  TUser* mixer = nullptr;
  TFadexVideoDevice* mixed = nullptr;
  ASSERT_TRUE(m_app->AllUsers().FindVideoDevice(QStringLiteral("mixer-a"), mixer, mixed));
  EXPECT_EQ(mixer->AccountType(), 6);
  EXPECT_GT(mixer->GetUserID(), int64_t{1} << 62);
  EXPECT_EQ(mixer->GetDisplayName(), WideFormat(frame->ResMixerUserNicknameFmt.Text(), 2, 2));
  EXPECT_EQ(mixed->videotype, 4);
  EXPECT_EQ(RowOf(mixer), 0);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(sysInfo, QStringList{WideFormat(frame->ResMixerVideoCreatedFmt.Text(), mixer->GetDisplayName())});
  // After the entry the chair's client opens a new one.
  ConfObject().Entering = false;
  created.MixerDeviceID = QStringLiteral("mixer-b");
  m_app->Bus().Send(created);
  EXPECT_EQ(opened, QStringList{QStringLiteral("mixer-b")});
  // Devices in and out of the mixed video; a known entry keeps its place.
  TMixerVideoDeviceAddResultMsg added;
  added.MixerDeviceID = QStringLiteral("mixer-a");
  added.DstUserID = kBobId;
  added.VideoDeviceID = cam->id;
  added.Position = 2;
  m_app->Bus().Send(added);
  added.Position = 3;
  m_app->Bus().Send(added);
  ASSERT_EQ(mixed->MixerDevices().GetCount(), 1);
  EXPECT_EQ(mixed->MixerDevices().GetItem(0)->Position, 2);
  TMixerVideoDeviceRemoveResultMsg removed;
  removed.MixerDeviceID = QStringLiteral("mixer-a");
  removed.VideoDeviceID = cam->id;
  m_app->Bus().Send(removed);
  EXPECT_EQ(mixed->MixerDevices().GetCount(), 0);
  // Destroyed: out of the list, still in the registry.
  TMixerDestroyResultMsg destroyed;
  destroyed.MixerDeviceID = QStringLiteral("mixer-a");
  m_app->Bus().Send(destroyed);
  EXPECT_EQ(RowOf(mixer), -1);
  EXPECT_EQ(ConfObject().Members().IndexOf(mixer), -1);
  EXPECT_EQ(m_app->AllUsers().FindUser(mixer->GetUserID()), mixer);
  EXPECT_EQ(sysInfo.last(), WideFormat(frame->ResMixerVIdeoDestroyedFmt.Text(), mixer->GetDisplayName()));
}

// A member who leaves, or whose device goes, leaves the mixed video's
// panels; the mixed video itself stays open.
TEST_F(ConfUserListFrameTest, LeavingMembersAndGoneDevicesEmptyTheMixedVideosPanels) {
  TFadexVideoDevice* cam = AddCamera(bob, QStringLiteral("Front"));
  TFadexVideoDevice* side = AddCamera(carol, QStringLiteral("Side"));
  ConfObject().Entering = true;
  TMixerCreateResultMsg created;
  created.MixerDeviceID = QStringLiteral("mixer-a");
  created.MixerLayout = 4;
  created.MixerWidth = 640;
  created.MixerHeight = 480;
  m_app->Bus().Send(created);
  ConfObject().Entering = false;
  TUser* mixer = nullptr;
  TFadexVideoDevice* mixed = nullptr;
  ASSERT_TRUE(m_app->AllUsers().FindVideoDevice(QStringLiteral("mixer-a"), mixer, mixed));
  QPointer<TConfVideoFrame> cell = CreateFrame<TConfVideoFrame>(nullptr, 4);
  cell->AssignDevice(*mixed, mixer->GetUserID());
  ASSERT_EQ(cell->MixerPanels().GetCount(), 4);
  int position = 1;
  for (auto [user, device] : {std::pair{bob, cam}, std::pair{carol, side}}) {
    TMixerVideoDeviceAddResultMsg added;
    added.MixerDeviceID = QStringLiteral("mixer-a");
    added.DstUserID = user->GetUserID();
    added.VideoDeviceID = device->id;
    added.Position = position++;
    m_app->Bus().Send(added);
  }
  ASSERT_TRUE(cell->MixerPanels().FindByPosition(2)->Visible());
  TConfMemberExitMsg exit;
  exit.ConfID = kConfId;
  exit.UserID = kBobId;
  m_app->Bus().Send(exit);
  EXPECT_FALSE(Gone(cell));
  EXPECT_FALSE(cell->MixerPanels().FindByPosition(1)->Visible());
  EXPECT_TRUE(cell->MixerPanels().FindByPosition(2)->Visible());
  // Carol's camera goes from her device list.
  carol->VideoDeviceIn().DeviceList().Delete(carol->VideoDeviceIn().DeviceList().IndexOf(side));
  frame->RefreshDevices();
  EXPECT_FALSE(Gone(cell));
  EXPECT_FALSE(cell->MixerPanels().FindByPosition(2)->Visible());
  delete cell.data();
}

TEST_F(ConfUserListFrameTest, LevelsAndPermissionEventsRedrawAndResort) {
  List()->Rebuild(true);
  EXPECT_EQ(RowOf(bob), 1);
  // Carol becomes the presenter: the module's report has set her state.
  carol->ConfUserInfo().ControlState = 3;
  TConfPermissionGrantedMsg granted;
  granted.UserID = kCarolId;
  m_app->Bus().Send(granted);
  EXPECT_EQ(RowOf(carol), 1);
  bob->ConfUserInfo().SpeakState = 3;
  TAudioSpkCurrentLevelReportMsg level;
  level.UserID = kBobId;
  level.Value = 70;
  m_app->Bus().Send(level);
  EXPECT_EQ(List()->SpeakIcon(*bob), TConfUserListBox::kIconSpeakHigh);
  TAudioMicCurrentLevelReportMsg mic;
  mic.Value = 40;
  m_app->Bus().Send(mic);
  EXPECT_EQ(Me()->ConfUserInfo().MicLevel, 40);
  // Annotating is withdrawn from everybody when the conference's right changes.
  carol->ConfUserInfo().OperateState = 3;
  TUIConfBaseInfoCanOperateReportMsg canOperate;
  canOperate.ConfID = kConfId;
  m_app->Bus().Send(canOperate);
  EXPECT_EQ(carol->ConfUserInfo().OperateState, 1);
}

TEST_F(ConfUserListFrameTest, TheChairWorksWithoutTheMouse) {
  AddCamera(bob, QStringLiteral("Front"));
  bob->ConfUserInfo().ControlState = 2;
  List()->Rebuild(true);
  frame->activateWindow();
  List()->setFocus();
  List()->SetItemIndex(0);
  // Down to Bob, then the menu key: the chair's menu for him.
  QTest::keyClick(List(), Qt::Key_Down);
  ASSERT_EQ(List()->UserAt(List()->ItemIndex()), bob);
  menus.clear();
  QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.back(), frame->ppChair);
  EXPECT_TRUE(frame->acChairGrantUserControl->isVisible());
  EXPECT_EQ(Sent([&] { frame->acChairGrantUserControl->trigger(); }),
            QStringList{QStringLiteral("ConfGrantPermission(%1|1|3)").arg(kBobId)});
  // Enter opens his camera.
  QTest::keyClick(List(), Qt::Key_Return);
  EXPECT_EQ(opened, QStringList{bob->VideoDeviceIn().DeviceList().GetItem(0)->id});
  // Tab reaches the search field, Esc clears it.
  frame->edtSearch->setFocus();
  QTest::keyClicks(frame->edtSearch, QStringLiteral("Bo"));
  EXPECT_EQ(List()->RowCount(), 1);
  QTest::keyClick(frame->edtSearch, Qt::Key_Escape);
  EXPECT_TRUE(frame->edtSearch->text().isEmpty());
  EXPECT_EQ(List()->RowCount(), 3);
}

TEST_F(ConfUserListFrameTest, TextsAndScreenshots) {
  EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
  delete frame.data();
  // A chair (me), a presenter, a speaker, a member with three cameras, a
  // mixed video holding one of them.
  bob->ConfUserInfo().ControlState = 3;
  carol->ConfUserInfo().SpeakState = 3;
  carol->ConfUserInfo().MicLevel = 50;
  TUser* dan = NewMember(9300, QStringLiteral("Dan"));
  TFadexVideoDevice* front = AddCamera(dan, QStringLiteral("Front camera"));
  AddCamera(dan, QStringLiteral("Desk camera"))->camtype = 1;
  AddCamera(dan, QStringLiteral("Room camera"));
  AddCamera(bob, QStringLiteral("Webcam"));
  NewMember(9301, QStringLiteral("Eve"), 1, false);
  TUser* mixer = NewMixer(9302, QStringLiteral("mixer-1"));
  AddMixerEntry(mixer->VideoDeviceIn().DeviceList().GetItem(0), front, 9300, 1);
  auto make = [this] {
    frame = CreateFrame<TConfUserListFrame>(nullptr);
    frame->resize(206, 383);
    frame->show();
    EndEntry();
    return frame.data();
  };
  SaveScreenshots(QStringLiteral("conf-members"), make, [](QWidget* window) { delete window; });
  // The chair's menu on Bob.
  SaveScreenshots(
      QStringLiteral("conf-members-chair-menu"),
      [&]() -> QWidget* {
        make();
        menus.clear();
        Press(bob, 0, Qt::RightButton);
        EXPECT_EQ(menus.size(), 1u);
        QMenu* menu = menus.empty() ? frame->ppChair : menus.back();
        menu->popup(frame->mapToGlobal(QPoint(40, 40)));
        return menu;
      },
      [this](QWidget* menu) {
        menu->hide();
        delete frame.data();
      });
  frame = make();
}

}  // namespace
}  // namespace quarv::conftest
