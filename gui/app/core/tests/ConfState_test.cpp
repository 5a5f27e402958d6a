// The conference, sharing and drag state: notifications only on change,
// the nested video-frame lock, leaving a conference, the layout sent as
// presenter or syncing chair, the remote-control grant, and the drags
// through a recording runner.

#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "CoreTestApp.h"
#include "quarv/Conf.h"
#include "quarv/DragObject.h"
#include "quarv/FadexDevice.h"
#include "quarv/QuarvErrors.h"
#include "quarv/User.h"

namespace quarv::coretest {
namespace {

// Holds a conference with id 77 from the store and bob from the model, but does not make the
// conference current: a test that needs one calls SetConf itself. Bob is not entered either, which
// the drag tests rely on for their refusals.
class ConfStateTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    m_conf = Store().AllConfs().GetOrCreateFromXml(QStringLiteral("<conf id='77' subject='Weekly'/>"));
    ASSERT_NE(m_conf, nullptr);
    m_bob = Users().FindUser(kBobId);
  }
  TConfObject& Conf() { return m_app->Conf(); }
  // Counts the matching class names since the test last cleared sent. TTestApp notes the name in
  // SendMsg, before delivery, so a message counts even when nobody listens. Posted messages go to
  // another list and are not seen here.
  int Sent(const char* msgClass) const {
    return static_cast<int>(std::count(m_app->sent.begin(), m_app->sent.end(), QLatin1String(msgClass)));
  }

  TConf* m_conf = nullptr;
  TUser* m_bob = nullptr;
};

TEST_F(ConfStateTest, DataShareNotifiesOnlyOnChange) {
  // The count is cumulative since the last clear, so a step that changes nothing repeats the
  // number of the step before it.
  struct Step {
    int value;
    int notified;  // TUIConfDataShareChangedMsg sent so far
  };
  // Starting from 0, setting 0 is no change; 5 sends the first message, 5 again none, -1 the
  // second and 0 the third. A negative value is a change like the others.
  const Step steps[] = {{0, 0}, {5, 1}, {5, 1}, {-1, 2}, {0, 3}};
  // Member pointers let one table check both IDs. They share a message class, so the count has to
  // start again for the second setter.
  for (const auto& setter : {&TConfObject::SetDataShareID1, &TConfObject::SetDataShareID2}) {
    m_app->sent.clear();
    for (const Step& step : steps) {
      (Conf().*setter)(step.value);
      EXPECT_EQ(Sent("TUIConfDataShareChangedMsg"), step.notified) << step.value;
    }
  }
  m_app->sent.clear();
  // The app share object announces its sharing flag with the same message class. The flag goes
  // through the int field, hence the comparison with 0 below.
  for (const Step& step : {Step{false, 0}, Step{true, 1}, Step{true, 1}, Step{false, 2}}) {
    m_app->AppShare().SetSharing(step.value != 0);
    EXPECT_EQ(Sent("TUIConfDataShareChangedMsg"), step.notified) << step.value;
  }
}

TEST_F(ConfStateTest, VideoFrameListUnlockedOnceByTheLastUnlock) {
  // Two locks need two unlocks: the first brings the count from 2 to 1 and stays silent, the
  // second reaches 0 and sends the one message.
  Conf().LockVideoFrameList();
  Conf().LockVideoFrameList();
  Conf().UnlockVideoFrameList();
  EXPECT_TRUE(Conf().IsVideoFrameListLocked());
  EXPECT_EQ(Sent("TUIConfVideoFrameListUnlockedMsg"), 0);
  Conf().UnlockVideoFrameList();
  EXPECT_FALSE(Conf().IsVideoFrameListLocked());
  EXPECT_EQ(Sent("TUIConfVideoFrameListUnlockedMsg"), 1);
  // An unlock too many leaves the count at 0 instead of -1, so a later lock still takes effect,
  // and it does not announce the unlocking again.
  Conf().UnlockVideoFrameList();
  EXPECT_EQ(Conf().VideoFrameListLockCount(), 0);
  EXPECT_EQ(Sent("TUIConfVideoFrameListUnlockedMsg"), 1);
}

