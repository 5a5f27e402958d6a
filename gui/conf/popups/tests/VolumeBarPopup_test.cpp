// The volume popup: the bar's geometry, the handle's drag, the audio
// module's reports, and that what it shows never sends a command.

#include <QMouseEvent>

#include "ConfTest.h"
#include "quarv/AudioMsgs.h"
#include "quarv/FadexDevice.h"
#include "quarv/VolumeBarPopupFrm.h"

namespace quarv::conftest {
namespace {

// Makes popups without an owner and keeps them in m_popups, so the pointers NewPopup returns are
// borrowed and die in TearDown. The tests drive them through their own methods, mouse and key
// events, or reports on the bus, and read the commands sent as the text list that Requests
// returns.
class VolumeBarPopupTest : public ConfTest {
 protected:
  TVolumeBarPopupForm* NewPopup(int kind) {
    auto* popup = CreateForm<TVolumeBarPopupForm>(nullptr, kind, kConfId);
    m_popups.emplace_back(popup);
    return popup;
  }
  // Me with a current input and output device.
  void GiveMeDevices() {
    for (TFadexAudioInOut* io : {&m_app->Me()->AudioDeviceIn(), &m_app->Me()->AudioDeviceOut()}) {
      auto device = std::make_unique<TFadexAudioDevice>();
      device->id = QStringLiteral("dev0");
      io->DeviceList().Add(std::move(device));
      // defaultid has to name the device just added, which makes it the current one.
      io->defaultid = QStringLiteral("dev0");
    }
  }
  void TearDown() override {
    // A popup's destructor takes its listeners off the bus, so it must run while the base
    // fixture's context still stands.
    m_popups.clear();
    ConfTest::TearDown();
  }
  std::vector<std::unique_ptr<TVolumeBarPopupForm>> m_popups;
};

// The bar: a click puts the handle's centre on the pointer, within the travel.
TEST_F(VolumeBarPopupTest, ABarClickSetsTheVolumeUnderThePointer) {
  TVolumeBarPopupForm* mic = NewPopup(TVolumeBarPopupForm::kMicrophone);
  TVolumeBarPopupForm* speaker = NewPopup(TVolumeBarPopupForm::kSpeaker);
  EXPECT_EQ(mic->pnlVolume->x(), 17);
  // The top is the click less 5, held between 0 and 100, and the volume is 100 less the top: 30
  // gives top 25, volume 75; 0 gives -5, held at 0, volume 100; 110 gives 105, held at 100, volume
  // 0.
  const std::pair<int, int> cases[] = {{55, 50}, {5, 100}, {0, 100}, {105, 0}, {110, 0}, {30, 75}};
  for (const auto& [clickY, clickVolume] : cases) {
    // Plain copies, because C++17 does not let a lambda capture a structured binding.
    const int y = clickY;
    const int volume = clickVolume;
    // The list is compared whole, so it also shows that an unticked mute box sends nothing along
    // and that a repeated 100 is sent again.
    EXPECT_EQ(Requests([&] { mic->pnlVolumeClick(y); }),
              QStringList{QStringLiteral("AudioSetMicMaxVolume(%1)").arg(volume)})
        << y;
    EXPECT_EQ(mic->MaxVolume(), volume);
    EXPECT_EQ(mic->btnMaxVolume->y(), 100 - volume);
    int changes = 0;
    QObject::connect(speaker, &TVolumeBarPopupForm::OnMaxVolumeChange, speaker, [&] { ++changes; });
    EXPECT_EQ(Requests([&] { speaker->pnlVolumeClick(y); }),
              QStringList{QStringLiteral("AudioSetSpeakerMaxVolume(%1|0|%2)").arg(kConfId).arg(volume)})
        << y;
    // The speaker tells at once; the microphone waits for the report.
    EXPECT_EQ(changes, 1);
    // The lambda refers to this pass's changes, whose life is about to end; left connected, the
    // next click would write through a dead reference.
    QObject::disconnect(speaker, &TVolumeBarPopupForm::OnMaxVolumeChange, speaker, nullptr);
  }
}

TEST_F(VolumeBarPopupTest, TheHandleIsDraggedWithinTheBar) {
  TVolumeBarPopupForm* mic = NewPopup(TVolumeBarPopupForm::kMicrophone);
  // The rows build on each other: the second leaves the handle at 100, so 30 pixels up from there
  // is top 70, volume 30.
  const std::pair<int, int> cases[] = {{-500, 100}, {500, 0}, {-30, 30}};
  for (const auto& [move, volume] : cases) {
    mic->btnMaxVolumeMouseDown(Qt::LeftButton, 5);
    mic->btnMaxVolumeMouseMove(5 + move);
    EXPECT_EQ(Requests([&] { mic->btnMaxVolumeMouseUp(); }),
              QStringList{QStringLiteral("AudioSetMicMaxVolume(%1)").arg(volume)})
        << move;
    EXPECT_EQ(mic->MaxVolume(), volume);
  }
  // Only the left button drags.
  mic->btnMaxVolumeMouseDown(Qt::RightButton, 5);
  EXPECT_FALSE(mic->Dragging());
  // Through the mouse itself: press, move, release on the handle.
  const int before = mic->MaxVolume();
  QWidget* handle = mic->btnMaxVolume;
  auto send = [&](QEvent::Type type, int y, Qt::MouseButton which, Qt::MouseButtons held) {
    // The position is in the handle's coordinates, as the popup's filter reads it, and sendEvent
    // delivers before it returns.
    QMouseEvent event(type, QPointF(5, y), QPointF(handle->mapToGlobal(QPoint(5, y))), which, held, {});
    QApplication::sendEvent(handle, &event);
  };
  send(QEvent::MouseButtonPress, 5, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, 15, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 15, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(mic->MaxVolume(), before - 10);
}

// A report during a drag updates the value but leaves the handle under the
// mouse; the release then writes the handle's place.
TEST_F(VolumeBarPopupTest, AReportDuringADragLeavesTheHandle) {
  TVolumeBarPopupForm* mic = NewPopup(TVolumeBarPopupForm::kMicrophone);
  // Open, because a closed popup would not redraw on a report and the check of the handle would
  // prove nothing.
  mic->Popup(10, 10, nullptr, nullptr);
  mic->btnMaxVolumeMouseDown(Qt::LeftButton, 5);
  // From top 100, gripped at 5, this gives -15 + 100 - 5 = 80; a redraw for the reported 40 would
  // move it to 60.
  mic->btnMaxVolumeMouseMove(-15);
  const int top = mic->btnMaxVolume->y();
  TAudioMicMaxVolumeReportMsg report;
  report.Volume = 40;
  m_app->Bus().Send(report);
  EXPECT_EQ(mic->MaxVolume(), 40);
  EXPECT_EQ(mic->btnMaxVolume->y(), top);
  mic->btnMaxVolumeMouseUp();
  EXPECT_EQ(mic->MaxVolume(), 100 - top);
  mic->ClosePopup();
}

// The reports: which apply, which fire events, the column's height.
TEST_F(VolumeBarPopupTest, TheReportsShowWhatTheModuleLastSaid) {
  TVolumeBarPopupForm* speaker = NewPopup(TVolumeBarPopupForm::kSpeaker);
  speaker->Popup(10, 10, nullptr, nullptr);
  int maxChanges = 0, muteChanges = 0, levelChanges = 0;
  QObject::connect(speaker, &TVolumeBarPopupForm::OnMaxVolumeChange, speaker, [&] { ++maxChanges; });
  QObject::connect(speaker, &TVolumeBarPopupForm::OnMuteChange, speaker, [&] { ++muteChanges; });
  QObject::connect(speaker, &TVolumeBarPopupForm::OnCurrVolumeChange, speaker, [&] { ++levelChanges; });
  auto level = [&](int64_t user, int value) {
    TAudioSpkCurrentLevelReportMsg msg;
    msg.UserID = user;
    msg.Value = value;
    m_app->Bus().Send(msg);
  };
  auto max = [&](int64_t group, int volume) {
    TAudioSpkMaxVolumeReportMsg msg;
    msg.GroupID = group;
    msg.Volume = volume;
    m_app->Bus().Send(msg);
  };
  auto mute = [&](int64_t group, bool muted) {
    TAudioSpkMuteChangedMsg msg;
    msg.GroupID = group;
    msg.Muted = muted;
    m_app->Bus().Send(msg);
  };
  // All of it runs inside Requests, reopening included, so a single command sent by showing a
  // report would fail the test.
  const QStringList sent = Requests([&] {
    level(0, 30);
    level(kBobId, 80);  // another user's level: nothing
    EXPECT_EQ(speaker->pnlCurrVolume->height(), 30);
    EXPECT_EQ(speaker->pnlCurrVolume->y(), 110 - 30 - 5);
    max(kConfId, 60);
    max(kConfId, 60);      // the same value: no event
    max(kConfId + 1, 20);  // another conference: nothing
    EXPECT_EQ(speaker->MaxVolume(), 60);
    EXPECT_EQ(speaker->btnMaxVolume->y(), 40);
    mute(kConfId, true);
    mute(kConfId, true);
    mute(kConfId + 1, false);
    EXPECT_TRUE(speaker->cbMuted->isChecked());
    EXPECT_EQ(speaker->pnlCurrVolume->height(), 0);
    mute(kConfId, false);
    // The height returns without a new level report, as the level was kept while muted.
    EXPECT_EQ(speaker->pnlCurrVolume->height(), 30);
    speaker->ClosePopup();
    speaker->Popup(10, 10, nullptr, nullptr);
  });
  // The counts leave out the other user's level, the repeated 60 and the repeated mute; on and off
  // make two.
  EXPECT_EQ(levelChanges, 1);
  EXPECT_EQ(maxChanges, 1);
  EXPECT_EQ(muteChanges, 2);
  // What the popup shows never goes back to the module.
  EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char(' ')).toStdString();
  speaker->ClosePopup();
}

// The mute box sends only with a device, and waits for the module's report.
TEST_F(VolumeBarPopupTest, TheMuteBoxSendsOnlyWithADevice) {
  TVolumeBarPopupForm* mic = NewPopup(TVolumeBarPopupForm::kMicrophone);
  TVolumeBarPopupForm* speaker = NewPopup(TVolumeBarPopupForm::kSpeaker);
  EXPECT_TRUE(Requests([&] { mic->cbMuted->click(); }).isEmpty());
  mic->RefreshBar();
  EXPECT_FALSE(mic->cbMuted->isChecked());
  GiveMeDevices();
  EXPECT_EQ(Requests([&] { mic->cbMuted->click(); }),
            QStringList{QStringLiteral("AudioMuteMic(%1|0|1)").arg(kConfId)});
  // Sent is not yet muted: the field waits for the report, which this test sends only further
  // down.
  EXPECT_FALSE(mic->Muted());
  EXPECT_EQ(Requests([&] { speaker->cbMuted->click(); }),
            QStringList{QStringLiteral("AudioMuteSpeaker(%1|0|1)").arg(kConfId)});
  // Pressing the handle of a muted popup unmutes it first.
  TAudioMicMuteChangedMsg muted;
  muted.GroupID = kConfId;
  muted.Muted = true;
  m_app->Bus().Send(muted);
  // The last 0 is the unmute: the report has the box ticked, so the press clears it and sends.
  EXPECT_EQ(Requests([&] { mic->btnMaxVolumeMouseDown(Qt::LeftButton, 5); }),
            QStringList{QStringLiteral("AudioMuteMic(%1|0|0)").arg(kConfId)});
  mic->btnMaxVolumeMouseUp();
}

// Keyboard while open: the arrows move the volume, M mutes.
TEST_F(VolumeBarPopupTest, TheKeyboardWorksTheOpenPopup) {
  // Without a device the M key would tick the box but send nothing.
  GiveMeDevices();
  TVolumeBarPopupForm* mic = NewPopup(TVolumeBarPopupForm::kMicrophone);
  mic->Popup(10, 10, nullptr, nullptr);
  QWidget elsewhere;
  elsewhere.show();
  const QStringList sent = Requests([&] {
    QTest::keyClick(&elsewhere, Qt::Key_PageUp);
    QTest::keyClick(&elsewhere, Qt::Key_Up);
    QTest::keyClick(&elsewhere, Qt::Key_Down);
    QTest::keyClick(&elsewhere, Qt::Key_M);
  });
  // From 0: up ten to 10, up one to 11, down one to 10; the order of the commands counts too.
  EXPECT_EQ(sent, (QStringList{QStringLiteral("AudioSetMicMaxVolume(10)"),
                               QStringLiteral("AudioSetMicMaxVolume(11)"),
                               QStringLiteral("AudioSetMicMaxVolume(10)"),
                               QStringLiteral("AudioMuteMic(%1|0|1)").arg(kConfId)}));
  QTest::keyClick(&elsewhere, Qt::Key_Escape);
  EXPECT_FALSE(mic->Shown());
}

TEST_F(VolumeBarPopupTest, TextsAndScreenshot) {
  TVolumeBarPopupForm* speaker = NewPopup(TVolumeBarPopupForm::kSpeaker);
  EXPECT_EQ(palvotest::MissingLanguageKeys(speaker), QStringList());
  // Set before the second popup is made, so that it is built with the English texts.
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  TVolumeBarPopupForm* mic = NewPopup(TVolumeBarPopupForm::kMicrophone);
  EXPECT_EQ(palvotest::HanTexts(mic), QStringList());
  TAudioMicMaxVolumeReportMsg max;
  max.Volume = 70;
  // This report and the level after it arrive while the popup is closed and are only stored; Popup
  // draws them, handle top 30 and column height 45.
  m_app->Bus().Send(max);
  TAudioMicCurrentLevelReportMsg level;
  level.Value = 45;
  m_app->Bus().Send(level);
  mic->Popup(10, 10, nullptr, nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(mic, QStringLiteral("volume-popup-Default-en_us")));
  mic->ClosePopup();
}

}  // namespace
}  // namespace quarv::conftest
