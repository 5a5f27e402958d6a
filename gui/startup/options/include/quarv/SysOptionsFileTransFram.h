#pragma once

// The file-transfer page: the default folder received files go to. The
// folder must be writable (a missing one is created by the check); an empty
// text is refused. Also hosted alone by TFileTransSettingsForm.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"
#include "quarv/PublishedText.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarv {

class TSysOptionsFileTransFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsFileTransFrame(QWidget* owner = nullptr);
  ~TSysOptionsFileTransFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool CheckOptions(QWidget*& focusControl, QString& message) override;
  bool IsModified() const override;

  void btnSavePathClick();

  QGroupBox* gbxFileTrans;
  QLabel* lblSavePath;
  QLineEdit* edtSavePath;
  QPushButton* btnSavePath;

  QUARV_PUBLISHED_TEXT(ResSavePathInvalid,
                       QStringLiteral("此目录路径无效或者只读，请重新设置默认的接收文件目录。"));
};

}  // namespace quarv
