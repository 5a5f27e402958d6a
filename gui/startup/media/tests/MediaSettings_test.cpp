// The media settings dialog offscreen: the audio page's live requests, its
// OK and its revert, the video page's preview and buttons, the camera
// control type dialog, and translation, keyboard and screenshots.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "GuiWindowCheck.h"
#include "MediaSettingsTest.h"
#include "quarv/AudioSettingsFram.h"
#include "quarv/CamCtrlSetTypeFrm.h"
#include "quarv/CamCtrlStripIntf.h"
#include "quarv/FormOpeners.h"
#include "quarv/IconButton.h"
#include "quarv/MediaSettingsFrm.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/MediaWindows.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SkinObject.h"
#include "quarv/TestPatternView.h"
#include "quarv/VideoBannerParamFrm.h"
#include "quarv/VideoCapParamFrm.h"
#include "quarv/VideoSettingsFram.h"
#include "quarv/VideoViewIntf.h"
#include "quarv/VolumeTrackBar.h"

namespace quarv::mediatest {
namespace {

using Requests = std::vector<std::string>;

// The default microphone is the second entry on purpose of the checks: a page that simply took the
// first item would show "Mic one" and not "Mic two". In the input list the indexes are 0 for m1, 1
// for m2 and 2 for the "disabled" item.
const char kTwoMics[] =
    "<xml><audioin defaultid='m2'><devicelist><device id='m1' desc='Mic one'/><device id='m2' desc='Mic "
    "two'/>"
    "</devicelist></audioin><audioout defaultid='s1'><devicelist><device id='s1' "
    "desc='Speakers'/></devicelist>"
    "</audioout></xml>";
// The default camera is again the second one. It starts with camtype 0 and comm 0, so a test can
// see a change to other values, while cam1 has both set.
const char kTwoCameras[] =
    "<videolist defaultid='cam2'><video id='cam1' desc='Camera one' videotype='1' camtype='1' comm='2'/>"
    "<video id='cam2' desc='Camera two' videotype='1' camtype='0' comm='0'/></videolist>";

// A camera strip that writes down what it is told.
class TRecordingStrip : public TCamCtrlStripIntf {
 public:
  using TCamCtrlStripIntf::TCamCtrlStripIntf;
  void SetDeviceID(const QString& deviceId) override { calls << QStringLiteral("device ") + deviceId; }
  void SetCamType(int camType) override { calls << QStringLiteral("type %1").arg(camType); }
  void SetRemotePtz(bool remote) override { calls << QStringLiteral("remote %1").arg(remote); }
  void SetUserID(int64_t userId) override { calls << QStringLiteral("user %1").arg(userId); }
  // The calls in the order they came, so a test can compare the whole opening sequence or just the
  // last call.
  QStringList calls;
};

class MediaSettingsTest : public MediaTest {
 protected:
  // A test may end with the dialog still open or already freed; the QPointer tells which. Signals
  // are blocked first so that the form's own signals reach no one while it is deleted. Deferred
  // deletions are then carried out before the base class takes down the application objects the
  // widgets may still use.
  void TearDown() override {
    if (m_form != nullptr) {
      m_form->blockSignals(true);
      delete m_form.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MediaTest::TearDown();
  }

  // The dialog at a page, its pages made (after it showed).
  TMediaSettingsForm* Open(bool videoPage) {
    m_form = TMediaSettingsForm::ShowSettings(videoPage);
    // The pages are made only once the event loop runs, so the wait is needed before a test
    // touches Audio() or Video(). It ends as soon as one of the two pages exists.
    EXPECT_TRUE(
        ProcessUntil([this] { return m_form->AudioPage() != nullptr || m_form->VideoPage() != nullptr; }));
    return m_form;
  }
  // The requests of the audio module while the dialog opens.
  Requests OpenAudio() {
    // The wait inside Open is part of the measured action, so requests sent while the pages are
    // being made are in the list.
    return AudioDuring([this] { Open(false); });
  }
  // Both accessors go through m_form, so they must not be called after the dialog was freed, and
  // they give null as long as the page is not made.
  TAudioSettingsFrame* Audio() { return m_form->AudioPage(); }
  TVideoSettingsFrame* Video() { return m_form->VideoPage(); }

  // A released slider: the left button (mouse) or an arrow key (keyboard).
  static void ReleaseMouse(TVolumeTrackBar* slider, int value) {
    // The value is set by the program and only the release is simulated, at the centre and without
    // a press. The caller expects the value set here to be sent, not one taken from the pointer's
    // place.
    slider->setValue(value);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, slider->rect().center());
  }
  static void PressArrow(TVolumeTrackBar* slider, Qt::Key key) {
    QTest::keyPress(slider, key);
    QTest::keyRelease(slider, key);
  }

