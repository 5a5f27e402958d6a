#pragma once

// TCamCtrlFrame: the strip of pan/tilt/zoom buttons at the bottom of a video
// view whose camera has a PTZ camera type (a conference cell, the media
// settings' video page). A left press on a button sends its command for the
// strip's device, the release the matching stop; a right press on an arrow
// sends its slow command. Only the buttons of the commands the video module
// lists for the camera type show. The presets button opens a menu of six
// positions and the dialog that names one (TCamCtrlPositionForm).
//
// The strip shows while a camera type is set and the camera is mine or its
// owner allows remote control. Every button is reachable with Tab and
// pressed with Space; its hint is its accessible name.
//
// GUI thread only.

#include <QMenu>
#include <QToolButton>
#include <memory>

#include "quarv/CamCtrlStripIntf.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TFadexCamCtrlPositionList;
class TVideoCamCtrlCommandsReportMsg;
class TVideoCamCtrlPresetsReportMsg;
class TVideoEnumDeviceMsg;
class TVideoUserDevicesReportMsg;

// A strip button: its press and release commands, and whether it sends
// commands at all (the presets button does not).
class TsSpeedButton : public QToolButton {
  Q_OBJECT

 public:
  // No command.
  static constexpr int kNone = -1;

  explicit TsSpeedButton(QWidget* parent = nullptr);

  bool SendsCommands = true;
  int PressCommand = kNone;
  int ReleaseCommand = kNone;

 Q_SIGNALS:
  void RightPressed();
  void RightReleased();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TCamCtrlFrame : public TCamCtrlStripIntf {
  Q_OBJECT
  // Its texts are in its own section, wherever it sits.
  Q_CLASSINFO("TranslatesItself", "1")

 public:
  // The PTZ command numbers of the strip (the video module's tables).
  static constexpr int kCenter = 1;
  static constexpr int kStop = 10;
  static constexpr int kZoomStop = 13;
  static constexpr int kSetPosition = 15;
  static constexpr int kRecallPosition = 16;
  static constexpr int kPositionCount = 6;
  // Numbers of 32 and above in a command list are ignored.
  static constexpr int kMaxCommand = 32;
  static constexpr int kBarHeight = 18;
  static constexpr int kButtonWidth = 20;

  explicit TCamCtrlFrame(QWidget* owner = nullptr);
  ~TCamCtrlFrame() override;

  void Translate();

  // ---- TCamCtrlStripIntf ----
  void SetDeviceID(const QString& deviceId) override;
  void SetCamType(int camType) override;
  void SetRemotePtz(bool remote) override;
  void SetUserID(int64_t userId) override;

  QString DeviceID() const { return m_deviceId; }
  int CamType() const { return m_camType; }
  bool RemotePtz() const { return m_remotePtz; }
  int64_t OwnerUserID() const { return m_ownerUserId; }
  TFadexCamCtrlPositionList& Positions() const { return *m_positions; }

  // Applies a command list ("6,7,8,9,11,12,1,15,16").
  void ApplyCommands(const QString& commands);
  // The buttons in panel order.
  QList<TsSpeedButton*> Buttons() const;

  TMvsPanel* pnlCamCtrl = nullptr;
  TsSpeedButton* btnCamCtrlUp = nullptr;
  TsSpeedButton* btnCamCtrlDown = nullptr;
  TsSpeedButton* btnCamCtrlLeft = nullptr;
  TsSpeedButton* btnCamCtrlRight = nullptr;
  TsSpeedButton* btnCamCtrlZoomIn = nullptr;
  TsSpeedButton* btnCamCtrlZoomOut = nullptr;
  TsSpeedButton* btnCamCtrlIRS1 = nullptr;
  TsSpeedButton* btnCamCtrlIRS2 = nullptr;
  TsSpeedButton* btnCamCtrlFocus1 = nullptr;
  TsSpeedButton* btnCamCtrlFocus2 = nullptr;
  TsSpeedButton* btnCamCtrlReset = nullptr;
  TsSpeedButton* btnCamCtrlPosition = nullptr;
  QMenu* ppPositions = nullptr;
  QList<QAction*> pmPositions;
  QAction* pmPositioinSettings = nullptr;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void UpdateVisibility();
  void RefreshFromRegistry();
  void RefreshCaptions();
  bool IsMyDevice() const;
  void Press(TsSpeedButton* button);
  void Release(TsSpeedButton* button);
  void RightPress(TsSpeedButton* button);
  void RightRelease(TsSpeedButton* button);
  void btnCamCtrlPositionClick();
  void pmPosition1Click(int number);
  void pmPositioinSettingsClick();
  void OnUserDevices(TVideoUserDevicesReportMsg& msg);
  void OnEnumDevices(TVideoEnumDeviceMsg& msg);
  void OnPresets(TVideoCamCtrlPresetsReportMsg& msg);
  void OnCommands(TVideoCamCtrlCommandsReportMsg& msg);

  int m_camType = 0;
  QString m_deviceId;
  std::unique_ptr<TFadexCamCtrlPositionList> m_positions;
  bool m_remotePtz = false;
  int64_t m_ownerUserId = 0;
  // The last command list applied, kept for the presets button's rule.
  QString m_commands;
};

}  // namespace quarv
