#pragma once

// Picks files of a cabinet: a list frame in select mode over the cabinet;
// the checked files of the folder shown are the answer.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"
#include "quarv/FileCabObject.h"

namespace quarv {

class TFadexFileList;
class TFileCabFileListFrame;

class TFileCabSelectFilesForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 624;
  static constexpr int kClientHeight = 441;

  explicit TFileCabSelectFilesForm(QWidget* owner = nullptr);
  ~TFileCabSelectFilesForm() override;

  // True when the user confirmed; the list then holds one payload per
  // checked file (folders and what lies below them are not searched).
  static bool Execute(QWidget* owner, const QString& rootName, TFadexFileList& files, const QString& caption,
                      int64_t fileCabId);

  // Makes the frame once (it subscribes and asks for the root's content).
  void CreateFrame(const QString& rootName, int64_t fileCabId);
  // The checked files of the folder shown, as payloads.
  void GetCheckedFiles(TFadexFileList& files) const;

  TFileCabObject FileCab;
  TFileCabFileListFrame* Frame = nullptr;
};

}  // namespace quarv
