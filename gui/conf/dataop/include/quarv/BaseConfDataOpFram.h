#pragma once

// TBaseConfDataOpFrame: the base of the conference window's tabbed data
// areas (the whiteboard and the shared-document areas derive from it). It
// owns a strip of tabs, one per whiteboard or document and named by its
// whiteboard id, the data views behind them, the "new" button, the arrows
// that scroll tabs that do not fit, and a full screen of its own. It keeps
// the tab and view shown in step with the whiteboard module's page
// activations, sends page activation and destruction when the presenter
// uses the tabs, and enforces who may use them: only the presenter (the
// member holding the control permission) creates, closes and, in manual
// sync mode, switches tabs; in free mode everybody may switch, and a member
// who does stops following the host's page.
//
// A tab goes only when the destruction event arrives; a destroyed active
// view hands over to its right-hand neighbour (the left one for the last
// tab). Full screen moves the client panel into a frameless window over its
// monitor; Esc or the exit button bring it back.
//
// GUI thread only.

#include <QPointer>
#include <QString>
#include <vector>

#include "quarv/BaseConfMainFram.h"
#include "quarv/BaseDataViewFrame.h"
#include "quarv/ConfWBoardTabButtonList.h"
#include "quarv/QuarvVclfn.h"

class QAction;
class QToolButton;

namespace quarv {

class TConfPermissionGrantedMsg;
class TConfWelcomeControl;
class TImServerDisconnectedMsg;
class TMvsPanel;
class TUIConfActiveCurrWBoardPageCmd;
class TUIConfBaseInfoSyncModeReportMsg;
class TUIConfLayoutChangedMsg;
class TUISkinChangedMsg;
class TWBoardDestroyedMsg;
class TWBoardPageActivedMsg;

class TBaseConfDataOpFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  static constexpr int kTabsHeight = 27;
  static constexpr int kLeftWidth = 49;
  static constexpr int kRightWidth = 69;
  static constexpr int kExitFullScreenSize = 36;

  explicit TBaseConfDataOpFrame(QWidget* owner = nullptr);
  ~TBaseConfDataOpFrame() override;

  void Translate() override;

  // ---- what the data areas provide ----
  virtual void AfterEnterFullScreen() {}
  virtual void AfterExitFullScreen(bool) {}
  // The "new" button.
  virtual void NewDataView() {}
  virtual void ActivateTab(TConfWBoardTabButton* button);
  virtual void CloseTab(TConfWBoardTabButton* button);
  virtual void DataViewRemoved(const QString& wBoardId);
  virtual void SubscribeBusMsgs();
  virtual void PresenterChanged() {}
  // The document area records the host's document page, the whiteboard
  // area the host's whiteboard page.
  virtual bool IsDocumentArea() const { return false; }

  // ---- operations ----
  TBaseDataViewFrame* AddDataView(const TDataViewFrameCreateStruct& create, bool activate);
  // The view of the first tab that is down; null when none.
  TBaseDataViewFrame* GetActiveDataView() const;
  TBaseDataViewFrame* FindDataView(const QString& wBoardId) const;
  int DataViewCount() const { return m_dataViews.Count(); }
  const TDataViewFrameList& DataViews() const { return m_dataViews; }
  void ClearDataViews();
  void SelectTab(const QString& wBoardId);
  TConfWBoardTabButton* CreateTabButton(const QString& wBoardId, const QString& caption, int tag,
                                        int imageIndex, const TImageList* images);
  void RemoveTabButton(const QString& wBoardId);
  // The next tab's id, the previous one's for the last tab, '' for the only one.
  QString NeighbourTabID(const QString& wBoardId) const;
  void LayoutTabs();
  void UpdatePrevNext();
  int TabOffset(const TConfWBoardTabButton* button) const;
  void UpdateButtonStates();
  void UpdateTabsEnabled();
  void EnterFullScreen();
  void ExitFullScreen(bool flag);
  void ApplySkinColors();
  bool FollowsHost() const;

  bool IsFullScreen() const { return m_fullScreen; }
  QString ActiveWBoardID() const { return m_activeWBoardId; }
  int FirstVisibleTab() const { return m_firstVisibleTab; }
  TConfWBoardTabButtonList& TabButtons() { return m_tabButtons; }

  TMvsPanel* pnlTabs = nullptr;
  TMvsPanel* pnlLeft = nullptr;
  QToolButton* btnNew = nullptr;
  QWidget* pnlLine = nullptr;
  TMvsPanel* pnlButtons = nullptr;
  TMvsPanel* pnlRight = nullptr;
  QToolButton* btnPrev = nullptr;
  QToolButton* btnNext = nullptr;
  TMvsPanel* pnlEnterFullScreen = nullptr;
  QToolButton* btnEnterFullScreen = nullptr;
  TMvsPanel* pnlDataViews = nullptr;
  TMvsPanel* pnlExitFullScreen = nullptr;
  QToolButton* btnExitFullScreen = nullptr;
  QAction* acExitFullScreen = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  static bool AmPresenter();
  static bool AmChair();
  static bool FreeMode();

 private:
  void OnSkinChanged(TUISkinChangedMsg& msg);
  void OnLayoutChanged(TUIConfLayoutChangedMsg& msg);
  void OnPageActived(TWBoardPageActivedMsg& msg);
  void OnWBoardDestroyed(TWBoardDestroyedMsg& msg);
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg);
  void OnImServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnActiveCurrWBoardPage(TUIConfActiveCurrWBoardPageCmd& msg);
  // The view fills the views' panel, is shown and comes to the front.
  void ShowDataView(TBaseDataViewFrame* view);
  void ActivePage(const TBaseDataViewFrame& view, bool notify);
  void FocusActiveView();
  void PlaceExitButton();
  void RedrawTop();

  QString m_activeWBoardId;
  TDataViewFrameList m_dataViews;
  TFullScreenState m_fullScreenState;
  int m_firstVisibleTab = 0;
  TConfWelcomeControl* m_welcome = nullptr;
  TConfWBoardTabButtonList m_tabButtons;
  bool m_fullScreen = false;
};

}  // namespace quarv
