// The capture-parameter dialog and the banner and caption dialog of a camera,
// offscreen against the real application object and facade of the
// application core's test folder: their rules as tables, the requests they
// make (recorded by Babbro, which records every request), the preview's
// drawing and scrolling on the manual clock, translation, keys and skins.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "AppCoreTest.h"
#include "GuiWindowCheck.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiTimer.h"
#include "quarv/MediaWindows.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/VideoBannerParamFrm.h"
#include "quarv/VideoBannerPreview.h"
#include "quarv/VideoCapParamFrm.h"
#include "quarv/VideoMsgs.h"

namespace quarv::appcoretest {
namespace {

constexpr int64_t kMyId = 6001;

int Id(const char* name) { return hubrix::catalogue::IdOf(name); }

// A capture-parameter request: (device id, width, height, frame rate, bit rate).
void ExpectCapParam(const testrec::Line& line, const char* request, const std::string& deviceId,
                    const TVideoCapValues& values) {
  // Items 0 to 4 are checked as one set of values, and any item after them is left alone. That
  // lets the same check serve the local and the remote request.
  EXPECT_EQ(line.id, Id(request)) << line.text;
  EXPECT_EQ(line.Str(0), deviceId);
  EXPECT_EQ((TVideoCapValues{static_cast<int>(line.Int(1)), static_cast<int>(line.Int(2)),
                             static_cast<int>(line.Int(3)), static_cast<int>(line.Int(4))}),
            values)
      << line.text;
}

// Counts each top-level window of the class that still exists, hidden ones included. A dialog that
// closed but waits for its deferred deletion is counted too, so a test that expects zero has to
// carry out those deletions first.
template <class T>
int OpenFormsOf() {
  int count = 0;
  for (QWidget* window : QApplication::topLevelWidgets())
    count += qobject_cast<T*>(window) != nullptr ? 1 : 0;
  return count;
}

// Runs the action once the modal dialog of class T that is about to run has shown.
template <class T>
void WhenModal(std::function<void(T*)> action) {
  // Must be called before the call that runs the dialog, since that call blocks: the timer then
  // fires from the dialog's own event loop. The action is copied into the timer because this
  // function has returned by that time. If no dialog of the class is running, the test gets a
  // failure.
  QTimer::singleShot(0, qApp, [action] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // Closed forms of the same class may still be among the windows; only the one in its modal
      // loop is meant.
      if (auto* form = qobject_cast<T*>(window); form != nullptr && form->InModalLoop()) {
        action(form);
        return;
      }
    }
    ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
  });
}

// ---- rules ----

TEST(VideoDialogRules, ListTextsReadAsSpecified) {
  // The result is in kilobits, with 1024 of them to a megabit: "2 Mbps" reads as 2048.
  const struct {
    const char* text;
    int kbits;
  } rates[] = {{"1 Kbps", 1}, {"512 Kbps", 512}, {"1 Mbps", 1024}, {"2 Mbps", 2048}, {"4 Mbps", 4096}};
  for (const auto& c : rates)
    EXPECT_EQ(TVideoCapParamForm::ParseBitRate(QString::fromLatin1(c.text)), c.kbits) << c.text;

  const struct {
    const char* text;
    bool ok;
    int width;
    int height;
  } sizes[] = {{"1920x1080", true, 1920, 1080}, {"176x144", true, 176, 144}, {"640", false, 0, 0}};
  for (const auto& c : sizes) {
    // Both start at 0 so that the "640" case can show that a text that does not parse leaves them
    // untouched.
    int width = 0;
    int height = 0;
    EXPECT_EQ(TVideoCapParamForm::ParseVideoSize(QString::fromLatin1(c.text), width, height), c.ok) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(height, c.height) << c.text;
  }
  // Every fixed list text reads back to an item of its own list.
  for (const QString& text : TVideoCapParamForm::BitRateTexts())
    EXPECT_GT(TVideoCapParamForm::ParseBitRate(text), 0);

  // Both limits belong to the lower quality: 320 is still low and 720 still medium, while 321 and
  // 721 are the next one up. By this rule a width of 640 is medium and 1280 is high.
  const struct {
    int width;
    TVideoCapParamForm::TQuality quality;
  } radios[] = {{320, TVideoCapParamForm::qLow},
                {321, TVideoCapParamForm::qMedium},
                {720, TVideoCapParamForm::qMedium},
                {721, TVideoCapParamForm::qHigh},
                {0, TVideoCapParamForm::qLow}};
  for (const auto& c : radios) EXPECT_EQ(TVideoCapParamForm::QualityForWidth(c.width), c.quality) << c.width;
}

TEST(VideoDialogRules, PercentagesKeepThePositionAtOrAboveTheHeight) {
  using P = TVideoBannerParamForm::TPercents;
  // The pairs are position first, then height. Both setters clamp to 0..100 and then keep the
  // position at or above the height. A height of 140 set on {20, 10} becomes 100 and lifts the
  // position to 100; a position of 10 set on {50, 30} ends at 30.
  const struct {
    P current;
    bool height;  // a new height, else a new position
    double value;
    double y;
    double h;
  } cases[] = {
      {{50, 10}, true, 30, 50, 30},     // below the position: nothing else moves
      {{20, 10}, true, 40, 40, 40},     // above it: the position rises
      {{20, 10}, true, 140, 100, 100},  // clamped, and the position follows
      {{20, 10}, true, -5, 20, 0},
      {{50, 30}, false, 10, 30, 30},  // a position below the height rises to it
      {{50, 30}, false, 120, 100, 30},
      {{50, 0}, false, -3, 0, 0},
  };
  for (const auto& c : cases) {
    // One table drives both setters. Each takes the current pair and gives back a new one, so the
    // cases do not affect each other.
    const P now = c.height ? TVideoBannerParamForm::WithHeight(c.current, c.value)
                           : TVideoBannerParamForm::WithPosition(c.current, c.value);
    EXPECT_EQ(now.Y, c.y) << c.value;
    EXPECT_EQ(now.H, c.h) << c.value;
  }
}

