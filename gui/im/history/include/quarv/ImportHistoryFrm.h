#pragma once

// The history import dialog (modal, owned by the IM main window): after a
// warning, replaces the signed-in user's history with an archive's
// (THistoryArchive builds a new database from it and unpacks its media).
// Only a complete, upgraded database takes the place of the user's, by a
// rename; until then the current history stays as it is. The lists reload
// on TUIIMHistoryImportedMsg.
//
// GUI thread only.

#include "quarv/BaseHistoryFrm.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TImportHistoryForm : public TBaseHistoryForm {
  Q_OBJECT

 public:
  explicit TImportHistoryForm(QWidget* owner = nullptr);
  ~TImportHistoryForm() override;

  void Translate() override;

  // Creates the dialog owned by the window (which must be given), runs it
  // modally and frees it.
  static void Execute(QWidget* owner);

  QUARV_PUBLISHED_TEXT(ResNeedImportSrcFile, QStringLiteral("请选择要导入的历史记录文件。"));
  QUARV_PUBLISHED_TEXT(ResImportHistoryWarning,
                       QStringLiteral("警告: 本操作将清除当前的历史记录，您确定要继续吗？"));
  QUARV_PUBLISHED_TEXT(ResCreateDstFileFailureFmt, QStringLiteral("无法创建文件 %s，导入失败。"));
  QUARV_PUBLISHED_TEXT(ResSrcFileInvalidateFmt, QStringLiteral("%s 不是有效的历史记录文件，导入失败。"));
  QUARV_PUBLISHED_TEXT(ResImportSuccess, QStringLiteral("导入历史记录成功。"));
  QUARV_PUBLISHED_TEXT(ResConfirmStopImport, QStringLiteral("正在导入历史记录，您确定要中止吗？"));
  QUARV_PUBLISHED_TEXT(ResHistoryFileFilter, QStringLiteral("历史记录文件(*.db9)|*.db9|所有文件(*.*)|*.*"));

 protected:
  // Checks the source, asks, and starts the import; the dialog closes with
  // OK when the new history is in place.
  bool CanApply() override;
  void RunFinished(THistoryArchive::TResult result, const THistoryArchive::TRun& run) override;
  QString StopQuestion() const override { return ResConfirmStopImport.Text(); }
  bool BrowseFile(QString& fileName) override;

 private:
  QString m_sourceFile;
  QString m_userDbFile;
};

}  // namespace quarv
