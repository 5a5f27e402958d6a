#pragma once

// The video page of the media settings: my cameras, a live preview of the
// chosen one, and the capture-parameter, banner and camera-control dialogs
// of that camera. Apply makes the chosen camera the default; Revert sends
// the stored default back.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quarv {

class TCamCtrlStripIntf;
class TFadexVideoDevice;
class TMvsPanel;
class TVideoEnumDeviceMsg;
class TVideoViewIntf;

class TVideoSettingsFrame : public TBaseFrame {
  Q_OBJECT

 public:
  explicit TVideoSettingsFrame(QWidget* owner = nullptr);
  ~TVideoSettingsFrame() override;

  void Translate() override;

  // Refills the list; keeps the selected camera when it is still there,
  // else takes the default one and opens it unless the preview is open.
  void RefreshDevices();
  // Opens the preview of the selected camera.
  void OpenSelected();
  // The three buttons work exactly while the preview shows a picture.
  void UpdateButtons();
  void Apply();
  void Revert();
  bool CanApply() const { return true; }

  TVideoViewIntf* VideoView() const { return m_view; }
  TCamCtrlStripIntf* CamCtrlStrip() const { return m_strip; }

  QLabel* lblVideoDevices;
  QComboBox* cbxVideoDevices;
  TMvsPanel* pnlVideoView;
  QLabel* lblInfo;
  QPushButton* btnCapParam;
  QPushButton* btnBanner;
  QPushButton* btnCamSettings;

  QUARV_PUBLISHED_TEXT(ResStartOpenVideo, QStringLiteral("正在启动视频组件，请稍候......"));
  QUARV_PUBLISHED_TEXT(ResVideoOpenSuccess, QStringLiteral("视频组件启动成功！"));
  QUARV_PUBLISHED_TEXT(
      ResVideoOpenError,
      QStringLiteral("启动摄像头失败，请检查驱动程序是否正确，或者有别的应用程序在占用此设备。"));

 private:
  // The camera of the selected item when it is still in my list.
  TFadexVideoDevice* SelectedDevice() const;
  // My camera of the preview; null when it is not in my list.
  TFadexVideoDevice* PreviewDevice() const;
  QString DialogCaption(const TFadexVideoDevice& device, const QPushButton* button) const;
  void OnVideoWindowReport();
  void OnEnumDevices(TVideoEnumDeviceMsg& msg);
  void CapParamClick();
  void BannerClick();
  void CamSettingsClick();

  // What the status line says, kept so that a language change rewrites it.
  enum class TStatus { None, Starting, Success, Error };
  void SetStatus(TStatus status);

  TStatus m_status = TStatus::None;
  TVideoViewIntf* m_view = nullptr;
  TCamCtrlStripIntf* m_strip = nullptr;
};

}  // namespace quarv
