#pragma once

// The sound page: six sound rows (switch, listen, file, browse) and the
// mute box. A switch keeps its state in its "Tag" property (0 off, 1 on).
// The file label shows the path elided in the middle with the whole path as
// its tool tip. Muting disables the rows but keeps their values.
//
// GUI thread only.

#include <array>

#include "quarv/BaseOptionsFram.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace quarv {

class TSysSoundInfo;

class TSysOptionsBasicSoundFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  static constexpr int kRowCount = 6;

  explicit TSysOptionsBasicSoundFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicSoundFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  struct TSoundRow {
    QLabel* lblTitle = nullptr;
    QPushButton* btnSwitch = nullptr;
    QToolButton* btnPlay = nullptr;
    QLabel* lblFile = nullptr;
    QPushButton* btnBrowse = nullptr;
  };

  // The switch's state (its Tag).
  static bool SwitchOn(const QPushButton* button);
  void ToggleSwitch(int row);
  // The row's full path (the label's tool tip).
  QString RowFile(int row) const;
  void SetRowFile(int row, const QString& fileName);
  void PlayRow(int row);
  void BrowseRow(int row);
  // Enables every row control exactly when the mute box is unchecked and
  // refreshes the switch captions.
  void UpdateRowControls();

  QLabel* lblHeaderType;
  QLabel* lblHeaderAudition;
  QLabel* lblHeaderStatus;
  QLabel* lblHeaderFile;
  QWidget* pnlSounds;
  std::array<TSoundRow, kRowCount> Rows;
  QCheckBox* cbDisableAllSound;

  QUARV_PUBLISHED_TEXT(ResSoundType, QStringLiteral("声音类型"));
  QUARV_PUBLISHED_TEXT(ResAudition, QStringLiteral("试听"));
  QUARV_PUBLISHED_TEXT(ResStatus, QStringLiteral("状态"));
  QUARV_PUBLISHED_TEXT(ResSoundFile, QStringLiteral("声音文件"));
  QUARV_PUBLISHED_TEXT(ResSoundFilter, QStringLiteral("声音文件(*.wav)|*.wav|所有文件(*.*)|*.*"));

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TRowStore {
    bool TSysSoundInfo::*enabled;
    QString TSysSoundInfo::*file;
  };
  static const std::array<TRowStore, kRowCount>& Stores();
  void ElideRowFile(int row);
};

}  // namespace quarv
