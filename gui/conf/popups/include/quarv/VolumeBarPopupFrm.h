#pragma once

// TVolumeBarPopupForm: the drop-down of a microphone (kind 0) or speaker
// (kind 1) with a vertical volume bar and a mute box. The handle shows the
// device's maximum volume and is dragged (or the bar clicked) to set it;
// the column shows the current level; the box mutes the device. Changes go
// to the audio module, and the popup shows what the module last reported:
// a mute click waits for the mute report, and a refresh never sends a
// command of its own.
//
// Bar geometry: the handle travels the bar height minus its own, 100
// pixels, so handle top = 100 - volume; the level column stands half a
// handle above the bar's bottom.
//
// Keyboard, while it is open (it never takes the focus): Up and Down (Page
// Up and Page Down by ten) move the maximum volume, M ticks the mute box,
// Escape closes the popup.
//
// GUI thread only.

#include <QCheckBox>
#include <cstdint>

#include "quarv/BasePopupFrm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TAudioMicCurrentLevelReportMsg;
class TAudioMicMaxVolumeReportMsg;
class TAudioMicMuteChangedMsg;
class TAudioSpkCurrentLevelReportMsg;
class TAudioSpkMaxVolumeReportMsg;
class TAudioSpkMuteChangedMsg;

class TVolumeBarPopupForm : public TBasePopupForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 60;
  static constexpr int kHeight = 140;
  static constexpr int kBarTop = 4;
  static constexpr int kBarWidth = 25;
  static constexpr int kBarHeight = 110;
  static constexpr int kHandleWidth = 18;
  static constexpr int kHandleHeight = 10;
  static constexpr int kColumnLeft = 1;
  static constexpr int kColumnWidth = 5;
  static constexpr int kMaxVolume = 100;
  // One Page Up or Page Down.
  static constexpr int kVolumePage = 10;

  enum TDeviceKind { kMicrophone = 0, kSpeaker = 1 };

  TVolumeBarPopupForm(QWidget* owner, int deviceKind, int64_t groupId);
  ~TVolumeBarPopupForm() override;

  void Translate() override;
  void Popup(int x, int y, QObject* source, QScreen* monitor) override;
  // The bar shows the last reports (nothing while dragging).
  void RefreshBar();

  int MaxVolume() const { return FMaxVolume; }
  bool Muted() const { return FMuted; }
  int CurrVolume() const { return FCurrVolume; }
  bool Dragging() const { return FDragging; }

  // The user's actions.
  void cbMutedClick();
  // A click on the bar at a height in the bar's coordinates.
  void pnlVolumeClick(int y);
  void btnMaxVolumeMouseDown(Qt::MouseButton button, int y);
  void btnMaxVolumeMouseMove(int y);
  void btnMaxVolumeMouseUp();

  TMvsPanel* pnlClient = nullptr;
  QCheckBox* cbMuted = nullptr;
  TMvsPanel* pnlVolume = nullptr;
  TMvsPanel* pnlCurrVolume = nullptr;
  // The handle: a skinned panel, so that no button style changes its size.
  TMvsPanel* btnMaxVolume = nullptr;

  QUARV_PUBLISHED_TEXT(ResMicrophone, QStringLiteral("麦克风"));
  QUARV_PUBLISHED_TEXT(ResSpeaker, QStringLiteral("扬声器"));

 Q_SIGNALS:
  void OnMaxVolumeChange(TVolumeBarPopupForm* sender);
  void OnMuteChange(TVolumeBarPopupForm* sender);
  void OnCurrVolumeChange(TVolumeBarPopupForm* sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The box set without its click running.
  void SetMutedBox(bool muted);
  void ClearMuteBox();
  void SendMaxVolume();
  void SetCurr(int value);
  void SetMax(int volume);
  void SetMutedReport(bool muted);
  // A key while open; true when it was the popup's.
  bool HandleKey(int key);
  void OnMicLevel(TAudioMicCurrentLevelReportMsg& msg);
  void OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg);
  void OnMicMax(TAudioMicMaxVolumeReportMsg& msg);
  void OnSpkMax(TAudioSpkMaxVolumeReportMsg& msg);
  void OnMicMute(TAudioMicMuteChangedMsg& msg);
  void OnSpkMute(TAudioSpkMuteChangedMsg& msg);

  int64_t FGroupID = 0;
  int64_t FUserID = 0;
  int FDeviceKind = 0;
  int FMaxVolume = 0;
  int FCurrVolume = 0;
  bool FMuted = false;
  bool FDragging = false;
  int FDragStartY = 0;
};

}  // namespace quarv
