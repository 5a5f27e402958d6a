// The member-video picker and the strip's new-video cell: who is offered,
// the search, the button's state, the add-to-mixer mode, one open for two
// quick clicks, the keyboard, the language entries and the screenshots.

#include <QMouseEvent>
#include <QTest>

#include "MembersTest.h"
#include "quarv/ConfOpenNewVideoFram.h"
#include "quarv/ConfOpenNewVideoPopupFrm.h"
#include "quarv/ConfUserListBox.h"
#include "quarv/OpenNewVideoListBox.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoMsgs.h"

namespace quarv::conftest {
namespace {

class ConfOpenNewVideoTest : public MembersTest {
 protected:
  void SetUp() override {
    MembersTest::SetUp();
    bobCam = AddCamera(bob, QStringLiteral("Front"));
    carolCam = AddCamera(carol, QStringLiteral("Desk"));
    AddCamera(Me(), QStringLiteral("Webcam"));
    m_app->Bus().AddListener<TUIConfOpenUserVideoCmd>(&m_listener, [this](TUIConfOpenUserVideoCmd& cmd) {
      const auto* device = static_cast<const TFadexVideoDevice*>(cmd.VideoDevice);
      opened << device->id;
      if (onOpen) onOpen(*device, cmd.UserID);
    });
  }
  void TearDown() override {
    delete ConfOpenNewVideoPopup().window();
    MembersTest::TearDown();
  }

  TConfOpenNewVideoPopupForm& Picker() { return ConfOpenNewVideoPopup(); }
  TOpenNewVideoListBox* List() { return Picker().VideoList; }
  QStringList Names() {
    QStringList names;
    for (const TUser* user : List()->Users()) names << user->GetDisplayName();
    return names;
  }
  void Show(int mode, const QStringList& excluded) {
    Picker().ShowPopup(100, 100, mode, excluded, nullptr, nullptr);
  }
  void Click(const TUser* user, int line) {
    const QPoint pos = List()->GetLineRect(static_cast<int>(List()->Users().indexOf(user)), line).center();
    QWidget* viewport = List()->viewport();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, pos, viewport->mapToGlobal(pos), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &event);
    }
  }

  QObject m_listener;
  TFadexVideoDevice* bobCam = nullptr;
  TFadexVideoDevice* carolCam = nullptr;
  QStringList opened;
  std::function<void(const TFadexVideoDevice&, int64_t)> onOpen;
};

TEST_F(ConfOpenNewVideoTest, OnlyMembersWithACameraLeftToOpenAreOffered) {
  NewMember(9400, QStringLiteral("Dan"), 1, false);
  AddCamera(ConfObject().Members().FindByID(9400), QStringLiteral("Away"));
  TUser* eve = NewMember(9401, QStringLiteral("Eve"));
  AddCamera(eve, QStringLiteral("Off"))->inuse = 0;
  Show(TConfOpenNewVideoPopupForm::kModeOpen, {bobCam->id});
  // Bob's only camera is open; Dan has not entered; Eve's is off.
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Carol")}));
  // An open device is drawn as open.
  EXPECT_TRUE(List()->QueryVideoOpen(bobCam->id));
  // A device report recounts, the members stay until the next popup.
  AddCamera(bob, QStringLiteral("Second"));
  TVideoUserDevicesReportMsg report;
  m_app->Bus().Send(report);
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Carol")}));
  Picker().ClosePopup();
  Show(TConfOpenNewVideoPopupForm::kModeOpen, {bobCam->id});
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")}));
}

TEST_F(ConfOpenNewVideoTest, TheSearchIsCaseSensitive) {
  Show(TConfOpenNewVideoPopupForm::kModeOpen, {});
  QTest::keyClicks(Picker().edtSearch, QStringLiteral("ar"));
  EXPECT_EQ(Names(), QStringList{QStringLiteral("Carol")});
  Picker().edtSearch->setText(QStringLiteral("AR"));
  EXPECT_TRUE(Names().isEmpty());
  Picker().btnClear->click();
  EXPECT_EQ(Names().size(), 3);
}

TEST_F(ConfOpenNewVideoTest, ChoosingOpensOnceAndClosesThePicker) {
  Show(TConfOpenNewVideoPopupForm::kModeOpen, {});
  // The window places a cell for the open, and a second click comes while
  // it does so.
  onOpen = [this](const TFadexVideoDevice& device, int64_t userId) {
    OpenCell(device, userId);
    Picker().ListClick();
  };
  Click(carol, 0);
  EXPECT_EQ(opened, QStringList{carolCam->id});
  EXPECT_FALSE(Picker().Shown());
  // Once a cell shows it, the same choice opens nothing.
  onOpen = nullptr;
  Show(TConfOpenNewVideoPopupForm::kModeOpen, {});
  Picker().OpenVideo(carol, carolCam);
  EXPECT_EQ(opened.size(), 1);
  // A synchronised member who does not chair opens nothing.
  m_conf->ChairUserID = kBobId;
  m_conf->SyncMode = smeManualSync;
  Picker().OpenVideo(bob, bobCam);
  EXPECT_EQ(opened.size(), 1);
  EXPECT_TRUE(Picker().Shown());
}