TEST_F(ConfStateTest, ClearLeavesNoTraceOfTheConference) {
  TUser* me = m_ctx->me;
  Conf().SetConf(m_conf);
  // Every value set here differs from the one expected after Clear, so a field that Clear skipped
  // would show. Both me and another member are covered, since both must be reset.
  for (TUser* member : {me, m_bob}) {
    Conf().Members().Add(member);
    member->ConfUserInfo().ControlState = 3;
    member->ConfUserInfo().SpeakState = 2;
    member->ConfUserInfo().OperateState = 3;
    member->ConfUserInfo().RemoteControlState = 2;
    member->ConfUserInfo().MicLevel = 60;
    // The device gets a mixer of its own because Clear treats the two differently: the device
    // stays in the user's list, only its mixers go.
    auto device = New<TFadexVideoDevice>();
    device->id = QStringLiteral("cam");
    device->MixerDevices().Add(New<TFadexMixerDevice>());
    member->VideoDeviceIn().DeviceList().Add(std::move(device));
  }
  Conf().EnteredMembers().Add(m_bob);
  Conf().SetDataShareID1(3);
  Conf().SetDataShareID2(4);
  Conf().LockVideoFrameList();
  Conf().Votes().Add(New<TVote>());
  Conf().FileList().Add(Conf().FileList().CreateItem(QString()));
  Conf().HostInfo().WBoardID = QStringLiteral("wb");
  Conf().UIProps().SetFollowHost(false);
  Conf().Closing = Conf().Entering = Conf().DeviceSwitching = Conf().PollingActive = true;
  Conf().VideoTileMode = 1;
  Conf().UnreadViews = {crvtPublic};
  Conf().EnterTime = 1800000000;
  Conf().PrintingWBoardID = QStringLiteral("wb");
  Conf().WBoardCount = Conf().DocShareCount = 2;
  QWidget panel;
  Conf().VideoPanels.append(&panel);
  Conf().FullScreenControls.append(&panel);
  Conf().FloatButtonPos = QPoint(5, 6);
  Conf().FloatButtonPosStored = true;
  // The setup above sent messages itself, for instance when the share IDs went from 0 to 3 and 4.
  // They are dropped here so that the last check sees only what Clear sends.
  m_app->sent.clear();

  Conf().Clear();
  EXPECT_EQ(Conf().CurrentConf(), nullptr);
  // The users belong to the model and outlive their membership, so they can still be examined
  // although Members() is empty by now.
  for (TUser* member : {me, m_bob}) {
    const TConfUserInfo& info = member->ConfUserInfo();
    EXPECT_EQ(std::vector<int>({info.ControlState, info.SpeakState, info.OperateState,
                                info.RemoteControlState, info.MicLevel}),
              std::vector<int>({1, 1, 1, 1, 0}));
    EXPECT_EQ(member->VideoDeviceIn().DeviceList().GetItem(0)->MixerDevices().GetCount(), 0);
  }
  // Counts are not negative, so a sum of 0 means that all four lists are empty.
  EXPECT_EQ(Conf().Members().GetCount() + Conf().EnteredMembers().GetCount() + Conf().Votes().GetCount() +
                Conf().FileList().GetCount(),
            0);
  // The lock held before Clear is gone without an unlock, and the final check on sent shows that
  // this drop is not announced.
  EXPECT_EQ(Conf().DataShareID1() + Conf().DataShareID2() + Conf().VideoFrameListLockCount(), 0);
  EXPECT_TRUE(Conf().HostInfo().WBoardID.isEmpty());
  EXPECT_TRUE(Conf().UIProps().GetFollowHost());
  EXPECT_FALSE(Conf().Closing || Conf().Entering || Conf().DeviceSwitching || Conf().PollingActive ||
               Conf().FloatButtonPosStored);
  EXPECT_EQ(Conf().VideoTileMode + Conf().WBoardCount + Conf().DocShareCount, 0);
  EXPECT_TRUE(Conf().UnreadViews.IsEmpty());
  EXPECT_EQ(Conf().EnterTime, 0);
  EXPECT_TRUE(Conf().PrintingWBoardID.isEmpty());
  EXPECT_TRUE(Conf().VideoPanels.isEmpty() && Conf().FullScreenControls.isEmpty());
  EXPECT_EQ(Conf().FloatButtonPos, QPoint());
  // Leaving tells nobody: the conference window is gone by then.
  EXPECT_TRUE(m_app->sent.empty());
}

