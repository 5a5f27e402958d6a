#pragma once

// The banner and caption dialog of a camera: the texts drawn into its
// picture, with a scrolling preview. One per device id. It asks the video
// module for both texts' settings; a tab stays disabled until its text's
// settings were reported, and OK sends a text never reported as disabled.
//
// GUI thread only.

#include <QString>
#include <cstdint>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"
#include "quarv/VideoTextParam.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace quarv {

class TGuiTimer;
class TVideoBannerPreview;
class TVideoTextSettingsReportMsg;

class TVideoBannerParamForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The text types of the video module.
  static constexpr int kBannerType = 0;
  static constexpr int kCaptionType = 1;
  // The preview's scroll timer.
  static constexpr int kScrollIntervalMs = 100;

  explicit TVideoBannerParamForm(QWidget* owner = nullptr);
  ~TVideoBannerParamForm() override;

  void Translate() override;

  // Runs the dialog for the device; the open one of the same device id
  // comes forward instead; a video width or height of 0 opens nothing.
  static void Execute(QWidget* owner, const QString& deviceId, const QString& caption, int videoHeight,
                      int videoWidth, bool flag);
  // The dialog of the device id whose modal loop runs; null when none.
  static TVideoBannerParamForm* FindOpen(const QString& deviceId);

  // ---- rules ----
  // "&#x0D;", "&#x0A;" and "&#x09;" (any case, every one) as CR, LF and TAB.
  static QString UnescapeText(const QString& text);
  // Position and height in percent of the picture height.
  struct TPercents {
    double Y = 0;
    double H = 0;
  };
  // A new height, clamped into 0..100; a position below it rises to it.
  static TPercents WithHeight(TPercents current, double height);
  // A new position, raised to the height, then clamped into 0..100.
  static TPercents WithPosition(TPercents current, double position);
  // The defaults "restore defaults" gives a tab (text and Enabled stay).
  static void ApplyDefaults(TVideoTextParam& param, int textType);

  // Prepares a dialog of the device as Execute does, without running it.
  void Setup(const QString& deviceId, int videoHeight, int videoWidth, bool flag);
  // OK's requests: each text enabled with its parameters, else disabled.
  void SendSettings();

  const TVideoTextParam& Banner() const { return m_banner; }
  const TVideoTextParam& Caption() const { return m_caption; }
  QString DeviceID() const { return m_deviceId; }
  bool Flag() const { return m_flag; }
  TVideoBannerPreview* Preview() const { return pbPreview; }

  QToolButton* btnBanner;
  QToolButton* btnSubtitle;
  QStackedWidget* pgSettings;
  QWidget* tsBanner;
  QWidget* tsSubtitle;
  QFrame* pnlPreview = nullptr;
  TVideoBannerPreview* pbPreview = nullptr;

  QCheckBox* cbBannerEnabled;
  QLabel* lblBannerText;
  QPlainTextEdit* memBannerText;
  QPushButton* btnBannerFont;
  QLabel* lblBannerAlign;
  QComboBox* cbxBannerAlign;
  QLabel* lblBannerBgColor;
  QPushButton* btnBannerBgColor;
  QCheckBox* cbBannerBgTransparent;
  QLabel* lblBannerPercentY;
  QSpinBox* edtBannerPercentY;
  QLabel* lblBannerPercentYRange;
  QLabel* lblBannerPercentH;
  QSpinBox* edtBannerPercentH;
  QLabel* lblBannerPercentHRange;

  QCheckBox* cbSubtitleEnabled;
  QLabel* lblSubtitleText;
  QPlainTextEdit* memSubtitleText;
  QPushButton* btnSubtitleFont;
  QLabel* lblSubtitleDirection;
  QComboBox* cbxSubtitleDirection;
  QLabel* lblSubtitleSpeed;
  QComboBox* cbxSubtitleSpeed;
  QLabel* lblSubtitleBgColor;
  QPushButton* btnSubtitleBgColor;
  QCheckBox* cbSubtitleBgTransparent;
  QLabel* lblSubtitlePercentY;
  QSpinBox* edtSubtitlePercentY;
  QLabel* lblSubtitlePercentYRange;
  QLabel* lblSubtitlePercentH;
  QSpinBox* edtSubtitlePercentH;
  QLabel* lblSubtitlePercentHRange;

  QPushButton* btnResoterDefault;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls of one tab and the parameters they edit.
  struct TTab {
    TVideoTextParam* Param;
    QCheckBox* Enabled;
    QPlainTextEdit* Text;
    QPushButton* Font;
    QPushButton* BgColor;
    QCheckBox* BgTransparent;
    QSpinBox* PercentY;
    QSpinBox* PercentH;
    QWidget* Page;
  };
  TTab Tab(int textType);

  void BuildTab(int textType);
  void OnTextSettingsReport(TVideoTextSettingsReportMsg& msg);
  void ReloadTab(int textType);
  void UpdateEnabling(int textType);
  void UpdateRestoreButton();
  void PaintColourButton(int textType);
  void ShowPage(int textType);
  void ChooseFont(int textType);
  void ChooseColour(int textType);
  void PercentHChanged(int textType, int value);
  void PercentYChanged(int textType, int value);
  void RestoreDefaults();
  void LayoutPreview();
  void ScrollTick();
  int64_t NowMs() const;

  TVideoTextParam m_banner;
  TVideoTextParam m_caption;
  QString m_deviceId;
  QSize m_videoSize;
  bool m_flag = false;
  TGuiTimer* tmSubtitleScroll = nullptr;
  int64_t m_startTick = 0;
  QString m_customColours;
  // Set while the controls are filled from the parameters.
  bool m_loading = false;
};

}  // namespace quarv
