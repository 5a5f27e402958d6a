#pragma once

// The audio page of the media settings: sound input and output devices,
// their maximum volumes with the live level, and the processing switches.
// It works live: while it exists the devices run a test and every change
// goes to the audio module at once. Apply makes the choice the default;
// Revert sends back what was in force when the page opened, leaving out
// any value the module never reported.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace quarv {

class TAudioEnumDeviceMsg;
class TAudioMicCurrentLevelReportMsg;
class TAudioMicMaxVolumeReportMsg;
class TAudioPropertiesReportMsg;
class TAudioSpkCurrentLevelReportMsg;
class TAudioSpkMaxVolumeReportMsg;
class TFadexAudioInOut;
class TFadexDevice;
class TVolumeTrackBar;

class TAudioSettingsFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kVolumeMin = 0;
  static constexpr int kVolumeMax = 100;
  static constexpr int kVolumeStart = 50;

  explicit TAudioSettingsFrame(QWidget* owner = nullptr);
  ~TAudioSettingsFrame() override;

  void Translate() override;

  // (Re)starts the device test with the selected devices.
  void StartTest();
  // OK: the tested devices become the default; switches and volumes sent.
  void Apply();
  // Cancel: the devices, switches and volumes in force at opening sent back.
  void Revert();
  bool CanApply() const { return true; }
  // Repaints the lists and sliders (after the page is shown again).
  void RepaintControls();

  bool Testing() const { return m_testing; }
  QString TestInID() const { return m_testInId; }
  QString TestOutID() const { return m_testOutId; }
  QString OrigInID() const { return m_origInId; }
  QString OrigOutID() const { return m_origOutId; }
  int OrigMicVolume() const { return m_origMicVolume; }
  int OrigSpkVolume() const { return m_origSpkVolume; }

  QLabel* lblAudioIn;
  QComboBox* cbxAudioIn;
  QLabel* imgMicSettings;
  TVolumeTrackBar* trbMicMaxVolume;
  QLabel* lblAudioOut;
  QComboBox* cbxAudioOut;
  QLabel* imgSpkSettings;
  TVolumeTrackBar* trbSpkMaxVolume;
  QCheckBox* cbAGC;
  QCheckBox* cbAEC;
  QCheckBox* cbNS;
  QLabel* lblTip;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A switch value and whether the module reported it.
  struct TReported {
    bool value = false;
    bool known = false;
  };

  // Devices in list order, then "disabled"; selected: the defaults in force
  // at opening, or with keepChoice the choice made while it still exists.
  void FillLists(bool keepChoice);
  // The device of the selected item when it is still in the list; null for
  // "disabled" or no selection.
  static TFadexDevice* SelectedDevice(const QComboBox* box, const TFadexAudioInOut& devices);
  void UpdateSliderEnabled();
  void SendSliderPosition(TVolumeTrackBar* slider);
  void SendProperties();

  void OnEnumDevices(TAudioEnumDeviceMsg& msg);
  void OnMicVolume(TAudioMicMaxVolumeReportMsg& msg);
  void OnSpkVolume(TAudioSpkMaxVolumeReportMsg& msg);
  void OnMicLevel(TAudioMicCurrentLevelReportMsg& msg);
  void OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg);
  void OnProperties(TAudioPropertiesReportMsg& msg);

  bool m_testing = false;
  QString m_testInId;
  QString m_testOutId;
  QString m_origInId;
  QString m_origOutId;
  int m_origMicVolume = -1;
  int m_origSpkVolume = -1;
  TReported m_origAGC;
  TReported m_origAEC;
  TReported m_origNS;
};

}  // namespace quarv
