#pragma once

// The capture-parameter dialog of a camera: frame size, frame rate and bit
// rate, as one of three presets or custom values. One per device id.
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QStackedLayout;

namespace quarv {

class TFadexVideoDevice;

// Size, frame rate (frames a second) and bit rate (kbit/s) of a capture.
struct TVideoCapValues {
  int Width = 0;
  int Height = 0;
  int FrameRate = 0;
  int BitRate = 0;
  bool operator==(const TVideoCapValues&) const = default;
};

class TVideoCapParamForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The presets, in the order of their radios.
  enum TQuality { qHigh, qMedium, qLow };

  explicit TVideoCapParamForm(QWidget* owner = nullptr);
  ~TVideoCapParamForm() override;

  void Translate() override;

  // Runs the dialog for the device (modal); the open one of the same device
  // id comes forward instead. OK sends the local or the remote parameters.
  static void Execute(QWidget* owner, const TFadexVideoDevice& device, const QString& caption, bool local,
                      int64_t userId);
  // Closes an open capture-parameter dialog, if any.
  static void CloseOpen();
  // The dialog of the device id whose modal loop runs; null when none.
  static TVideoCapParamForm* FindOpen(const QString& deviceId);

  // ---- the fixed lists and how their texts read ----
  static const QStringList& VideoSizeTexts();
  static const QStringList& FrameRateTexts();
  static const QStringList& BitRateTexts();
  // Width and height: the numbers before and after the first "x"; false
  // when the text holds no "x".
  static bool ParseVideoSize(const QString& text, int& width, int& height);
  // The number before the first blank, times 1024 when the text holds "M".
  static int ParseBitRate(const QString& text);
  static TVideoCapValues PresetValues(TQuality quality);
  // The preset the values equal exactly; -1 for none.
  static int PresetOf(const TVideoCapValues& values);
  // The radio the width checks: low up to 320, high above 720, else medium.
  static TQuality QualityForWidth(int width);

  // Sets the values and shows them (the open-time choice of preset or
  // custom mode included).
  void SetValues(const TVideoCapValues& values);
  TVideoCapValues Values() const { return m_values; }
  QString DeviceID() const { return m_deviceId; }
  int64_t UserID() const { return m_userId; }

  QWidget* pnlCheckBox;
  QCheckBox* cbCustom;
  QWidget* pnlGeneral;
  QRadioButton* rbHighQuality;
  QRadioButton* rbMidQuality;
  QRadioButton* rbLowQuality;
  QLabel* lblComment;
  QWidget* pnlCustom;
  QLabel* lblVideoSize;
  QComboBox* cbxVideoSize;
  QLabel* lblFrameRate;
  QComboBox* cbxFrameRate;
  QLabel* lblFrameRateUnit;
  QLabel* lblBitRate;
  QComboBox* cbxBitRate;

  QUARV_PUBLISHED_TEXT(ResVideoCapParamsFmt,
                       QStringLiteral("视频大小: %dx%d\r\n\r\n帧率: %d 帧/秒\r\n\r\n带宽: %s"));

 private:
  void cbCustomClick();
  // A list or a radio changed: read the controls, then show the values.
  void ControlsChanged();
  void ReadControls();
  void ShowValues();
  void FitToContents();

  QString m_deviceId;
  int64_t m_userId = 0;
  bool m_local = true;
  TVideoCapValues m_values;
  QStackedLayout* m_panels = nullptr;
  // Set while the controls are filled from the values.
  bool m_showing = false;
};

}  // namespace quarv
