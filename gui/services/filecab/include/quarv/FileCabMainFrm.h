#pragma once

// The network file cabinet window, one per process: tabs for my own, the
// company's and a department's cabinet (the department tab stays hidden),
// a tool bar over the cabinet shown, and one list frame per cabinet
// visited, kept while the window lives. A cabinet's base information is
// asked for on the first visit of its tab; its frame is made when the
// report arrives. Closing only hides the window while a transfer runs in
// a cabinet's root; a withdrawn file cabinet right closes it with a
// reminder.
//
// Keyboard: Tab reaches the tab shown, the arrow keys switch tabs;
// the tool bar's operations have the list's keys (Delete, F2, Ctrl+N,
// Ctrl+U, Ctrl+Shift+U, Ctrl+D, Ctrl+M) while the tabs or the tool bar
// have the focus, and the list takes them itself.
//
// GUI thread only.

#include <QStringList>
#include <vector>

#include "quarv/BaseFrm.h"
#include "quarv/FileCabObjectList.h"
#include "quarv/ImageList.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QScreen;
class QToolButton;
class QVBoxLayout;

namespace quarv {

class TFileCabBaseInfoReportMsg;
class TFileCabFileListFrame;
class TFileCabObject;
class TGuiTimer;
class TUIIMUserBaseInfoChangedMsg;

class TFileCabMainForm : public TBaseForm {
  Q_OBJECT
  // What the GUI probe reports: the kind of the cabinet shown (0 while none
  // is), the folder shown and the names in it.
  Q_CLASSINFO("ProbeProperties", "ShownFileCabType,ShownFolder,ShownNames")
  Q_PROPERTY(int ShownFileCabType READ ShownFileCabType)
  Q_PROPERTY(QString ShownFolder READ ShownFolder)
  Q_PROPERTY(QStringList ShownNames READ ShownNames)

 public:
  static constexpr int kMinWidth = 750;
  static constexpr int kMinHeight = 500;
  static constexpr int kBarHeight = 32;
  static constexpr int kTabWidth = 150;
  static constexpr int kButtonWidth = 32;
  static constexpr int kButtonHeight = 24;
  static constexpr int kComboMargin = 8;
  static constexpr int kActionsMs = 200;
  static constexpr int kPictureWidth = 24;
  static constexpr int kPictureHeight = 21;
  // Pictures of pilFileCab.
  enum : int {
    kUploadPicture,
    kUploadEncryptPicture,
    kCreateFolderPicture,
    kDownloadPicture,
    kDeletePicture
  };

  explicit TFileCabMainForm(QWidget* owner);
  ~TFileCabMainForm() override;

  void Translate() override;

  // The open window or a new one centred on the monitor, on my cabinet
  // (kind 1) or the company's (3), shown and activated. Other kinds come
  // from outside (a chat link) and open nothing.
  static TFileCabMainForm* ShowFileCab(QWidget* owner, QScreen* monitor, int fileCabType);

  void btnMyFileCabClick();
  void btnCompanyFileCabClick();
  void btnPubGroupFileCabClick();
  void cbxPubGroupsChange();
  void SetupTabs();
  void HideFrames();
  TFileCabFileListFrame* FindFrame(const TFileCabObject* fileCab) const;
  TFileCabFileListFrame* GetOrCreateFrame(TFileCabObject* fileCab, const QString& rootName);
  int IndexOfPubGroup(int64_t groupId) const;
  void UpdateActions();
  // A transfer runs or is paused in the root of any cabinet shown here.
  bool HasActiveTransfer() const;
  const std::vector<TFileCabFileListFrame*>& Frames() const { return m_frames; }
  int ShownFileCabType() const;
  QString ShownFolder() const;
  QStringList ShownNames() const;

  QWidget* pnlTabs = nullptr;
  QToolButton* btnMyFileCab = nullptr;
  QToolButton* btnCompanyFileCab = nullptr;
  QToolButton* btnPubGroupFileCab = nullptr;
  QWidget* pnlButtons = nullptr;
  QToolButton* btnUploadFile = nullptr;
  QToolButton* btnUploadEncryptFile = nullptr;
  QToolButton* btnCreateFolder = nullptr;
  QToolButton* btnDownloadFile = nullptr;
  QToolButton* btnDelete = nullptr;
  QComboBox* cbxPubGroups = nullptr;
  QWidget* pnlFileCabList = nullptr;
  TImageList pilFileCab{kPictureWidth, kPictureHeight};
  TGuiTimer* tmActions = nullptr;
  QAction* acUploadFile = nullptr;
  QAction* acUploadEncryptFile = nullptr;
  QAction* acCreateFolder = nullptr;
  QAction* acDelete = nullptr;
  QAction* acRename = nullptr;
  QAction* acMoveToFolder = nullptr;
  QAction* acDownloadFile = nullptr;

  TFileCabObjectList FileCabs;
  TFileCabFileListFrame* CurrentFrame = nullptr;
  int PendingType = 0;
  int64_t PendingDestID = 0;

 protected:
  void DoClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  // The tab's click: its cabinet's frame when the cabinet is known, else
  // the base information is asked for.
  void ShowTab(int kind, int64_t ownerId, QToolButton* tab);
  void pnlButtonsResize();
  void OnBaseInfoReport(TFileCabBaseInfoReportMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  // My first top-level public group's id; 0 without one.
  static int64_t CompanyGroupID();

  // pilFileCab came from a picture strip.
  bool m_pictureStrip = false;
  QButtonGroup* m_tabs = nullptr;
  QVBoxLayout* m_frameLayout = nullptr;
  std::vector<TFileCabFileListFrame*> m_frames;
};

}  // namespace quarv
