#pragma once

// Picks a folder of a cabinet: its folders as a tree (some entries may be
// left out, with everything below them, as a folder cannot move into
// itself), new folders made in place, and the cabinet's free space. With
// load-on-demand the dialog loads folder contents into the tree it is given
// as they are selected; without, the list frame that holds the tree does,
// and the dialog mirrors it.
//
// GUI thread only.

#include <set>

#include "quarv/BaseDialogFrm.h"
#include "quarv/FileCabObject.h"
#include "quarv/FolderIDList.h"
#include "quarv/PublishedText.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace quarv {

class TFileCabBaseInfoReportMsg;
class TFileCabCreateFolderResultMsg;
class TFileCabFolder;
class TFileCabFolderContentReportMsg;
class TFileCabItemList;

class TFileCabSelectFolderForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The longest folder name the input box takes.
  static constexpr int kMaxFolderName = 100;

  explicit TFileCabSelectFolderForm(QWidget* owner = nullptr);
  ~TFileCabSelectFolderForm() override;

  void Translate() override;

  // True when the user confirmed; then the folder and the free space (0
  // while no base information arrived).
  static bool Execute(QWidget* owner, const QString& caption, int64_t& freeSpace, int64_t& folderId,
                      const TFileCabItemList* excludedItems, bool loadOnDemand, TFileCabFolder* rootFolder,
                      int64_t fileCabId);

  // Fills the tree from the root, expanded, the root selected.
  void FillTree();
  QTreeWidgetItem* NodeOf(int64_t folderId) const;
  int64_t NodeFolderID(const QTreeWidgetItem* node) const;
  void lvFoldersChange();
  void btnNewFolderClick();

  TFileCabFolder* RootFolder = nullptr;
  const TFileCabItemList* ExcludedItems = nullptr;
  int64_t FileCabID = 0;
  bool LoadOnDemand = false;
  TFileCabObject FileCab;
  TFolderIDList NodeIDs;

  QTreeWidget* lvFolders;
  QPushButton* btnNewFolder;

  QUARV_PUBLISHED_TEXT(ResInputFolderNamePrompt, QStringLiteral("请输入新文件夹的名称："));
  QUARV_PUBLISHED_TEXT(ResFolderNameCannotBeBlank, QStringLiteral("文件夹名称不能为空。"));
  QUARV_PUBLISHED_TEXT(ResFolderNameExistsFmt, QStringLiteral("文件夹 %s 已存在。"));

 private:
  bool IsExcluded(const TFileCabFolder* folder) const;
  void AddChildren(QTreeWidgetItem* node, TFileCabFolder* folder);
  QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, TFileCabFolder* folder);
  void OnFolderContentReport(TFileCabFolderContentReportMsg& msg);
  void OnCreateFolderResult(TFileCabCreateFolderResultMsg& msg);
  void OnBaseInfoReport(TFileCabBaseInfoReportMsg& msg);

  // Folders asked for while the dialog is open: each once.
  std::set<int64_t> m_asked;
};

}  // namespace quarv
