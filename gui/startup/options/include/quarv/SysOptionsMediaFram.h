#pragma once

// The voice and video page: two buttons that open the media settings (the
// voice page or the video page) through the window openers registry, unless
// a call or application sharing is going on. The voice group shows when the
// audio module is present, the video group when the video module is, the
// spacer only when both are. No stored settings.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace quarv {

class TSysOptionsMediaFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsMediaFrame(QWidget* owner = nullptr);
  ~TSysOptionsMediaFrame() override;

  static QString GetTitle();
  void Translate() override;

  void OpenSettings(bool videoPage);

  QGroupBox* gbxAudio;
  QLabel* lblAudio;
  QPushButton* btnAudioSettings;
  QWidget* pnlSpace;
  QGroupBox* gbxVideo;
  QLabel* lblVideo;
  QPushButton* btnVideoSettings;
};

}  // namespace quarv