  void WaitPreviewShows() {
    // repaint() paints at once, so the view gets painted in each round without waiting for a paint
    // event. The enabled button is the sign that the preview shows. A failed ASSERT leaves just
    // this helper, and the calling test goes on.
    ASSERT_TRUE(ProcessUntil([this] {
      Video()->VideoView()->repaint();
      return Video()->btnCapParam->isEnabled();
    }));
  }

  // Becomes null when the form is freed, which is how the tests see that a closed dialog has
  // deleted itself.
  QPointer<TMediaSettingsForm> m_form;
};

// ---- the audio page ----

TEST_F(MediaSettingsTest, OpeningTestsTheDefaultDevicesAndAsksForTheSwitches) {
  // The list has to be there before the dialog opens, since the expected test request names the
  // defaults m2 and s1 from it.
  InjectAudioDevices(kTwoMics);
  const Requests made = OpenAudio();
  EXPECT_EQ(made, (Requests{"AudioGetProperties", "AudioTestDevice m2,s1"}));
  ASSERT_NE(Audio(), nullptr);
  EXPECT_TRUE(Audio()->isVisible());
  // Two microphones and the "disabled" item, which comes last.
  EXPECT_EQ(Audio()->cbxAudioIn->count(), 3);
  EXPECT_EQ(Audio()->cbxAudioIn->itemText(0), QStringLiteral("Mic one"));
  EXPECT_EQ(Audio()->cbxAudioIn->itemText(2), AppStr().Disable);
  EXPECT_EQ(Audio()->cbxAudioIn->currentText(), QStringLiteral("Mic two"));
  // Both sliders wait for the module's volumes.
  EXPECT_FALSE(Audio()->trbMicMaxVolume->isVisible());
  // -1 stands for "no volume reported yet"; the revert tests rely on such a value not being sent.
  EXPECT_EQ(Audio()->OrigMicVolume(), -1);
}

TEST_F(MediaSettingsTest, LiveChangesGoOutAtOnceAndOkMakesThemTheDefault) {
  InjectAudioDevices(kTwoMics);
  OpenAudio();
  InjectMicVolume(30);
  InjectSpkVolume(60);
  // AGC on, AEC off, NS on: the starting point for the switch request "1,1,1" further down.
  InjectProperties(true, false, true);
  InjectMicLevel(80);
  TAudioSettingsFrame* page = Audio();
  EXPECT_TRUE(page->trbMicMaxVolume->isVisible());
  EXPECT_TRUE(page->trbMicMaxVolume->isEnabled());
  EXPECT_EQ(page->trbMicMaxVolume->value(), 30);
  // The level bar never passes the slider.
  EXPECT_LE(page->trbMicMaxVolume->Level(), 30);
  EXPECT_TRUE(page->cbAGC->isChecked());
  EXPECT_FALSE(page->cbAEC->isChecked());

  EXPECT_EQ(AudioDuring([&] { ReleaseMouse(page->trbMicMaxVolume, 44); }),
            (Requests{"AudioSetMicMaxVolume 44"}));
  // Another button sends nothing; a moving key sends on release.
  EXPECT_EQ(AudioDuring([&] {
              QTest::mouseRelease(page->trbSpkMaxVolume, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
            }),
            Requests{});
  // Read from the slider because the arrow key is expected to move it by exactly one step from
  // where it stands.
  const int before = page->trbSpkMaxVolume->value();
  EXPECT_EQ(AudioDuring([&] { PressArrow(page->trbSpkMaxVolume, Qt::Key_Right); }),
            (Requests{"AudioSetSpeakerMaxVolume 0,0," + std::to_string(before + 1)}));
  // One switch changes but the request carries all three, in the order AGC, AEC, NS: 1,0,1 becomes
  // 1,1,1.
  EXPECT_EQ(AudioDuring([&] { page->cbAEC->click(); }), (Requests{"AudioSetProperties 1,1,1"}));

  // "Disabled" input: the test runs without it and its slider stays off.
  EXPECT_EQ(AudioDuring([&] { page->cbxAudioIn->setCurrentIndex(2); }), (Requests{"AudioTestDevice ,s1"}));
  // Reports keep coming for the disabled input and must not switch its slider on again. The report
  // still counts as a value: it replaces the 44 set with the mouse, and this is why OK below sends
  // 30.
  InjectMicVolume(30);
  InjectMicLevel(10);
  EXPECT_FALSE(page->trbMicMaxVolume->isEnabled());

  const int spk = page->trbSpkMaxVolume->value();
  // OK sends the devices first, then the switches, then both volumes. The input id is empty
  // because the "disabled" item is chosen, and that empty id becomes the stored default.
  EXPECT_EQ(AudioDuring([&] { m_form->btnOk->click(); }),
            (Requests{"AudioSetDefaultDevice ,s1", "AudioSetProperties 1,1,1", "AudioSetMicMaxVolume 30",
                      "AudioSetSpeakerMaxVolume 0,0," + std::to_string(spk)}));
  EXPECT_EQ(Me()->AudioDeviceIn().defaultid, QString());
  EXPECT_EQ(Me()->AudioDeviceOut().defaultid, QStringLiteral("s1"));
  // The dialog is freed by the event loop some time after the click, so the test has to wait for
  // it.
  EXPECT_TRUE(ProcessUntil([this] { return m_form.isNull(); }));
}

// Cancel, Escape and the close box give back what was in force at opening;
// what the module never reported is not sent.
TEST_F(MediaSettingsTest, EveryOtherCloseRevertsOnlyWhatWasReported) {
  enum Close { kCancel, kEscape, kCloseBox };
  struct Case {
    Close close;
    bool reported;
    Requests expected;
  };
  // The reverted numbers are the first reports made below: volumes 20 and 70, and switches off,
  // on, off as "0,1,0". Without any report only the device request remains.
  const std::vector<Case> cases = {
      {kCancel,
       true,
       {"AudioSetDefaultDevice m2,s1", "AudioSetProperties 0,1,0", "AudioSetMicMaxVolume 20",
        "AudioSetSpeakerMaxVolume 0,0,70"}},
      {kEscape,
       true,
       {"AudioSetDefaultDevice m2,s1", "AudioSetProperties 0,1,0", "AudioSetMicMaxVolume 20",
        "AudioSetSpeakerMaxVolume 0,0,70"}},
      {kCloseBox, false, {"AudioSetDefaultDevice m2,s1"}},
      {kCancel, false, {"AudioSetDefaultDevice m2,s1"}},
  };
  InjectAudioDevices(kTwoMics);
  // The cases share one test and one user. Each dialog has to be gone and the stored default still
  // m2 before the next one opens, as each case expects m2 again.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "close " << c.close << " reported " << c.reported);
    OpenAudio();
    if (c.reported) {
      InjectMicVolume(20);
      InjectSpkVolume(70);
      InjectProperties(false, true, false);
    }
    // Later reports and live changes do not move the values kept from opening.
    AudioDuring([&] {
      // Both steps move the live state away from the opening values: the volume goes from 20 to 90
      // and AGC is turned on. A revert to the latest state would send 90 and "1,1,0" where 20 and
      // "0,1,0" are expected.
      if (c.reported) {
        InjectMicVolume(90);
        Audio()->cbAGC->click();
      }
      // Index 0 is m1, so the device under test differs from the default m2 the revert has to
      // send. This runs in unreported cases too.
      Audio()->cbxAudioIn->setCurrentIndex(0);
    });
    const Requests made = AudioDuring([&] {
      switch (c.close) {
        case kCancel:
          m_form->btnCancel->click();
          break;
        case kEscape:
          QTest::keyClick(m_form, Qt::Key_Escape);
          break;
        case kCloseBox:
          m_form->close();
          break;
      }
    });
    EXPECT_EQ(made, c.expected);
    EXPECT_TRUE(ProcessUntil([this] { return m_form.isNull(); }));
    // The revert goes to the module only; the stored default was not changed by trying another
    // device.
    EXPECT_EQ(Me()->AudioDeviceIn().defaultid, QStringLiteral("m2"));
  }
}

TEST_F(MediaSettingsTest, AnEnumerationKeepsTheChosenDeviceWhileItExists) {
  InjectAudioDevices(kTwoMics);
  OpenAudio();
  AudioDuring([this] { Audio()->cbxAudioIn->setCurrentIndex(0); });
  // The new list puts a headset in front, which moves m1 from index 0 to index 1. A page that kept
  // the index would now test m0; the expected request shows that the selection follows the id.
  const Requests made = AudioDuring([&] {
    InjectAudioDevices(
        "<xml><audioin defaultid='m2'><devicelist><device id='m0' desc='Headset'/><device id='m1' desc='Mic "
        "one'/>"
        "<device id='m2' desc='Mic two'/></devicelist></audioin><audioout defaultid='s1'><devicelist>"
        "<device id='s1' desc='Speakers'/></devicelist></audioout></xml>");
  });
  EXPECT_EQ(made, (Requests{"AudioTestDevice m1,s1"}));
  EXPECT_EQ(Audio()->cbxAudioIn->count(), 4);
  EXPECT_EQ(Audio()->cbxAudioIn->currentText(), QStringLiteral("Mic one"));
  // The chosen device went away: the default takes its place.
  InjectAudioDevices(kTwoMics);
  // m1 is missing here while the default m2 is still present, so the selection cannot be kept and
  // has to fall back.
  InjectAudioDevices(
      "<xml><audioin defaultid='m2'><devicelist><device id='m2' desc='Mic two'/></devicelist></audioin>"
      "<audioout defaultid='s1'><devicelist><device id='s1' desc='Speakers'/></devicelist></audioout></xml>");
  EXPECT_EQ(Audio()->cbxAudioIn->currentText(), QStringLiteral("Mic two"));
  // The id under test must follow the list, otherwise the page would show one device and test
  // another.
  EXPECT_EQ(Audio()->TestInID(), QStringLiteral("m2"));
}

TEST_F(MediaSettingsTest, WithoutDevicesOnlyDisabledShowsAndTheTestRunsEmpty) {
  // Both sections are there but hold no devices. The test request still goes out, with two empty
  // ids.
  InjectAudioDevices("<xml><audioin defaultid=''/><audioout defaultid=''/></xml>");
  EXPECT_EQ(OpenAudio(), (Requests{"AudioGetProperties", "AudioTestDevice ,"}));
  EXPECT_EQ(Audio()->cbxAudioIn->count(), 1);
  EXPECT_EQ(Audio()->cbxAudioOut->currentText(), AppStr().Disable);
  // With only the "disabled" item, volume and level reports must leave the slider off, just as
  // when the user picks that item.
  InjectMicVolume(40);
  InjectMicLevel(5);
  EXPECT_FALSE(Audio()->trbMicMaxVolume->isEnabled());
}

// ---- the dialog ----

TEST_F(MediaSettingsTest, OpeningOnTheVideoPageStillStartsTheAudioTest) {
  InjectAudioDevices(kTwoMics);
  const Requests made = AudioDuring([this] { Open(true); });
  // The same two requests as when opening on the audio page: the audio page is made and starts its
  // test even while hidden.
  EXPECT_EQ(made, (Requests{"AudioGetProperties", "AudioTestDevice m2,s1"}));
  ASSERT_NE(Audio(), nullptr);
  ASSERT_NE(Video(), nullptr);
  EXPECT_FALSE(Audio()->isVisible());
  EXPECT_TRUE(Video()->isVisible());
  EXPECT_TRUE(m_form->btnVideo->Down());
  EXPECT_FALSE(m_form->btnAudio->Down());
  // One dialog: a second request switches the open one.
  auto& openers = FormOpenersIn(*m_services);
  // The window functions are registered on the same services the openers above came from; the
  // calls below depend on this.
  RegisterMediaWindows(*m_services);
  ASSERT_TRUE(openers.IsMediaSettingsOpen());
  // Page index 0 is audio and 1 is video. The check goes through m_form, so it also proves that
  // the dialog already open was switched.
  openers.ShowMediaSettings(nullptr, false);
  EXPECT_EQ(m_form->ActivePageIndex(), 0);
  EXPECT_TRUE(Audio()->isVisible());
  EXPECT_FALSE(Video()->isVisible());
  // Closed but not yet freed: a new request gets a new dialog.
  m_form->btnCancel->click();
  // At this moment m_form still points to the closed form, because no events have run since the
  // click. The opener must already count it as closed.
  EXPECT_FALSE(openers.IsMediaSettingsOpen());
  QPointer<TMediaSettingsForm> next = TMediaSettingsForm::ShowSettings(true);
  EXPECT_NE(next.data(), m_form.data());
  EXPECT_TRUE(ProcessUntil([this] { return m_form.isNull(); }));
  // The new dialog is handed to m_form so that TearDown deletes it.
  m_form = next;
}

// ---- the video page ----

TEST_F(MediaSettingsTest, NoCameraLeavesTheButtonsOffAndTheStatusEmpty) {
  InjectVideoDevices("<videolist defaultid=''/>");
  // With no camera there is nothing to open, so the list must be empty and hold no open or close
  // request.
  const Requests made = VideoDuring([this] { Open(true); });
  EXPECT_EQ(made, Requests{});
  EXPECT_EQ(Video()->cbxVideoDevices->count(), 0);
  EXPECT_TRUE(Video()->lblInfo->text().isEmpty());
  for (QPushButton* button : {Video()->btnCapParam, Video()->btnBanner, Video()->btnCamSettings})
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

TEST_F(MediaSettingsTest, ThePreviewOpensTheDefaultCameraAndSurvivesAnEnumerationThatKeepsIt) {
  // Starting from an empty list makes sure the open request below is caused by the cameras
  // arriving and not by the dialog opening.
  InjectVideoDevices("<videolist defaultid=''/>");
  Open(true);
  // Cameras arrive while the preview is closed: the default one opens.
  EXPECT_EQ(VideoDuring([this] { InjectVideoDevices(kTwoCameras); }),
            (Requests{"VideoOpenDevice 0,0,1,1001,cam2"}));
  WaitPreviewShows();
  EXPECT_EQ(Video()->lblInfo->text(), Video()->ResVideoOpenSuccess.Text());
  EXPECT_TRUE(Video()->btnBanner->isEnabled());
  // The user's camera is kept: nothing closes or opens.
  EXPECT_EQ(VideoDuring([this] { Video()->cbxVideoDevices->setCurrentIndex(0); }),
            (Requests{"VideoCloseDevice 0,0,1,1001,cam2", "VideoOpenDevice 0,0,1,1001,cam1"}));
  // Switching the camera closed and reopened the preview. It must be showing again before the next
  // list comes, or the check that nothing closes would not be about an open preview.
  WaitPreviewShows();
  // The list names cam2 as default, yet the chosen cam1 is still in it, so the preview must stay
  // as it is.
  EXPECT_EQ(VideoDuring([this] { InjectVideoDevices(kTwoCameras); }), Requests{});
  EXPECT_EQ(Video()->cbxVideoDevices->currentText(), QStringLiteral("Camera one"));
  EXPECT_TRUE(Video()->VideoView()->IsOpen());
  // OK makes it the default; a second dialog's Cancel sends the stored one.
  const Requests applied = VideoDuring([this] { m_form->btnOk->click(); });
  // front() on an empty vector is undefined, so the test stops here if nothing was sent. Only the
  // first request is compared, which leaves room for those that follow while the dialog closes.
  ASSERT_FALSE(applied.empty());
  EXPECT_EQ(applied.front(), "VideoSetDefaultDevice cam1");
  EXPECT_EQ(Me()->VideoDeviceIn().defaultid, QStringLiteral("cam1"));
  ASSERT_TRUE(ProcessUntil([this] { return m_form.isNull(); }));
  // The second dialog starts from the new default cam1 and moves to index 1, which is cam2. Its
  // Cancel must then send cam1 again and not the cam2 on show.
  VideoDuring([this] {
    Open(true);
    Video()->cbxVideoDevices->setCurrentIndex(1);
  });
  const Requests cancelled = VideoDuring([this] { m_form->btnCancel->click(); });
  ASSERT_FALSE(cancelled.empty());
  EXPECT_EQ(cancelled.front(), "VideoSetDefaultDevice cam1");
}

// The camera control button runs the type dialog; a confirmed change goes
// into my camera.
TEST_F(MediaSettingsTest, TheCameraTypeDialogChangesMyCamera) {
  // The registered strip follows the previewed camera.
  auto factory = std::make_shared<TMediaViewFactory>();
  // The strip is created as a child of the widget the page passes in and can go away with it, so
  // it is held through a QPointer.
  QPointer<TRecordingStrip> strip;
  factory->CreateCamCtrlStrip = [&strip](QWidget* parent) { return strip = new TRecordingStrip(parent); };
  // Has to be provided before Open, since the page asks for the strip while it is being made.
  m_services->Provide<TMediaViewFactory>(factory);
  InjectVideoDevices(kTwoCameras);
  Open(true);
  WaitPreviewShows();
  ASSERT_FALSE(strip.isNull());
  // The values are those of cam2, the default camera, with camtype 0, and of the logged-in user
  // 1001.
  EXPECT_EQ(strip->calls, (QStringList{"device cam2", "type 0", "remote 0", "user 1001"}));
  // The click further down does not return before the dialog is closed, so the steps inside the
  // dialog are queued first and run from its event loop.
  QTimer::singleShot(0, qApp, [this] {
    auto* dialog = TQuarvVclfn::FindForm<TCamCtrlSetTypeForm>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Camera two - ") + Video()->btnCamSettings->text());
    EXPECT_EQ(dialog->cbxCamType->currentIndex(), 0);
    // Both lists start at index 0 for this camera; the new values are type 4 and port 3, and the
    // request carries them in that order.
    dialog->cbxCamType->setCurrentIndex(4);
    dialog->cbxCamComm->setCurrentIndex(3);
    dialog->btnOk->click();
    // OK only sends the request. The dialog stays up until the module answers, and the result
    // below, port 3 with code 0, is what lets it close and the click return.
    EXPECT_TRUE(dialog->Waiting());
    guicore::Inject(msg::kOnVideoCamCtrlSetTypeResult, ParamXml().AddInt(3).AddInt(0).ToString());
  });
  const Requests made = VideoDuring([this] { Video()->btnCamSettings->click(); });
  EXPECT_EQ(made, (Requests{"VideoCamCtrlSetType cam2,4,3"}));
  // The device list hands out its base type, so the camera is cast before its own fields can be
  // read. cam2 is known to be in the list injected above.
  const auto* camera =
      static_cast<TFadexVideoDevice*>(Me()->VideoDeviceIn().DeviceList().FindByID(QStringLiteral("cam2")));
  EXPECT_EQ(camera->camtype, 4);
  EXPECT_EQ(camera->comm, 3);
  EXPECT_EQ(strip->calls.last(), QStringLiteral("type 4"));
}

// The capture and banner buttons open the camera's dialogs for the
// previewed camera, the banner one at the preview's video size.
TEST_F(MediaSettingsTest, TheCameraButtonsOpenTheDialogsOfThePreviewedCamera) {
  InjectVideoDevices(kTwoCameras);
  Open(true);
  WaitPreviewShows();
  // Filled in from the dialog's event loop and compared after the click returned. If the dialog is
  // not found for cam2, the text stays empty and the comparison fails as well.
  QString capTitle;
  QTimer::singleShot(0, qApp, [&capTitle] {
    TVideoCapParamForm* dialog = TVideoCapParamForm::FindOpen(QStringLiteral("cam2"));
    ASSERT_NE(dialog, nullptr);
    capTitle = dialog->windowTitle();
    dialog->btnCancel->click();
  });
  Video()->btnCapParam->click();
  EXPECT_EQ(capTitle, QStringLiteral("Camera two - ") + Video()->btnCapParam->text());
  QString bannerTitle;
  QTimer::singleShot(0, qApp, [&bannerTitle] {
    TVideoBannerParamForm* dialog = TVideoBannerParamForm::FindOpen(QStringLiteral("cam2"));
    ASSERT_NE(dialog, nullptr);
    bannerTitle = dialog->windowTitle();
    dialog->btnCancel->click();
  });
  Video()->btnBanner->click();
  EXPECT_EQ(bannerTitle, QStringLiteral("Camera two - ") + Video()->btnBanner->text());
}

TEST_F(MediaSettingsTest, SwitchingTheSkinRepaintsTheOpenDialog) {
  // Setting the login skin and then the default one leaves the default in force, whatever an
  // earlier test set.
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  InjectAudioDevices(kTwoMics);
  Open(false);
  QWidget* page = Audio();
  // A point 3 pixels inside the page's lower right corner, turned into the form's coordinates
  // because the whole form is grabbed.
  const QPoint probe = page->mapTo(m_form, QPoint(page->width() - 3, page->height() - 3));
  const QColor before = m_form->grab().toImage().pixelColor(probe);
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  QCoreApplication::processEvents();
  const QColor after = m_form->grab().toImage().pixelColor(probe);
  EXPECT_NE(before, after);
  // The skin object is shared by the tests, so the default is put back for those that follow.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

// The dialog's answers to the module's result, and no request without a change.
TEST_F(MediaSettingsTest, TheCameraTypeDialogWaitsForTheModule) {
  struct Case {
    int result;
    QString box;
  };
  // Codes 1 and 2 each bring their own message, and 7 brings none. In each case the dialog stays
  // open with OK enabled again, so the user can try another port.
  const std::vector<Case> cases = {
      {1, AppStr().CommMaybeUsed}, {2, AppStr().OpenCamCtrlFailure}, {7, QString()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    boxes.clear();
    TCamCtrlSetTypeForm* dialog = CreateForm<TCamCtrlSetTypeForm>(nullptr);
    // The port comes before the type here (port 1, type 2), while the request has the type before
    // the port: after the port is moved to 4 it reads "cam1,2,4".
    dialog->Setup(QStringLiteral("cam1"), 1, 2);
    dialog->show();
    EXPECT_EQ(VideoDuring([&] {
                dialog->cbxCamComm->setCurrentIndex(4);
                dialog->btnOk->click();
              }),
              (Requests{"VideoCamCtrlSetType cam1,2,4"}));
    // OK is off between the request and its answer, so a second request cannot be started in that
    // time.
    EXPECT_FALSE(dialog->btnOk->isEnabled());
    InjectCamTypeResult(4, c.result);
    EXPECT_TRUE(dialog->btnOk->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(boxes, c.box.isEmpty() ? QStringList{} : QStringList{c.box});
    // The dialog was shown without a modal loop and did not close, so the test has to free it
    // before the next case.
    delete dialog;
  }
  // Unchanged: OK closes at once and sends nothing.
  int port = 2;
  int camType = 5;
  // Queued before Execute, which runs its own loop; the timer then finds the dialog and presses OK
  // with nothing changed.
  QTimer::singleShot(0, qApp, [] { TQuarvVclfn::FindForm<TCamCtrlSetTypeForm>()->btnOk->click(); });
  bool ok = false;
  EXPECT_EQ(VideoDuring([&] {
              ok = TCamCtrlSetTypeForm::Execute(nullptr, QStringLiteral("cam"), port, camType,
                                                QStringLiteral("cam1"));
            }),
            Requests{});
  EXPECT_TRUE(ok);
  // Without a change OK still counts as accepted, and the caller's port and type keep the values
  // they went in with.
  EXPECT_EQ(port, 2);
  EXPECT_EQ(camType, 5);
}

// ---- words, keys and pictures ----

TEST_F(MediaSettingsTest, EnglishKeyboardAndScreenshots) {
  palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
  // The language is set first and the tables are dropped after it, so that the texts are read
  // again in English before the dialog is made.
  ResetStringTables();
  InjectAudioDevices(kTwoMics);
  InjectVideoDevices(kTwoCameras);
  Open(false);
  InjectMicVolume(60);
  InjectSpkVolume(45);
  InjectProperties(true, true, false);
  InjectMicLevel(40);
  EXPECT_EQ(palvotest::MissingLanguageKeys(m_form), QStringList{});
  EXPECT_EQ(palvotest::HanTexts(m_form), QStringList{});
  EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Voice and Video"));

  // Tab reaches every control of the audio page.
  QSet<QString> reached;
  m_form->btnAudio->setFocus();
  // Twenty steps are more than the names checked below. Going round more than once does no harm,
  // because the names are kept in a set.
  for (int i = 0; i < 20; ++i) {
    if (QWidget* focus = QApplication::focusWidget()) reached << focus->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (const char* name : {"cbxAudioIn", "trbMicMaxVolume", "cbxAudioOut", "trbSpkMaxVolume", "cbAGC",
                           "cbAEC", "cbNS", "btnOk", "btnCancel", "btnAudio", "btnVideo"})
    EXPECT_TRUE(reached.contains(QLatin1String(name))) << name;
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_form, QStringLiteral("MediaSettingsAudio")));

  // The tab buttons work from the keyboard.
  m_form->btnVideo->setFocus();
  // Space presses the focused button, so this checks the key way to page 1, the video page,
  // without a mouse event.
  QTest::keyClick(m_form->btnVideo, Qt::Key_Space);
  EXPECT_EQ(m_form->ActivePageIndex(), 1);
  WaitPreviewShows();
  EXPECT_EQ(Video()->lblInfo->text(), QStringLiteral("The video component started."));
  // Names seen on the audio page must not count for the video page.
  reached.clear();
  for (int i = 0; i < 12; ++i) {
    if (QWidget* focus = QApplication::focusWidget()) reached << focus->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (const char* name : {"cbxVideoDevices", "btnCapParam", "btnBanner", "btnCamSettings"})
    EXPECT_TRUE(reached.contains(QLatin1String(name))) << name;
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_form, QStringLiteral("MediaSettingsVideo")));

  TCamCtrlSetTypeForm* dialog = CreateForm<TCamCtrlSetTypeForm>(nullptr);
  // Port 1 and type 4: item 0 of the port list is "None", so port 1 is "COM1", and type 4 is
  // "Pelco-D".
  dialog->Setup(QStringLiteral("cam1"), 1, 4);
  dialog->show();
  EXPECT_EQ(dialog->cbxCamType->count(), 9);
  EXPECT_EQ(dialog->cbxCamType->currentText(), QStringLiteral("Pelco-D"));
  EXPECT_EQ(dialog->cbxCamComm->itemText(0), QStringLiteral("None"));
  EXPECT_EQ(dialog->cbxCamComm->currentText(), QStringLiteral("COM1"));
  EXPECT_EQ(palvotest::MissingLanguageKeys(dialog), QStringList{});
  EXPECT_EQ(palvotest::HanTexts(dialog), QStringList{});
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(dialog, QStringLiteral("CamCtrlSetType")));
  delete dialog;

  // Enter is OK.
  QTest::keyClick(m_form, Qt::Key_Return);
  EXPECT_TRUE(ProcessUntil([this] { return m_form.isNull(); }));
  ResetStringTables();
}

// ---- the test-pattern view ----

TEST(TestPatternView, FramesMoveAndKeepTheReportedSize) {
  // Frames 0 and 3 have to differ, which shows that the pattern moves. The opposite corners are
  // checked in 0xAARRGGBB form: opaque white at the top left and opaque black at the bottom right.
  const QImage first = TTestPatternView::PatternFrame(64, 48, 0);
  const QImage later = TTestPatternView::PatternFrame(64, 48, 3);
  EXPECT_EQ(first.size(), QSize(64, 48));
  EXPECT_EQ(first.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(first.pixel(63, 47), 0xFF000000u);
  EXPECT_NE(first, later);
}

}  // namespace
}  // namespace quarv::mediatest
