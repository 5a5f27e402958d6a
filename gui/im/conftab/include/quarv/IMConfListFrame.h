#pragma once

// The conferences tab of the IM main window: my conferences (those the
// server reports at login, those I am invited to or notified of, the one I
// entered), newest first. From it the user enters a conference (the menu
// asks nothing, a double click asks first), starts a past one again,
// creates one, views a conference's information and deletes conferences:
// mine are dissolved, the others are left. The conference I am in is never
// deleted.
//
// GUI thread only.

#include "quarv/BaseIMMainFrame.h"
#include "quarv/PublishedText.h"

class QAction;
class QMenu;

namespace quarv {

class TConf;
class TConfRowActions;
class TIMConfListBox;
class TIMConfListFrameInfo;

class TIMConfListFrame : public TBaseIMMainFrame {
  Q_OBJECT

 public:
  explicit TIMConfListFrame(QWidget* owner = nullptr);
  ~TIMConfListFrame() override;

  TIMConfListBox* ListBox() const { return m_listBox; }

  // Selects the conference and scrolls it into view when it is in my list.
  bool LocateConf(TConf* conf);
  // Appends a conference that is not yet in my list and sorts; repaints
  // when it is there already.
  void AddConf(TConf* conf);
  void UpdateActions();
  // The menu of a point of the list: a row's or the view menu.
  QMenu* PopupMenuFor(int x, int y);

  // Entering: from the menu without a question, by double click after one.
  void EnterSelectedConf(bool confirm);
  void DeleteSelectedConf();
  void DeleteAllConfs();

  bool LocateObject(TDrawObject* object) override;
  QMenu* ViewPopupMenu() override { return ppView; }
  void RefreshList() override;
  void Translate() override;

  QUARV_PUBLISHED_TEXT(ResConfirmDeleteConfFmt,
                       QStringLiteral("您确定要删除会议 %s 吗？此操作是不可恢复的！"));
  QUARV_PUBLISHED_TEXT(ResCannotDelInConfFmt, QStringLiteral("您正在会议 %s 中，不能删除。"));
  QUARV_PUBLISHED_TEXT(ResConfirmDeleteAllConf, QStringLiteral("您确定要删除所有会议吗？"));
  QUARV_PUBLISHED_TEXT(ResIconMenu, QStringLiteral("图标显示"));

  QAction* acViewAvatarBig = nullptr;
  QAction* acViewAvatarSmall = nullptr;
  QAction* acViewAvatarSelBig = nullptr;
  QAction* acCreateConf = nullptr;
  QAction* acEnterConf = nullptr;
  QAction* acAgainConf = nullptr;
  QAction* acViewConfInfo = nullptr;
  QAction* acDeleteConf = nullptr;
  QAction* acDeleteAll = nullptr;

  QMenu* ppConfList = nullptr;
  QMenu* ppView = nullptr;
  QMenu* pmIcon = nullptr;

 private:
  void BuildActions();
  void BuildMenus();
  void WireActions();
  void SubscribeBusMsgs();
  TIMConfListFrameInfo* Settings() const;
  void SetAvatarSize(int size);
  void SetAvatarSelBig(bool value);
  // The conference the row commands act on: the selected one (a press,
  // also a right one, selects the row under the pointer).
  TConf* TargetConf() const;
  bool IsMine(const TConf* conf) const;
  void RemoveConf(int64_t confId);

  TIMConfListBox* m_listBox = nullptr;
  // The rows' entering and join button.
  TConfRowActions* m_confActions = nullptr;
};

}  // namespace quarv
