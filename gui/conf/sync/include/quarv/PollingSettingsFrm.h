#pragma once

// TPollingSettingsForm: the settings of a video polling, the conference's
// (from the title bar) or one inside a mixed video: how many videos a turn
// shows, automatic turns and their interval or manual ones (Ctrl+Up and
// Ctrl+Down), my own cameras or not, and every camera or the chosen ones
// (the device list, toggled with Space or a click on an item's box).
// ShowPollingSettings edits a TVideoPollingInfo and answers whether the
// user confirmed.
//
// GUI thread only.

#include <QList>
#include <QStringList>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace quarv {

class TVideoPollingInfo;

// One line of the device list: a member's camera.
struct TUserDeviceItem {
  bool Checked = false;
  QString DeviceID;
  QString DeviceName;
  bool FirstDevice = false;
  int64_t UserID = 0;
  QString UserName;
};

class TPollingSettingsForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The interval field's range in seconds and the count's at most.
  static constexpr int kMinInterval = 8;
  static constexpr int kMaxInterval = 999;
  static constexpr int kMaxCount = 100;
  // The dialog's width with and without the device list.
  static constexpr int kWideWidth = 680;
  static constexpr int kNarrowWidth = 400;

  explicit TPollingSettingsForm(QWidget* owner = nullptr);

  void Translate() override;
  bool CanApply() override;

  // Loads the settings, restricts the mode and the count, and fills the list.
  void Setup(const TVideoPollingInfo& info, bool autoOnly, bool includeMixedMembers, int maxCount);
  // Stores what the dialog shows.
  void Store(TVideoPollingInfo& info) const;
  // The largest polling count the dialog takes.
  int MaxPollingCount() const { return m_maxCount; }
  const QList<TUserDeviceItem>& Items() const { return m_items; }

  QUARV_PUBLISHED_TEXT(ResPleaseSelectDevices, QStringLiteral("请选择要轮循的用户。"));
  QUARV_PUBLISHED_TEXT(ResSelectDevicesLessThanPollingCount,
                       QStringLiteral("指定的用户视频数小于轮循数量，您确定要继续吗？"));
  QUARV_PUBLISHED_TEXT(ResAvailableDevicesLessThanPollingCount,
                       QStringLiteral("可用的用户视频数小于轮循数量，您确定要继续吗？"));

  QGroupBox* gbxSettings = nullptr;
  QLabel* lblPollingCount = nullptr;
  QSpinBox* edtPollingCount = nullptr;
  QLabel* lblPollingCountRange = nullptr;
  QRadioButton* rbAutoMode = nullptr;
  QLabel* lblAutoInterval1 = nullptr;
  QSpinBox* edtAutoInterval = nullptr;
  QLabel* lblAutoInterval1Unit = nullptr;
  QLabel* lblAutoInterval2 = nullptr;
  QRadioButton* rbManualMode = nullptr;
  QLabel* lblManualHotkeyHint = nullptr;
  QCheckBox* cbIncludeLocal = nullptr;
  QCheckBox* cbUsers = nullptr;
  QWidget* pnlSpace = nullptr;
  QGroupBox* gbxUsers = nullptr;
  QListWidget* lvDevices = nullptr;

 private:
  void FillDevices();
  void UpdateModes();
  void UpdateSize();
  // Typed values beyond the range become its end.
  void CorrectCount(int value);
  void CorrectInterval(int value);

  QList<TUserDeviceItem> m_items;
  QStringList m_chosen;
  bool m_includeMixedMembers = false;
  int m_maxCount = kMaxCount;
};

// The modal dialog over info; maxCount 0 keeps the count's own limit.
bool ShowPollingSettings(QWidget* owner, TVideoPollingInfo& info, bool autoOnly, bool includeMixedMembers,
                         int maxCount);

}  // namespace quarv