TEST_F(ConfStateTest, OnlyOneConferenceObject) {
  // TTestApp already holds a TConfObject, so constructing a second one must fail. This is also why
  // an application has to be destroyed before the next test builds its own.
  EXPECT_THROW(TConfObject second(*m_app), EAssertionFailed);
  // The first one still works.
  Conf().SetDataShareID1(1);
  EXPECT_EQ(Conf().DataShareID1(), 1);
}

// The layout goes to the server with notify, as presenter or as the chair
// of a manually synchronised conference; the presenter's layout is the host's.
TEST_F(ConfStateTest, LayoutSentAsPresenterOrSyncingChair) {
  struct Case {
    bool presenter;
    bool chair;
    TSyncModeEnum sync;
    bool notify;
    bool sent;
  };
  // A presenter sends on notify whatever the sync mode. The chair also needs smeManualSync, and
  // manual sync without either role sends nothing.
  const Case cases[] = {
      {true, false, smeNone, true, true},         {true, false, smeNone, false, false},
      {false, true, smeManualSync, true, true},   {false, true, smeNone, true, false},
      {false, false, smeManualSync, true, false},
  };
  Conf().SetConf(m_conf);
  m_ctx->currentConf = m_conf;
  m_conf->Layout().MainLayout = cmleVideoTile;
  m_conf->Layout().ShowChat = false;
  const int32_t value = m_conf->Layout().GetLayoutValue();
  for (const Case& c : cases) {
    // ControlState 3 makes me the presenter in this test; with 1 only the chair's rule can apply.
    m_ctx->me->ConfUserInfo().ControlState = c.presenter ? 3 : 1;
    m_conf->ChairUserID = c.chair ? kMeId : kBobId;
    m_conf->SyncMode = c.sync;
    // Without the reset the layout stored by an earlier presenter case would still be there, and
    // the comparison with the host's layout below would be wrong for the others.
    Conf().HostInfo().Reset();
    m_app->sent.clear();
    const auto made = Requests([&] { Conf().LayoutChanged(c.notify); });
    // The local message goes out in all the cases; notify decides only about the request to the
    // server.
    EXPECT_EQ(Sent("TUIConfLayoutChangedMsg"), 1);
    // Fatal on a mismatch, because made[0] is read next and does not exist when nothing was sent.
    ASSERT_EQ(made.size(), c.sent ? 1u : 0u) << c.presenter << c.chair << c.notify;
    if (c.sent) {
      EXPECT_EQ(made[0].id, Id("GroupModify"));
      EXPECT_EQ(XmlShape(QString::fromStdString(made[0].Str(2))),
                QStringLiteral("conf id=77 layout=%1").arg(value));
    }
    EXPECT_EQ(Conf().HostInfo().Layout().GetLayoutValue() == value, c.presenter);
    // A presenter follows himself; others stop following a host whose
    // main layout differs.
    EXPECT_EQ(Conf().UIProps().GetFollowHost(), c.presenter);
    // The cases without a presenter switched following off; the next case has to begin with it on.
    Conf().UIProps().SetFollowHost(true);
  }
}

// Remote input is replayed only for the device shared now, while control
// is granted.
TEST_F(ConfStateTest, RemoteControlOnlyForTheSharedDeviceWhileGranted) {
  TAppShareObject& share = m_app->AppShare();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool forShared;  // input for the shared device is accepted
  };
  // The steps build on each other and their order matters. A grant belongs to the device shared at
  // the time: changing from desk-1 to desk-2 drops it, so desk-2 is refused until control is
  // granted again.
  const Step steps[] = {
      {"nothing shared", [] {}, false},
      {"sharing, no grant",
       [&] {
         share.SetSharing(true);
         share.SetDeviceID(QStringLiteral("desk-1"));
       },
       false},
      {"granted", [&] { share.SetControlGranted(true); }, true},
      {"released", [&] { share.SetControlGranted(false); }, false},
      {"granted again", [&] { share.SetControlGranted(true); }, true},
      {"another device", [&] { share.SetDeviceID(QStringLiteral("desk-2")); }, false},
      {"granted for it", [&] { share.SetControlGranted(true); }, true},
      {"share ended", [&] { share.SetSharing(false); }, false},
  };
  for (const Step& step : steps) {
    step.change();
    // Asks for whatever device is current after the step, so the refusal after the change to
    // desk-2 comes from the lost grant and not from a stale ID.
    EXPECT_EQ(share.AcceptsControlData(share.DeviceID()), step.forShared) << step.what;
    EXPECT_FALSE(share.AcceptsControlData(QStringLiteral("someone-else"))) << step.what;
    // An empty ID is refused in every state, including the first step, where nothing is shared
    // yet.
    EXPECT_FALSE(share.AcceptsControlData(QString())) << step.what;
  }
}