TEST(VideoDialogRules, PreviewGeometryAndScrolling) {
  // Bands in a 352 x 288 picture.
  EXPECT_EQ(TVideoBannerPreview::BandRect({352, 288}, 100, 12), QRect(0, 0, 352, 35));
  // The position is counted from the bottom edge. 9 percent of 288 is 25.92, so the band starts at
  // 288 - 25.92, rounded to 262, and is 26 high, which ends it exactly at the bottom.
  EXPECT_EQ(TVideoBannerPreview::BandRect({352, 288}, 9, 9), QRect(0, 262, 352, 26));
  // A height of 0 gives an empty band at its proper place and not an invalid rectangle.
  EXPECT_EQ(TVideoBannerPreview::BandRect({200, 100}, 50, 0), QRect(0, 50, 200, 0));
  // The scaled size is rounded and kept at 1 or more: 12 x 0.625 is 7.5 and becomes 8, and 3 x 0.1
  // is 0.3 and becomes 1.
  const struct {
    int size;
    double scale;
    int scaled;
  } fonts[] = {{16, 0.5, 8}, {12, 0.625, 8}, {16, 1.0, 16}, {3, 0.1, 1}};
  for (const auto& c : fonts)
    EXPECT_EQ(TVideoBannerPreview::ScaledFontSize(c.size, c.scale), c.scaled) << c.scale;

  // The video size centred when the panel holds it, else fitted.
  EXPECT_EQ(TVideoBannerPreview::PreviewRect({400, 300}, {320, 240}), QRect(40, 30, 320, 240));
  // The smaller of 400/640 and 200/480 decides: 0.4167 gives 267 x 200, and the free 133 pixels of
  // width leave 66 on the left.
  EXPECT_EQ(TVideoBannerPreview::PreviewRect({400, 200}, {640, 480}), QRect(66, 0, 267, 200));

  // A 300-pixel preview at 3 s of each speed's period, and at its end.
  const struct {
    // The caption starts at the right edge and crosses the width in 15, 11 or 6 seconds. After 3 s
    // of 300 pixels it has moved 60, 82 or 150. The offset is not stopped at 0: fast text after 9
    // s has moved 450 and stands at -150.
    TVideoTextSpeed speed;
    int64_t ms;
    int offset;
  } scrolls[] = {{vtdSlow, 3000, 240}, {vtdNormal, 3000, 218}, {vtdFast, 3000, 150},
                 {vtdSlow, 15000, 0},  {vtdNormal, 11000, 0},  {vtdFast, 9000, -150}};
  for (const auto& c : scrolls)
    EXPECT_EQ(TVideoBannerPreview::HorizontalOffset(300, c.ms, c.speed), c.offset) << c.speed << " " << c.ms;
  EXPECT_EQ(TVideoBannerPreview::CaptionLines(QStringLiteral("a\r\nb\nc")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // The one-line form, used for horizontal scrolling, puts one space for each line break, and
  // "\r\n" counts as a single break.
  EXPECT_EQ(TVideoBannerPreview::CaptionLine(QStringLiteral("a\r\nb\nc")), QStringLiteral("a b c"));
}

TEST(VideoDialogRules, TextSettingsConvertBothWays) {
  // This test uses fonts without the fixture, and a QFont needs the application object to exist.
  guicore::EnsureApp();
  const struct {
    // The character codes are read with either case of the x and of the hex digits. In the last
    // text the "&" belongs to "&amp;", so there is no code to replace and the text comes back as
    // it was.
    const char* escaped;
    const char* plain;
  } texts[] = {{"a&#x0D;&#x0A;b", "a\r\nb"}, {"x&#x0a;Y&#X09;z", "x\nY\tz"}, {"&amp;#x0A;", "&amp;#x0A;"}};
  for (const auto& c : texts)
    EXPECT_EQ(TVideoBannerParamForm::UnescapeText(QString::fromLatin1(c.escaped)),
              QString::fromLatin1(c.plain));

  // The values set here differ in kind, flags, a font weight and colours, so that the way out to
  // the payload and the way back through XML each have something to lose.
  TVideoTextParam caption;
  TVideoBannerParamForm::ApplyDefaults(caption, TVideoBannerParamForm::kCaptionType);
  caption.Font.Font.setBold(true);
  caption.Roll = true;
  caption.BgClear = true;
  TFadexVideoTextParam payload;
  caption.AssignToFadexVideoTextParam(payload);
  // The colour text is written as 00, blue, green, red: D1 is 209, 7B is 123 and 0A is 10, the
  // same three numbers the test of the restored defaults checks.
  EXPECT_EQ(payload.bgcolor, QStringLiteral("00D17B0A"));
  EXPECT_EQ(payload.ftcolor, QStringLiteral("00FFFFFF"));
  // Bold goes out as weight 700, and reading back takes just that number as bold, which the last
  // lines of this test rely on.
  EXPECT_EQ(payload.ftwei, 700);
  EXPECT_EQ(payload.fth, 12);
  EXPECT_EQ(payload.ftname, QStringLiteral("Arial"));
  EXPECT_EQ(payload.roll, 1);
  EXPECT_EQ(payload.bgclear, 1);
  EXPECT_EQ(payload.speed, static_cast<int>(vtdNormal));
  EXPECT_EQ(payload.y, 9);

  TFadexVideoTextParam read;
  // The payload goes through its XML text and into a fresh object, so a field that is not written
  // or not read would show up as a difference below.
  read.LoadFromXmlText(payload.SaveToXmlText(false));
  TVideoTextParam back;
  back.AssignFromFadexVideoTextParam(read);
  EXPECT_EQ(back.BgColor, caption.BgColor);
  EXPECT_EQ(back.Font.Color, caption.Font.Color);
  EXPECT_TRUE(back.Font.Font.bold());
  EXPECT_EQ(back.Font.Font.pixelSize(), 12);
  EXPECT_EQ(back.Speed, vtdNormal);
  EXPECT_TRUE(back.Roll && back.BgClear);
  EXPECT_EQ(back.PercentH, 9);
  // Any other weight reads as not bold.
  read.ftwei = 600;
  back.AssignFromFadexVideoTextParam(read);
  EXPECT_FALSE(back.Font.Font.bold());
}

// ---- the dialogs ----

class VideoDialogTest : public AppCoreTest {
 protected:
  // One recorder takes the whole catalogue of request ids, so a request of any kind made by a
  // dialog is seen and "sends nothing" is a strict check.
  static testrec::RecorderLog& Recorder() { return guicore::RecorderOnce("Babbro", guicore::RequestIds()); }
  static void SetUpTestSuite() { Recorder(); }

  void SetUp() override {
    AppCoreTest::SetUp();
    m_services->ManualClock = &m_clock;
    m_services->RunDialog = [](QDialog&) { return static_cast<int>(QMessageBox::Ok); };
    m_services->Provide<TFormOpeners>(m_openers);
    RegisterVideoDialogWindows(*m_services);
    LogIn(kMyId, 1700000000, usOnline, QStringLiteral("db1"));
    ASSERT_NE(m_app->Me(), nullptr);
    // The cameras are loaded straight into my device list. cam1 has the exact numbers of the low
    // quality preset, while cam2 differs from it in the frame rate only (10 and not 5), so its
    // dialog opens in custom mode.
    m_app->Me()->VideoDeviceIn().LoadFromXmlText(QStringLiteral(
        "<videolist defaultid='cam1'><video id='cam1' desc='Desk' w='320' h='240' fps='5' bps='256'/>"
        "<video id='cam2' desc='Door' w='320' h='240' fps='10' bps='256'/></videolist>"));
  }
  void TearDown() override {
    // Deleting a dialog deletes top-level windows of its own (list pop-ups).
    QList<QPointer<QWidget>> dialogs;
    // All dialogs are collected before the first is deleted, and each is held through a QPointer,
    // so one that went away in the meantime is null and its delete does nothing.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (qobject_cast<TVideoBannerParamForm*>(window) || qobject_cast<TVideoCapParamForm*>(window))
        dialogs << window;
    }
    for (const QPointer<QWidget>& dialog : dialogs) delete dialog.data();
    // Deletions still waiting are carried out while the application object the dialogs use is
    // there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppCoreTest::TearDown();
  }

  std::vector<testrec::Line> During(const std::function<void()>& action) {
    return RequestsDuring(Recorder(), action);
  }

  // A report of the video module, delivered on the bus.
  void Report(const QString& deviceId, int type, bool enabled, const QString& text,
              const TVideoTextParam& param) {
    TVideoTextSettingsReportMsg msg;
    msg.DeviceID = deviceId;
    msg.TextType = type;
    msg.Enabled = enabled ? 1 : 0;
    msg.Text = text;
    TFadexVideoTextParam payload;
    param.AssignToFadexVideoTextParam(payload);
    // The bytes are handed over as a pointer and a length. The array has a name so that it lives
    // until SendMsg has returned.
    const QByteArray xml = payload.SaveToXmlUtf8(false);
    msg.SetData(xml.constData(), xml.size());
    m_app->SendMsg(msg);
  }

  // A banner dialog made as Execute makes it, shown without its modal loop.
  TVideoBannerParamForm* OpenBanner(int width = 352, int height = 288) {
    auto* form = CreateForm<TVideoBannerParamForm>(nullptr);
    // Setup takes the height before the width, the other way round from this helper, and so does
    // ShowVideoBannerParam with its 288, 352. Both are plain ints, so a swap compiles.
    form->Setup(QStringLiteral("cam1"), height, width, false);
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  TManualGuiClock m_clock;
};

using VideoDialogCapParam = VideoDialogTest;
using VideoDialogBanner = VideoDialogTest;

// Values equal to a preset open the dialog in preset mode, and any difference opens custom mode.
// 320 x 240 at 5 frames and 256 is the low preset, and at 10 frames it is custom. The quality
// button follows the width in both modes, so 800 x 600 still marks the high one.
TEST_F(VideoDialogCapParam, OpensOnThePresetOrInCustomMode) {
  const struct {
    TVideoCapValues values;
    bool custom;
    QRadioButton* TVideoCapParamForm::*radio;
    const char* size;
    const char* rate;
  } cases[] = {
      {{320, 240, 5, 256}, false, &TVideoCapParamForm::rbLowQuality, "320x240", "256 Kbps"},
      {{320, 240, 10, 256}, true, &TVideoCapParamForm::rbLowQuality, "320x240", "256 Kbps"},
      {{1280, 720, 25, 2048}, false, &TVideoCapParamForm::rbHighQuality, "1280x720", "2 Mbps"},
      // Values of no list item leave those lists empty; the comment keeps the numbers.
      {{800, 600, 60, 700}, true, &TVideoCapParamForm::rbHighQuality, "", ""},
  };
  for (const auto& c : cases) {
    // The dialog is not shown or run here, so nothing else would free it.
    std::unique_ptr<TVideoCapParamForm> form(CreateForm<TVideoCapParamForm>(nullptr));
    form->SetValues(c.values);
    SCOPED_TRACE(c.size);
    EXPECT_EQ(form->cbCustom->isChecked(), c.custom);
    // The form is not shown, so isVisible() would be false for both panels. isHidden() tells what
    // was asked for each panel itself.
    EXPECT_EQ(form->pnlCustom->isHidden(), !c.custom);
    EXPECT_EQ(form->pnlGeneral->isHidden(), c.custom);
    EXPECT_TRUE((form.get()->*c.radio)->isChecked());
    // Bold type marks the chosen quality, so the two others must be plain at the same time.
    for (QRadioButton* radio : {form->rbHighQuality, form->rbMidQuality, form->rbLowQuality})
      EXPECT_EQ(radio->font().bold(), radio == form.get()->*c.radio);
    EXPECT_EQ(form->cbxVideoSize->currentText(), QString::fromLatin1(c.size));
    EXPECT_EQ(form->cbxBitRate->currentText(), QString::fromLatin1(c.rate));
    EXPECT_TRUE(
        form->lblComment->text().contains(QStringLiteral("%1x%2").arg(c.values.Width).arg(c.values.Height)));
  }
}

TEST_F(VideoDialogCapParam, OkSendsTheChosenValuesAndASecondRequestBringsTheOpenOneForward) {
  const auto lines = During([&] {
    // Queued first; the opener call at the end of the outer action is the one that blocks until
    // this inner part has pressed OK.
    WhenModal<TVideoCapParamForm>([&](TVideoCapParamForm* form) {
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Desk"));
      // The same camera again: no second dialog.
      m_openers->ShowVideoCapParam(nullptr, QStringLiteral("cam1"), QStringLiteral("again"), true, kMyId);
      EXPECT_EQ(OpenFormsOf<TVideoCapParamForm>(), 1);
      // The second request came with the title "again". The old title shows that the open dialog
      // was brought forward and not set up anew.
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Desk"));
      // Custom mode: a list without a selection takes its first item.
      form->cbCustom->click();
      EXPECT_FALSE(form->pnlCustom->isHidden());
      form->cbxBitRate->setCurrentText(QStringLiteral("2 Mbps"));
      // Size and frame rate are still those of cam1, and only the bit rate was chosen: "2 Mbps" is
      // 2048.
      EXPECT_EQ(form->Values(), (TVideoCapValues{320, 240, 5, 2048}));
      form->cbxVideoSize->setCurrentText(QStringLiteral("1280x720"));
      // Choosing a size by hand moves the quality button along, here to high because 1280 is above
      // 720.
      EXPECT_TRUE(form->rbHighQuality->isChecked());
      EXPECT_TRUE(form->rbHighQuality->font().bold());
      form->btnOk->click();
    });
    m_openers->ShowVideoCapParam(nullptr, QStringLiteral("cam1"), QStringLiteral("Desk"), true, kMyId);
  });
  // One request for the whole run: neither the second opening nor the changes made in the lists
  // may send anything by themselves.
  ASSERT_EQ(lines.size(), 1u);
  ExpectCapParam(lines[0], "VideoSetLocalCapParam", "cam1", {1280, 720, 5, 2048});

  // A remote camera's dialog: a preset, then OK.
  const TFadexVideoDevice* cam2 = static_cast<TFadexVideoDevice*>(
      m_app->Me()->VideoDeviceIn().DeviceList().FindByID(QStringLiteral("cam2")));
  const auto remote = During([&] {
    // cam2 opens in custom mode, so the first click goes back to the presets. The medium one is
    // 640 x 480 at 15 frames and 512, and those numbers must go out in place of the camera's own.
    WhenModal<TVideoCapParamForm>([](TVideoCapParamForm* form) {
      EXPECT_TRUE(form->cbCustom->isChecked());
      form->cbCustom->click();
      form->rbMidQuality->click();
      QTest::keyClick(form, Qt::Key_Return);
    });
    // false is passed where the local calls pass true, and the request expected is the remote one.
    TVideoCapParamForm::Execute(nullptr, *cam2, QStringLiteral("Door"), false, 42);
  });
  ASSERT_EQ(remote.size(), 1u);
  ExpectCapParam(remote[0], "VideoSetRemoteCapParam", "cam2", {640, 480, 15, 512});
}

TEST_F(VideoDialogCapParam, EscapeCancelAndCloseOpenSendNothing) {
  const auto lines = During([&] {
    // A choice is made before Escape, so the test shows that a changed but cancelled dialog sends
    // nothing either.
    WhenModal<TVideoCapParamForm>([](TVideoCapParamForm* form) {
      form->rbHighQuality->click();
      QTest::keyClick(form, Qt::Key_Escape);
    });
    m_openers->ShowVideoCapParam(nullptr, QStringLiteral("cam1"), QStringLiteral("Desk"), true, kMyId);
    // Here the dialog is closed from outside through the opener while its modal loop runs. The
    // opener call that started it must return for the test to go on.
    WhenModal<TVideoCapParamForm>([&](TVideoCapParamForm*) { m_openers->CloseVideoCapParam(); });
    m_openers->ShowVideoCapParam(nullptr, QStringLiteral("cam2"), QStringLiteral("Door"), true, kMyId);
    // An id that is none of my cameras opens nothing.
    m_openers->ShowVideoCapParam(nullptr, QStringLiteral("nocam"), QStringLiteral("?"), true, kMyId);
  });
  EXPECT_TRUE(lines.empty());
  // The closed dialogs may still wait for deletion, and OpenFormsOf would count them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenFormsOf<TVideoCapParamForm>(), 0);
}

TEST_F(VideoDialogBanner, ZeroSizeOpensNothingAndNoReportDisablesBothTexts) {
  // The two numbers are the height and then the width. A zero in either one is enough to open
  // nothing and to ask the module for nothing.
  const auto none = During([&] {
    m_openers->ShowVideoBannerParam(nullptr, QStringLiteral("cam1"), QStringLiteral("Desk"), 0, 352, false);
    m_openers->ShowVideoBannerParam(nullptr, QStringLiteral("cam1"), QStringLiteral("Desk"), 288, 0, false);
  });
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(OpenFormsOf<TVideoBannerParamForm>(), 0);

  const auto lines = During([&] {
    WhenModal<TVideoBannerParamForm>([&](TVideoBannerParamForm* form) {
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Desk"));
      // The dialog for the same camera is open already, so no second one may appear and no further
      // settings may be asked for; the four lines counted below include this call.
      m_openers->ShowVideoBannerParam(nullptr, QStringLiteral("cam1"), QStringLiteral("again"), 288, 352,
                                      true);
      EXPECT_EQ(OpenFormsOf<TVideoBannerParamForm>(), 1);
      // Never reported: both tabs stay disabled.
      for (QWidget* control :
           {static_cast<QWidget*>(form->cbBannerEnabled), static_cast<QWidget*>(form->memBannerText),
            static_cast<QWidget*>(form->cbSubtitleEnabled), static_cast<QWidget*>(form->cbxSubtitleSpeed),
            static_cast<QWidget*>(form->btnResoterDefault)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
      form->btnOk->click();
    });
    m_openers->ShowVideoBannerParam(nullptr, QStringLiteral("cam1"), QStringLiteral("Desk"), 288, 352, false);
  });
  ASSERT_EQ(lines.size(), 4u);
  // Type 0 is the banner and 1 the caption. Opening asks for both, and OK then disables both,
  // because a text without a report is not enabled.
  const std::pair<const char*, int> expected[] = {{"VideoGetTextSettings", 0},
                                                  {"VideoGetTextSettings", 1},
                                                  {"VideoDisableText", 0},
                                                  {"VideoDisableText", 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].id, Id(expected[i].first)) << i;
    EXPECT_EQ(lines[i].Str(0), "cam1");
    EXPECT_EQ(lines[i].Int(1), expected[i].second) << i;
  }
}

TEST_F(VideoDialogBanner, AReportFillsItsTabAndOkSendsTheEditedText) {
  TVideoTextParam banner;
  // The banner's defaults are position 100 and height 12, the numbers the two percentage boxes
  // must show after the report.
  TVideoBannerParamForm::ApplyDefaults(banner, TVideoBannerParamForm::kBannerType);
  banner.Align = vtaRight;
  const auto lines = During([&] {
    WhenModal<TVideoBannerParamForm>([&](TVideoBannerParamForm* form) {
      // Another camera's report and an unknown type change nothing.
      Report(QStringLiteral("cam9"), 0, true, QStringLiteral("x"), banner);
      Report(QStringLiteral("cam1"), 2, true, QStringLiteral("x"), banner);
      // Nor does a report whose parameters cannot be read.
      TVideoTextSettingsReportMsg broken;
      broken.DeviceID = QStringLiteral("cam1");
      broken.Enabled = 1;
      // The 11 characters break off in the middle of an attribute, so this is no complete XML
      // element and there is nothing to take over.
      broken.SetData("<p y='5' h=", 11);
      m_app->SendMsg(broken);
      // Checked after all three reports that do not count and before the one that does, so an
      // early change would be noticed.
      EXPECT_FALSE(form->cbBannerEnabled->isEnabled());
      Report(QStringLiteral("cam1"), 0, true, QStringLiteral("Hello&#x0D;&#x0A;world"), banner);
      EXPECT_TRUE(form->cbBannerEnabled->isEnabled());
      EXPECT_TRUE(form->cbBannerEnabled->isChecked());
      EXPECT_TRUE(form->memBannerText->isEnabled());
      // The two character codes are turned into a line break, and the edit box gives that back as
      // a single "\n".
      EXPECT_EQ(form->memBannerText->toPlainText(), QStringLiteral("Hello\nworld"));
      EXPECT_EQ(form->cbxBannerAlign->currentIndex(), static_cast<int>(vtaRight));
      EXPECT_EQ(form->edtBannerPercentY->value(), 100);
      EXPECT_EQ(form->edtBannerPercentH->value(), 12);
      EXPECT_FALSE(form->cbSubtitleEnabled->isEnabled());
      // A height above the position raises the position.
      form->edtBannerPercentY->setValue(30);
      form->edtBannerPercentH->setValue(45);
      EXPECT_EQ(form->edtBannerPercentY->value(), 45);
      EXPECT_EQ(form->Banner().PercentY, 45);
      form->memBannerText->setPlainText(QStringLiteral("Sale"));
      QTest::keyClick(form, Qt::Key_Return);
    });
    m_openers->ShowVideoBannerParam(nullptr, QStringLiteral("cam1"), QStringLiteral("Desk"), 288, 352, false);
  });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].id, Id("VideoEnableText"));
  EXPECT_EQ(lines[2].Int(1), 0);
  EXPECT_EQ(lines[2].Str(2), "Sale");
  // Item 3 of the request is the parameter XML, read back here so that the fields and not their
  // order in the text are compared.
  TFadexVideoTextParam sent;
  sent.LoadFromXmlText(QString::fromStdString(lines[2].Str(3)));
  EXPECT_EQ(sent.y, 45);
  EXPECT_EQ(sent.h, 45);
  EXPECT_EQ(sent.align, static_cast<int>(vtaRight));
  // In the order 00, blue, green, red this is pure red, the banner's default background.
  EXPECT_EQ(sent.bgcolor, QStringLiteral("000000FF"));
  EXPECT_EQ(lines[3].id, Id("VideoDisableText"));
  EXPECT_EQ(lines[3].Int(1), 1);
}

TEST_F(VideoDialogBanner, RestoreDefaultsChangesTheVisibleTabOnly) {
  TVideoBannerParamForm* form = OpenBanner();
  TVideoTextParam reported;
  // Reported percentages out of range come into 0..100.
  reported.PercentY = 250;
  reported.PercentH = -4;
  Report(QStringLiteral("cam1"), 0, true, QStringLiteral("T"), reported);
  EXPECT_EQ(form->Banner().PercentY, 100);
  EXPECT_EQ(form->Banner().PercentH, 0);
  EXPECT_EQ(form->edtBannerPercentY->value(), 100);
  reported.PercentY = 50;
  reported.PercentH = 20;
  reported.BgColor = 0x123456;
  // Both tabs get the same values, so after the restore any difference between them shows which
  // one was changed.
  for (int type : {0, 1}) Report(QStringLiteral("cam1"), type, true, QStringLiteral("T"), reported);
  QTest::keyClick(form->btnSubtitle, Qt::Key_Space);
  EXPECT_EQ(form->pgSettings->currentWidget(), form->tsSubtitle);
  form->btnResoterDefault->click();
  EXPECT_EQ(form->Caption().PercentY, 9);
  // The number holds red in the lowest byte, then green, then blue: 10, 123 and 209.
  EXPECT_EQ(form->Caption().BgColor, 10 | (123 << 8) | (209 << 16));
  EXPECT_EQ(form->Caption().Speed, vtdNormal);
  // Restoring touches the look only; the text and the enabled state are the user's and stay.
  EXPECT_EQ(form->Caption().Text, QStringLiteral("T"));
  EXPECT_TRUE(form->Caption().Enabled);
  EXPECT_EQ(form->edtSubtitlePercentY->value(), 9);
  // The hidden tab still has the reported 50 and colour, which proves that the button works on the
  // current tab alone.
  EXPECT_EQ(form->Banner().PercentY, 50);
  EXPECT_EQ(form->Banner().BgColor, 0x123456);
}

// ---- the preview ----

TEST_F(VideoDialogBanner, ThePreviewDrawsTheBandsWhereTheyBelong) {
  TVideoBannerParamForm* form = OpenBanner();
  TVideoBannerPreview* preview = form->Preview();
  // The probes sit 3 pixels from the edges. Above 40 pixels of height a band of 20 percent is at
  // least 8 high, so a probe lies well inside it.
  ASSERT_GT(preview->height(), 40);
  const QPoint top(3, 3);
  const QPoint bottom(3, preview->height() - 3);
  // Taken before any report as the reference: a pixel equal to this one has no band over it.
  const QImage idle = preview->grab().toImage();

  TVideoTextParam band;
  band.Font.Font.setPixelSize(12);
  band.BgColor = 0x00FF00;  // green
  // Position 100 with height 20 is the band at the top edge. With the position lowered to 20
  // further down, the same band lies on the bottom edge.
  band.PercentY = 100;
  band.PercentH = 20;
  // The text is empty, so the probed pixels show the band's colour and no letters.
  Report(QStringLiteral("cam1"), 0, true, QString(), band);
  QImage image = preview->grab().toImage();
  EXPECT_EQ(image.pixelColor(top), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(bottom), idle.pixelColor(bottom));

  band.PercentY = 20;
  Report(QStringLiteral("cam1"), 0, true, QString(), band);
  image = preview->grab().toImage();
  EXPECT_EQ(image.pixelColor(bottom), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(top), idle.pixelColor(top));

  // A transparent band leaves the picture visible; the idle picture is no plain black.
  band.BgClear = true;
  Report(QStringLiteral("cam1"), 0, true, QString(), band);
  image = preview->grab().toImage();
  EXPECT_EQ(image.pixelColor(bottom), idle.pixelColor(bottom));
  EXPECT_NE(idle.pixelColor(bottom), QColor(Qt::black));

  // The scaled text of a shown banner draws inside its band.
  band.BgClear = false;
  band.Font.Color = 0xFFFFFF;
  band.Align = vtaCenter;
  band.PercentY = 100;
  band.PercentH = 30;
  Report(QStringLiteral("cam1"), 0, true, QStringLiteral("WWWW"), band);
  image = preview->grab().toImage();
  // The same rule the preview draws by, applied to its own size, gives the place where the letters
  // must be.
  const QRect rect = TVideoBannerPreview::BandRect(preview->size(), 100, 30);
  int light = 0;
  // Goes along the middle row of the band and counts light pixels. Pure green has a lightness of
  // 127, below the limit of 200, so only the white letters can be counted.
  for (int x = rect.left(); x <= rect.right(); ++x)
    light += image.pixelColor(x, rect.center().y()).lightness() > 200;
  EXPECT_GT(light, 0);
  {
    // Screenshots are in English.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    form->Translate();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("VideoBannerParamForm-preview")));
  }
  // The English scope has ended by now, so the tables are dropped here for the tests that follow
  // to read the usual language.
  ResetStringTables();
}

TEST_F(VideoDialogBanner, AVerticalCaptionShowsOneLineAfterAnotherOnTheClock) {
  TVideoBannerParamForm* form = OpenBanner();
  TVideoTextParam caption;
  TVideoBannerParamForm::ApplyDefaults(caption, TVideoBannerParamForm::kCaptionType);
  caption.Direction = vtdVert;
  caption.PercentY = 40;
  caption.PercentH = 40;
  // A large font makes the three lines, which also use different characters, clearly different as
  // pictures.
  caption.Font.Font.setPixelSize(40);
  Report(QStringLiteral("cam1"), 1, true, QStringLiteral("1&#x0A;--2--&#x0A;=3="), caption);
  TVideoBannerPreview* preview = form->Preview();
  const auto shown = [&] { return preview->grab().toImage(); };
  // The first picture and line are taken before the clock moves; the entries added in the loop are
  // compared with them.
  std::vector<QImage> steps{shown()};
  std::vector<int> lines{preview->LineIndex()};
  // Normal speed: a new line once more than 7 s passed (the timer ticks every 100 ms).
  for (int i = 0; i < 3; ++i) {
    // Exactly 7000 ms is not yet "more than 7 s", so the line must stay. One more tick passes the
    // limit. The next round needs the full time again, so the count has to start anew with each
    // line.
    m_clock.Advance(7000);
    EXPECT_EQ(preview->LineIndex(), lines.back()) << "still the same line at 7 s";
    m_clock.Advance(TVideoBannerParamForm::kScrollIntervalMs);
    lines.push_back(preview->LineIndex());
    steps.push_back(shown());
  }
  // After the third line the first one comes back, which is why the last picture must equal the
  // first.
  EXPECT_EQ(lines, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_NE(steps[0], steps[1]);
  EXPECT_NE(steps[1], steps[2]);
  EXPECT_NE(steps[0], steps[2]);
  EXPECT_EQ(steps[0], steps[3]);

  // Horizontal: the caption moves left from the right edge, and once it
  // has left the preview it starts again from the right edge.
  form->cbxSubtitleDirection->setCurrentIndex(vtdHorz);
  // setCurrentIndex does not emit activated, which Qt sends for a user's choice only, so the test
  // emits it to make the form take the new direction.
  emit form->cbxSubtitleDirection->activated(vtdHorz);
  std::vector<int> offsets;
  // 300 ticks of 100 ms are 30 s. At normal speed a preview width takes 11 s, so the caption moves
  // about 2.7 widths, enough for a short text to leave and start again.
  for (int i = 0; i < 300; ++i) {
    m_clock.Advance(TVideoBannerParamForm::kScrollIntervalMs);
    offsets.push_back(preview->ScrollOffset());
  }
  // Horizontal scrolling shows the three lines as one, joined by spaces, so that joined text is
  // measured in the caption's own font.
  const int textWidth =
      QFontMetrics(form->Caption().Font.Font).horizontalAdvance(QStringLiteral("1 --2-- =3="));
  int restarts = 0;
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    EXPECT_LE(offsets[i], preview->width());
    // The caption may go past its end by part of a step before it restarts. One tick moves it by
    // width / 110, so width / 50 leaves room for that.
    EXPECT_GE(offsets[i], -textWidth - preview->width() / 50);
    // The offset falls from tick to tick, so it can only grow where the caption jumps back to the
    // right edge.
    restarts += offsets[i] > offsets[i - 1] ? 1 : 0;
  }
  EXPECT_GE(restarts, 1);
}

// ---- translation, keys and skins ----

TEST_F(VideoDialogBanner, BothDialogsAreTranslatedKeyboardUsableAndSkinned) {
  // The colours compared at the end start from the default skin, so it is set before the dialogs
  // are made.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
  TVideoBannerParamForm* banner = nullptr;
  TVideoCapParamForm* capture = nullptr;
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The tables are read again under the English scope and before the dialogs exist, so their
    // texts are English from the start.
    ResetStringTables();
    banner = OpenBanner();
    TVideoTextParam param;
    TVideoBannerParamForm::ApplyDefaults(param, 0);
    Report(QStringLiteral("cam1"), 0, true, QStringLiteral("Welcome"), param);
    TVideoBannerParamForm::ApplyDefaults(param, 1);
    Report(QStringLiteral("cam1"), 1, true, QStringLiteral("Caption text"), param);
    capture = CreateForm<TVideoCapParamForm>(nullptr);
    capture->SetValues({1920, 1080, 15, 512});
    capture->show();
    // Translating an open dialog keeps the lists' selections.
    for (TBaseForm* form : {static_cast<TBaseForm*>(banner), static_cast<TBaseForm*>(capture)}) {
      // Translate fills the lists again. The speed list must still stand at normal afterwards,
      // which the lines below check together with an English item.
      form->Translate();
      SCOPED_TRACE(form->metaObject()->className());
      EXPECT_EQ(palvotest::MissingLanguageKeys(form).join(QLatin1Char('\n')).toStdString(), "");
      EXPECT_EQ(palvotest::HanTexts(form).join(QLatin1Char('\n')).toStdString(), "");
    }
    EXPECT_EQ(banner->cbxSubtitleSpeed->itemText(vtdFast), QStringLiteral("Fast"));
    EXPECT_EQ(banner->cbxSubtitleSpeed->currentIndex(), static_cast<int>(vtdNormal));
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(banner, QStringLiteral("VideoBannerParamForm")));
    // The banner dialog stays on its caption tab from here on, so the later walk with Tab looks
    // for the caption's controls.
    QTest::keyClick(banner->btnSubtitle, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(banner, QStringLiteral("VideoBannerParamForm-caption")));
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(capture, QStringLiteral("VideoCapParamForm-custom")));
    // The values put in are those of custom mode, photographed first. This click goes over to the
    // presets for the second picture.
    capture->cbCustom->click();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(capture, QStringLiteral("VideoCapParamForm")));
  }
  ResetStringTables();

  // Tab reaches every control of the visible page.
  const auto reached = [](QWidget* form, QWidget* start) {
    QSet<QWidget*> seen;
    start->setFocus();
    QWidget* at = start;
    // The walk ends when the focus is back at the start or nowhere. The limit of 60 keeps a focus
    // loop that leaves out the start from running for ever.
    for (int i = 0; i < 60; ++i) {
      seen.insert(at);
      QTest::keyClick(at, Qt::Key_Tab);
      // Asks the form for its own focused child, not the application, because both dialogs are
      // open at the same time.
      at = form->focusWidget();
      if (at == nullptr || at == start) break;
    }
    return seen;
  };
  banner->activateWindow();
  const QSet<QWidget*> bannerReach = reached(banner, banner->btnBanner);
  for (QWidget* control : std::initializer_list<QWidget*>{
           banner->btnSubtitle, banner->cbSubtitleEnabled, banner->memSubtitleText, banner->btnSubtitleFont,
           banner->cbxSubtitleDirection, banner->cbxSubtitleSpeed, banner->btnSubtitleBgColor,
           banner->cbSubtitleBgTransparent, banner->edtSubtitlePercentY, banner->edtSubtitlePercentH,
           banner->btnResoterDefault, banner->btnOk, banner->btnCancel})
    EXPECT_TRUE(bannerReach.contains(control)) << control->objectName().toStdString();
  // Goes back to custom mode, since the three lists are on the custom panel and a hidden control
  // cannot be reached with Tab.
  capture->cbCustom->click();
  capture->activateWindow();
  const QSet<QWidget*> captureReach = reached(capture, capture->cbCustom);
  for (QWidget* control :
       std::initializer_list<QWidget*>{capture->cbxVideoSize, capture->cbxFrameRate, capture->cbxBitRate,
                                       capture->btnOk, capture->btnCancel})
    EXPECT_TRUE(captureReach.contains(control)) << control->objectName().toStdString();
  // Arrow keys move a percentage.
  banner->edtSubtitlePercentY->setFocus();
  // The caption's default position of 9 is far from the upper limit of 100, so one step up is
  // possible.
  const int before = banner->edtSubtitlePercentY->value();
  QTest::keyClick(banner->edtSubtitlePercentY, Qt::Key_Up);
  EXPECT_EQ(banner->edtSubtitlePercentY->value(), before + 1);

  // A change of skin repaints the open dialog's tab buttons.
  const auto tabColour = [&] { return banner->btnBanner->grab().toImage().pixelColor(3, 3); };
  // The colour is taken 3 pixels inside the tab button's corner, away from its text, before the
  // skin changes.
  const QColor light = tabColour();
  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  // The skin change may only mark the widgets for repainting, so pending events are handled before
  // the button is grabbed again.
  QCoreApplication::processEvents();
  const QColor dark = tabColour();
  // The two limits lie apart, 150 and 100, so the test asks for a real change from a light to a
  // dark button and not just for two different colours.
  EXPECT_GT(light.lightness(), 150) << light.name().toStdString();
  EXPECT_LT(dark.lightness(), 100) << dark.name().toStdString();
  // Puts back the default for later tests, as the skin object is shared.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace
}  // namespace quarv::appcoretest
