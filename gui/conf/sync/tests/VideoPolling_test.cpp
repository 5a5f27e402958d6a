// The polling settings dialog (the count's range, the interval's limit, the
// mode of a mixed video, the checks on OK) and the polling inside a mixed
// video (its turns wrapping round, the panels emptied at the start).

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "ConfTest.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FadexDevice.h"
#include "quarv/MixerVideoPolling.h"
#include "quarv/MixerVideoPollingList.h"
#include "quarv/MixerVideoTemplateList.h"
#include "quarv/PollingSettingsFrm.h"
#include "quarv/VideoMixerPanelList.h"

namespace quarv::conftest {
namespace {

// Looks through the top-level widgets for a settings dialog that is showing. A hidden one is
// passed over, so a form that is closed but not yet deleted is not mistaken for the current one.
// Null when there is none, which Run turns into a test failure.
TPollingSettingsForm* OpenSettings() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TPollingSettingsForm*>(widget); dialog && dialog->isVisible())
      return dialog;
  return nullptr;
}

// Puts four cameras into one conference: A and B are Bob's, C is Carol's and "mine" is Alice's.
// The turns and device lists expected below follow from this set, so a camera added here changes
// them.
class VideoPollingTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    // The fixture owns the conference and the application gets a bare pointer, so TearDown takes
    // it back with SetConf(nullptr) before m_conf is destroyed.
    m_conf = std::make_unique<TConf>();
    m_conf->ConfID = kConfId;
    m_app->Conf().SetConf(m_conf.get());
    m_owner = std::make_unique<QWidget>();
    m_owner->show();
    // Me(), bob and carol exist only after ConfTest::SetUp, which creates the application anew and
    // logs in.
    for (auto [user, id] :
         {std::pair{bob, "A"}, std::pair{bob, "B"}, std::pair{carol, "C"}, std::pair{m_app->Me(), "mine"}}) {
      auto device = std::make_unique<TFadexVideoDevice>();
      device->id = QString::fromLatin1(id);
      device->desc = QStringLiteral("Camera ") + device->id;
      device->videotype = 1;
      user->VideoDeviceIn().DeviceList().Add(std::move(device));
    }
    for (TUser* user : {m_app->Me(), bob, carol}) m_app->Conf().EnteredMembers().Add(user);
  }
  void TearDown() override {
    // Pollings are stopped first, while the members and the conference are still in place; the
    // users leave the member list before the base fixture takes its own state down.
    MixerVideoPollings().StopAll();
    for (TUser* user : {m_app->Me(), bob, carol}) m_app->Conf().EnteredMembers().Remove(user);
    m_owner.reset();
    m_app->Conf().SetConf(nullptr);
    ConfTest::TearDown();
  }
  bool Run(TVideoPollingInfo& info, bool autoOnly, int maxCount,
           const std::function<void(TPollingSettingsForm*)>& answer) {
    // Queued before the dialog opens, because ShowPollingSettings returns only once the dialog has
    // closed. The answer therefore has to close it, with OK or Cancel, or the test would hang.
    QTimer::singleShot(0, [answer] {
      TPollingSettingsForm* dialog = OpenSettings();
      // A failed ASSERT leaves only this lambda, not the test that called Run.
      ASSERT_NE(dialog, nullptr);
      answer(dialog);
    });
    return ShowPollingSettings(m_owner.get(), info, autoOnly, false, maxCount);
  }
  static void Type(QSpinBox* edit, const QString& text) {
    // With the old text selected, the first key replaces it instead of adding digits to it. Real
    // key events are sent so that the edit's own range handling is tested, which setValue would
    // not show.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Returns the mixer requests in the order they were made, so the tests can check that a removal
  // comes before the additions.
  QStringList Mixing(const std::function<void()>& action) {
    QStringList made;
    for (const QString& line :
         appcoretest::RequestTexts(Recorder(), action, {"VideoMixerAddDevice", "VideoMixerRemoveDevice"}))
      if (line.startsWith(QStringLiteral("VideoMixer"))) made << line;
    return made;
  }

  std::unique_ptr<TConf> m_conf;
  std::unique_ptr<QWidget> m_owner;
};