TEST_F(ConfOpenNewVideoTest, AddingToAMixedVideoLeavesOutItsDevicesAndMixedVideos) {
  TUser* mixer = NewMixer(9410, QStringLiteral("mixer-1"));
  Picker().MixerDeviceID = QStringLiteral("mixer-1");
  Picker().MixerPosition = 2;
  // Bob's camera already fills a panel of the mixed video.
  Show(TConfOpenNewVideoPopupForm::kModeAddToMixer, {bobCam->id});
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alice"), QStringLiteral("Carol")}));
  EXPECT_FALSE(List()->Choosable(*mixer, mixer->VideoDeviceIn().DeviceList().GetItem(0)));
  EXPECT_FALSE(List()->Choosable(*bob, bobCam));
  EXPECT_EQ(
      Sent([&] { Click(carol, 0); }),
      QStringList{QStringLiteral("VideoMixerAddDevice(mixer-1|%1|%2|2)").arg(kCarolId).arg(carolCam->id)});
  EXPECT_FALSE(Picker().Shown());
  EXPECT_TRUE(opened.isEmpty());
  // In the open mode a mixed video is a video like another.
  Show(TConfOpenNewVideoPopupForm::kModeOpen, {});
  EXPECT_TRUE(Names().contains(mixer->GetDisplayName()));
}

TEST_F(ConfOpenNewVideoTest, TheNewVideoButtonFollowsTheRights) {
  TConfOpenNewVideoFrame* cell = CreateFrame<TConfOpenNewVideoFrame>(nullptr);
  cell->setGeometry(300, 400, 150, 113);
  cell->show();
  EXPECT_TRUE(cell->btnOpenOtherUserOpen->isEnabled());
  // Voice activation: off even for the chair.
  m_conf->VoiceActivation = true;
  TUIConfBaseInfoVoiceActivationReportMsg voice;
  voice.ConfID = kConfId;
  m_app->Bus().Send(voice);
  EXPECT_FALSE(cell->btnOpenOtherUserOpen->isEnabled());
  m_conf->VoiceActivation = false;
  m_conf->ChairUserID = kBobId;
  m_conf->SyncMode = smeManualSync;
  TUIConfBaseInfoSyncModeReportMsg sync;
  sync.ConfID = kConfId;
  m_app->Bus().Send(sync);
  EXPECT_FALSE(cell->btnOpenOtherUserOpen->isEnabled());
  m_conf->SyncMode = smeNone;
  m_app->Bus().Send(sync);
  ASSERT_TRUE(cell->btnOpenOtherUserOpen->isEnabled());
  // The click opens the picker above the button, after the click, without
  // the devices the cells show.
  OpenCell(*bobCam, kBobId);
  cell->btnOpenOtherUserOpen->click();
  EXPECT_FALSE(Picker().Shown());
  QCoreApplication::processEvents();
  ASSERT_TRUE(Picker().Shown());
  EXPECT_EQ(List()->Excluded, QStringList{bobCam->id});
  EXPECT_LT(Picker().geometry().bottom(), cell->btnOpenOtherUserOpen->mapToGlobal(QPoint(0, 0)).y());
  delete cell;
}

TEST_F(ConfOpenNewVideoTest, KeyboardTextsAndScreenshots) {
  Show(TConfOpenNewVideoPopupForm::kModeOpen, {});
  // Down from the search to the list, Down to Bob, Enter opens his camera.
  QTest::keyClick(Picker().edtSearch, Qt::Key_Down);
  ASSERT_EQ(List()->ItemIndex(), 0);
  QTest::keyClick(List(), Qt::Key_Down);
  QTest::keyClick(List(), Qt::Key_Return);
  EXPECT_EQ(opened, QStringList{bobCam->id});
  EXPECT_EQ(palvotest::MissingLanguageKeys(&Picker()), QStringList());
  TConfOpenNewVideoFrame* cell = CreateFrame<TConfOpenNewVideoFrame>(nullptr);
  EXPECT_EQ(palvotest::MissingLanguageKeys(cell), QStringList());
  delete cell;
  AddCamera(carol, QStringLiteral("Room"));
  SaveScreenshots(
      QStringLiteral("conf-members-picker"),
      [this]() -> QWidget* {
        delete ConfOpenNewVideoPopup().window();
        Show(TConfOpenNewVideoPopupForm::kModeOpen, {});
        return &Picker();
      },
      [](QWidget*) {});
}

}  // namespace
}  // namespace quarv::conftest