// Records what a drag would show and carry; the pointer leaves the drag
// distance or not, as the test says.
class TRecordingDragRunner : public TDragRunner {
 public:
  // Takes a reference to the pointer, since the runner must exist before the drag object that will
  // own it. The pointer is filled in afterwards and is followed only in Run.
  explicit TRecordingDragRunner(TDragObject*& owner) : m_owner(owner) {}
  bool WaitForDragStart(QWidget*, const QPoint& pressPos) override {
    waits.push_back(pressPos);
    return leaves;
  }
  // The drag object's state has to be copied here, while the drag runs, because it is emptied once
  // the drag is over. The mime data is owned by this call and goes with it.
  Qt::DropAction Run(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& image) override {
    ++runs;
    imageSize = image.size();
    formats = data->formats();
    // With no formats value(0) yields an empty name rather than reading past the list, and the
    // payload stays empty.
    payload = data->data(formats.value(0));
    duringSource = m_owner->SourceControl == source;
    duringUser = m_owner->UserID;
    duringDevice = m_owner->DeviceID;
    duringUsers = m_owner->Users().GetCount();
    duringData = m_owner->DragData;
    return Qt::CopyAction;
  }

  bool leaves = true;
  std::vector<QPoint> waits;
  int runs = 0;
  QSize imageSize;
  QStringList formats;
  QByteArray payload;
  bool duringSource = false;
  int64_t duringUser = 0;
  QString duringDevice;
  int duringUsers = 0;
  QObject* duringData = nullptr;

 private:
  TDragObject*& m_owner;
};

class DragTest : public ConfStateTest {
 protected:
  void SetUp() override {
    ConfStateTest::SetUp();
    // m_dragPtr is still null at this point; the runner keeps a reference to the member and sees
    // the value assigned below.
    auto runner = std::make_unique<TRecordingDragRunner>(m_dragPtr);
    // Ownership moves to the drag object on the next line, so this plain pointer is valid only as
    // long as m_drag lives.
    m_runner = runner.get();
    m_drag = std::make_unique<TDragObject>(*m_app, std::move(runner));
    m_dragPtr = m_drag.get();
    m_device.id = QStringLiteral("cam-1");
    // Only the part before the underscores is meant for display: the width expected of the drag
    // image counts "Front camera" alone.
    m_device.desc = QStringLiteral("Front camera____usb#1");
  }
  // Holds after a refused drag as well as after a finished one: the source, user, device, data and
  // user list are filled only for the duration of a drag.
  void ExpectEmpty() {
    EXPECT_TRUE(m_drag->SourceControl.isNull());
    EXPECT_EQ(m_drag->UserID, 0);
    EXPECT_TRUE(m_drag->DeviceID.isEmpty());
    EXPECT_TRUE(m_drag->DragData.isNull());
    EXPECT_EQ(m_drag->Users().GetCount(), 0);
  }

  QWidget m_source;
  TFadexVideoDevice m_device;
  TDragObject* m_dragPtr = nullptr;
  TRecordingDragRunner* m_runner = nullptr;
  std::unique_ptr<TDragObject> m_drag;
};