// The settings go in as manual with autoOnly set; the dialog must start in automatic mode and
// write that mode back on OK.
TEST_F(VideoPollingTest, AMixedVideosSettingsOfferItsPanelCountAndAutomaticTurnsOnly) {
  auto info = New<TVideoPollingInfo>();
  info->PollingMode = vpmManual;
  info->AutoInterval = 30;
  const bool ok = Run(*info, true, 4, [](TPollingSettingsForm* d) {
    EXPECT_EQ(d->lblPollingCountRange->text(), QStringLiteral("[1 - 4]"));
    EXPECT_FALSE(d->rbManualMode->isVisible());
    EXPECT_FALSE(d->lblManualHotkeyHint->isVisible());
    EXPECT_TRUE(d->rbAutoMode->isChecked());
    EXPECT_TRUE(d->edtAutoInterval->isEnabled());
    // 1200 is over the limit and ends as kMaxInterval, 999 in the result below; likewise a count
    // of 7 ends as 4, the maximum passed to Run.
    Type(d->edtAutoInterval, QStringLiteral("1200"));
    EXPECT_EQ(d->edtAutoInterval->value(), TPollingSettingsForm::kMaxInterval);
    Type(d->edtPollingCount, QStringLiteral("7"));
    EXPECT_EQ(d->edtPollingCount->value(), 4);
    // The device list shows only while members are chosen.
    EXPECT_FALSE(d->gbxUsers->isVisible());
    d->btnOk->click();
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(info->PollingMode, vpmAuto);
  EXPECT_EQ(info->AutoInterval, 999);
  EXPECT_EQ(info->PollingCount, 4);
}

TEST_F(VideoPollingTest, OkChecksTheChosenAndTheAvailableVideosAgainstTheCount) {
  auto info = New<TVideoPollingInfo>();
  info->PollingAll = false;
  // Leaves Alice's own camera out, so three cameras can be chosen: A, B and C.
  info->IncludeLocal = false;
  info->PollingCount = 3;
  // Nothing chosen: refused with the request to choose; then two of three
  // videos chosen: the question first, No keeps the dialog, Yes closes it.
  const bool ok = Run(*info, false, 0, [this](TPollingSettingsForm* d) {
    EXPECT_TRUE(d->gbxUsers->isVisible());
    EXPECT_EQ(d->width(), TPollingSettingsForm::kWideWidth);
    // Bob's second camera carries its description to tell it from his first. The order matters
    // below: row 0 is A and row 2 is C.
    QStringList lines;
    for (int i = 0; i < d->lvDevices->count(); ++i) lines << d->lvDevices->item(i)->text();
    EXPECT_EQ(lines, (QStringList{"Bob", "Bob - Camera B", "Carol"}));
    boxes.clear();
    d->btnOk->click();
    EXPECT_EQ(boxes, QStringList{d->ResPleaseSelectDevices.Text()});
    EXPECT_TRUE(d->isVisible());
    // The first row is ticked by keyboard, which needs the focus and a current row; the other is
    // ticked directly.
    d->lvDevices->setFocus();
    d->lvDevices->setCurrentRow(0);
    QTest::keyClick(d->lvDevices, Qt::Key_Space);
    d->lvDevices->item(2)->setCheckState(Qt::Checked);
    // The fixture's RunDialog hook clicks this button in each message box and records the box's
    // text in boxes.
    confirmAnswer = QMessageBox::No;
    boxes.clear();
    d->btnOk->click();
    EXPECT_EQ(boxes, QStringList{d->ResSelectDevicesLessThanPollingCount.Text()});
    EXPECT_TRUE(d->isVisible());
    confirmAnswer = QMessageBox::Yes;
    d->btnOk->click();
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(info->PolledUsers, (QStringList{"A", "C"}));
  EXPECT_FALSE(info->PollingAll);
  // Every camera, fewer free ones than the count: the other question.
  info->PollingAll = true;
  info->PollingCount = 5;
  // Five are wanted and only A, B and C are free. No leaves the dialog open, so Cancel has to end
  // it, and Run returns false.
  EXPECT_FALSE(Run(*info, false, 0, [this](TPollingSettingsForm* d) {
    confirmAnswer = QMessageBox::No;
    boxes.clear();
    d->btnOk->click();
    EXPECT_EQ(boxes, QStringList{d->ResAvailableDevicesLessThanPollingCount.Text()});
    d->btnCancel->click();
  }));
  confirmAnswer = QMessageBox::Yes;
}

TEST_F(VideoPollingTest, AMixedVideosTurnsWrapRoundAndStartingEmptiesThePanels) {
  TVideoMixerPanelList panels;
  panels.RowCount = 2;
  panels.ColCount = 2;
  for (int position = 1; position <= 4; ++position) {
    auto panel = New<TVideoMixerPanel>();
    panel->SetPosition(position);
    panels.Add(std::move(panel));
  }
  // The last of the four panels already shows Bob's camera B, so Start has to remove it there
  // before B can appear in panel 2.
  panels.GetItem(3)->SetUserID(kBobId);
  panels.GetItem(3)->SetDeviceID(QStringLiteral("B"));
  TMixerVideoPolling* polling = MixerVideoPollings().GetOrCreate(QStringLiteral("mixer-p"));
  EXPECT_EQ(MixerVideoPollings().GetOrCreate(QStringLiteral("mixer-p")), polling);
  // Two of the four panels take turns; the other two stay empty.
  polling->Info().PollingCount = 2;
  polling->Info().IncludeLocal = false;
  polling->Info().AutoInterval = 10;
  EXPECT_EQ(Mixing([&] { polling->Start(panels); }),
            (QStringList{"VideoMixerRemoveDevice(mixer-p|8102|B)", "VideoMixerAddDevice(mixer-p|8102|A|1)",
                         "VideoMixerAddDevice(mixer-p|8102|B|2)"}));
  const auto shown = [&] {
    QStringList ids;
    for (int i = 0; i < polling->Panels().GetCount(); ++i) ids << polling->Panels().GetItem(i)->DeviceID();
    return ids;
  };
  EXPECT_EQ(shown(), (QStringList{"A", "B", "", ""}));
  // The next turn on the timer: C is new, then the cycle starts again with A.
  EXPECT_EQ(Mixing([&] { m_clock.Advance(10000); }),
            (QStringList{"VideoMixerRemoveDevice(mixer-p|8102|B)", "VideoMixerAddDevice(mixer-p|8103|C|2)"}));
  EXPECT_EQ(shown(), (QStringList{"A", "C", "", ""}));
  // A step by hand goes on from the same place: B and C are due, C keeps panel 2 and B replaces A
  // in panel 1.
  Mixing([&] { polling->Step(); });
  EXPECT_EQ(shown(), (QStringList{"B", "C", "", ""}));
  EXPECT_TRUE(polling->Active());
  polling->Stop();
  // Three intervals pass without a request, and after Stop a step by hand sends nothing either.
  EXPECT_EQ(Mixing([&] { m_clock.Advance(30000); }), QStringList());
  EXPECT_EQ(Mixing([&] { polling->Step(); }), QStringList());
  // Find, unlike GetOrCreate, does not make a polling for an unknown id.
  EXPECT_EQ(MixerVideoPollings().Find(QStringLiteral("other")), nullptr);
}

TEST_F(VideoPollingTest, EveryTextIsTranslatedAndTheDialogIsDrawnInEverySkin) {
  auto* dialog = CreateForm<TPollingSettingsForm>(m_owner.get());
  EXPECT_EQ(palvotest::MissingLanguageKeys(dialog), QStringList());
  delete dialog;
  {
    // The dialog is built and deleted inside the scope, so that it takes its texts from the
    // English table.
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    dialog = CreateForm<TPollingSettingsForm>(m_owner.get());
    EXPECT_EQ(palvotest::HanTexts(dialog), QStringList());
    delete dialog;
  }
  auto info = New<TVideoPollingInfo>();
  // Choosing members makes the device list visible, so the pictures show the dialog with it.
  info->PollingAll = false;
  info->PolledUsers = QStringList{QStringLiteral("B")};
  SaveScreenshots(
      QStringLiteral("polling-settings"),
      [&]() -> QWidget* {
        auto* shown = CreateForm<TPollingSettingsForm>(m_owner.get());
        shown->Setup(*info, false, false, 0);
        shown->show();
        return shown;
      },
      [](QWidget* window) { delete window; });
}

}  // namespace
}  // namespace quarv::conftest
