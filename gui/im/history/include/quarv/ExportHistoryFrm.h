#pragma once

// The history export dialog (modal, owned by the IM main window): writes
// the signed-in user's database and received pictures and voice messages
// into one archive file (THistoryArchive). A relative name is taken from
// the home folder and a name without extension gets ".db9". A read-only
// destination, or the user's own database, is refused as in use; a
// stopped export deletes its half-written archive.
//
// GUI thread only.

#include "quarv/BaseHistoryFrm.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TExportHistoryForm : public TBaseHistoryForm {
  Q_OBJECT

 public:
  explicit TExportHistoryForm(QWidget* owner = nullptr);
  ~TExportHistoryForm() override;

  void Translate() override;

  // Creates the dialog owned by the window (which must be given), runs it
  // modally and frees it.
  static void Execute(QWidget* owner);
  // The archive a typed name stands for: absolute against the home
  // folder, ".db9" added when it has no extension.
  static QString ArchiveFileName(const QString& typed);

  // The archive of the current or last run.
  const QString& ArchiveFile() const { return m_archiveFile; }

  QUARV_PUBLISHED_TEXT(ResNeedExportDstFile, QStringLiteral("请输入历史记录的保存位置。"));
  QUARV_PUBLISHED_TEXT(ResFileInUseFmt, QStringLiteral("文件 %s 只读或正在被使用，导出失败。"));
  QUARV_PUBLISHED_TEXT(ResCreateFileFailureFmt, QStringLiteral("无法创建文件 %s，导出失败"));
  QUARV_PUBLISHED_TEXT(ResReadFileFailureFmt, QStringLiteral("无法读取文件 %s，导出失败。"));
  QUARV_PUBLISHED_TEXT(ResExportSuccessFmt, QStringLiteral("导出历史记录到文件 %s 成功。"));
  QUARV_PUBLISHED_TEXT(ResConfirmStopExport, QStringLiteral("正在导出历史记录，您确定要中止吗？"));
  QUARV_PUBLISHED_TEXT(ResHistoryFileFilter, QStringLiteral("历史记录文件(*.db9)|*.db9"));

 protected:
  // Checks the destination and starts the export; the dialog closes with
  // OK when the run has ended well.
  bool CanApply() override;
  void RunFinished(THistoryArchive::TResult result, const THistoryArchive::TRun& run) override;
  QString StopQuestion() const override { return ResConfirmStopExport.Text(); }
  bool BrowseFile(QString& fileName) override;

 private:
  QString m_archiveFile;
};

}  // namespace quarv