TEST_F(DragTest, UserVideoOnlyOfAnEnteredMemberPastTheDragDistance) {
  // Not entered: no drag, not even a wait.
  EXPECT_FALSE(m_drag->DragUserVideo(&m_source, QPoint(3, 4), &m_device, m_bob));
  EXPECT_FALSE(m_drag->DragUserVideo(&m_source, QPoint(3, 4), nullptr, m_bob));
  EXPECT_TRUE(m_runner->waits.empty());

  Conf().EnteredMembers().Add(m_bob);
  EXPECT_FALSE(m_drag->DragUserVideo(&m_source, QPoint(3, 4), nullptr, m_bob));
  m_runner->leaves = false;
  EXPECT_FALSE(m_drag->DragUserVideo(&m_source, QPoint(3, 4), &m_device, m_bob));
  // One wait in all: the call without a device ended before waiting even though bob had entered by
  // then.
  EXPECT_EQ(m_runner->waits, std::vector<QPoint>{QPoint(3, 4)});
  EXPECT_EQ(m_runner->runs, 0);
  ExpectEmpty();

  m_runner->leaves = true;
  EXPECT_TRUE(m_drag->DragUserVideo(&m_source, QPoint(3, 4), &m_device, m_bob));
  EXPECT_EQ(m_runner->runs, 1);
  EXPECT_TRUE(m_runner->duringSource);
  EXPECT_EQ(m_runner->duringUser, kBobId);
  EXPECT_EQ(m_runner->duringDevice, QStringLiteral("cam-1"));
  EXPECT_EQ(m_runner->formats, QStringList{TDragObject::kUserVideoMimeType});
  // The user's ID, a newline and the device ID, here 42 and cam-1, without a newline at the end.
  EXPECT_EQ(m_runner->payload, QByteArray("42\ncam-1"));
  // "bob - Front camera" with 8 pixels of white around it.
  const QFontMetrics metrics(m_source.font());
  EXPECT_EQ(m_runner->imageSize, QSize(metrics.horizontalAdvance(QStringLiteral("bob - Front camera")) + 16,
                                       metrics.height() + 16));
  ExpectEmpty();
}

TEST_F(DragTest, UsersPastTheDragDistanceOnly) {
  // An empty list is refused before the wait, so no press position is recorded.
  EXPECT_FALSE(m_drag->DragUsers(&m_source, QPoint(1, 2), QList<TUser*>{}));
  EXPECT_TRUE(m_runner->waits.empty());

  m_runner->leaves = false;
  EXPECT_FALSE(m_drag->DragUsers(&m_source, QPoint(1, 2), {m_bob, m_ctx->me}));
  EXPECT_EQ(m_runner->runs, 0);
  ExpectEmpty();

  m_runner->leaves = true;
  // The list boxes' form: entries that are no model users stay out.
  EXPECT_TRUE(m_drag->DragUsers(&m_source, 1, 2, QList<TListUser*>{m_bob, m_ctx->me}));
  EXPECT_EQ(m_runner->runs, 1);
  EXPECT_EQ(m_runner->duringUsers, 2);
  // One ID per line in the order given, each line ended by a newline, the last one too.
  EXPECT_EQ(m_runner->payload, QByteArray("42\n1000\n"));
  // The image is the avatar of the first user in the list, whatever the number of users dragged.
  EXPECT_EQ(m_runner->imageSize,
            QSize(m_bob->GetAvatarBitmap(true).GetWidth(), m_bob->GetAvatarBitmap(true).GetHeight()));
  ExpectEmpty();
}

TEST_F(DragTest, VideoPictureCarriesItsSourceCell) {
  QObject cell;
  // A null picture gives nothing to drag and is refused.
  EXPECT_FALSE(m_drag->DragVideoPicture(&m_source, &cell, QPixmap()));
  QPixmap picture(32, 24);
  picture.fill(Qt::blue);
  EXPECT_TRUE(m_drag->DragVideoPicture(&m_source, &cell, picture));
  // A picture drag starts at once, without waiting for the pointer to leave the drag distance.
  EXPECT_TRUE(m_runner->waits.empty());
  EXPECT_EQ(m_runner->duringData, &cell);
  EXPECT_EQ(m_runner->imageSize, QSize(32, 24));
  ExpectEmpty();
}

// The program's runner on the offscreen platform: a press and its release,
// sent one after the other as tests send them, make no drag and do not wait.
TEST_F(ConfStateTest, NoDragWithoutAWindowSystem) {
  TDragObject drag(*m_app);
  class TPressSource : public QWidget {
   public:
    TPressSource(TDragObject& d, TUser* u) : m_drag(d), m_user(u) {}
    int presses = 0;
    // Starts as true, so the final check passes only if the press handler ran and DragUsers
    // returned false.
    bool dragged = true;

   protected:
    void mousePressEvent(QMouseEvent* event) override {
      ++presses;
      dragged = m_drag.DragUsers(this, event->position().toPoint(), {m_user});
    }

   private:
    TDragObject& m_drag;
    TUser* m_user;
  } source(drag, m_bob);
  source.resize(100, 100);
  source.show();
  QTest::mouseClick(&source, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(source.presses, 1);
  EXPECT_FALSE(source.dragged);
}

}  // namespace
}  // namespace quarv::coretest
