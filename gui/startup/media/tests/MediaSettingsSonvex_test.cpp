// The media settings dialog against the real audio module (Sonvex.so and its
// audio library on SDL's dummy driver): the devices it reports fill the
// lists, its level reports reach the sliders, and Cancel gives it back the
// switches it had.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "MediaSettingsTest.h"
#include "quarv/AudioApi.h"
#include "quarv/AudioSettingsFram.h"
#include "quarv/IconButton.h"
#include "quarv/MediaSettingsFrm.h"
#include "quarv/VolumeTrackBar.h"

namespace quarv::mediatest {
namespace {

class MediaSettingsSonvexTest : public MediaTest {};

TEST_F(MediaSettingsSonvexTest, TheModulesDevicesLevelsAndRevert) {
  ASSERT_TRUE(m_app->Modules().HasAudio);
  ASSERT_FALSE(m_app->Modules().HasVideo);
  int enumerations = 0;
  int levels = 0;
  int properties = 0;
  TAudioPropertiesReportMsg reported;
  QObject owner;
  m_app->Bus().AddListener<TAudioEnumDeviceMsg>(&owner, [&](TAudioEnumDeviceMsg&) { ++enumerations; });
  m_app->Bus().AddListener<TAudioMicCurrentLevelReportMsg>(
      &owner, [&](TAudioMicCurrentLevelReportMsg&) { ++levels; });
  m_app->Bus().AddListener<TAudioPropertiesReportMsg>(&owner, [&](TAudioPropertiesReportMsg& msg) {
    ++properties;
    reported.AGC = msg.AGC;
    reported.AEC = msg.AEC;
    reported.NS = msg.NS;
  });
  // SDL's dummy driver offers one device each way; an enumeration the
  // module made while its audio library was still starting may list none,
  // so an empty answer asks again.
  int asked = 0;
  auto listed = [this] {
    return Me()->AudioDeviceIn().DeviceList().GetCount() > 0 &&
           Me()->AudioDeviceOut().DeviceList().GetCount() > 0;
  };
  ASSERT_TRUE(ProcessUntil([&] {
    if (listed()) return true;
    if (enumerations >= asked && asked < 50) {
      ++asked;
      m_app->CmdSenders().Audio().EnumDevices();
    }
    return false;
  }));
  const int inputs = Me()->AudioDeviceIn().DeviceList().GetCount();
  const int outputs = Me()->AudioDeviceOut().DeviceList().GetCount();

  QPointer<TMediaSettingsForm> form = TMediaSettingsForm::ShowSettings(false);
  ASSERT_TRUE(ProcessUntil([&] { return form->AudioPage() != nullptr; }));
  TAudioSettingsFrame* page = form->AudioPage();
  // Without a video module there is no video page to switch to.
  EXPECT_EQ(form->VideoPage(), nullptr);
  EXPECT_TRUE(form->btnVideo->isHidden());
  EXPECT_EQ(page->cbxAudioIn->count(), inputs + 1);
  EXPECT_EQ(page->cbxAudioOut->count(), outputs + 1);
  for (int i = 0; i < inputs; ++i)
    EXPECT_EQ(page->cbxAudioIn->itemText(i), Me()->AudioDeviceIn().DeviceList().GetItem(i)->GetDisplayName());

  // The module answers the switches and, while the test runs, reports levels.
  ASSERT_TRUE(ProcessUntil([&] { return properties > 0; }));
  const bool agc = page->cbAGC->isChecked();
  EXPECT_EQ(agc, reported.AGC);
  // A level report enables the slider the test disabled.
  ASSERT_TRUE(ProcessUntil([&] { return levels > 0; }));
  EXPECT_TRUE(ProcessUntil([&] { return page->trbMicMaxVolume->isEnabled(); }));
  EXPECT_LE(page->trbMicMaxVolume->Level(), page->trbMicMaxVolume->value());

  // A live change, then Cancel: the module has its first switches again.
  page->cbAGC->click();
  form->btnCancel->click();
  ASSERT_TRUE(ProcessUntil([&] { return form.isNull(); }));
  const int before = properties;
  TAudioApi::AudioGetProperties();
  ASSERT_TRUE(ProcessUntil([&] { return properties > before; }));
  EXPECT_EQ(reported.AGC, agc);
}

}  // namespace
}  // namespace quarv::mediatest
