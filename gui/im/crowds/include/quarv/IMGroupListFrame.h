#pragma once

// What the crowd page and the discussion page of the crowds and
// discussions tab share: the list box over my groups of one type, its view
// settings kept in the per-user settings, the view menu with the avatar and
// all-groups message settings, the row menu of a right click, the deferred
// chat of a double click, the action buttons, the reminder mark, locating
// an object, and the GUI bus events of the page's group type that keep the
// list in step with the server. The twins add their own actions and fill
// the hooks below.
//
// Actions run through Execute honour their enabled state, which
// UpdateActions computes (before a menu shows and before Execute). The
// rows' chat and SMS and their buttons are the shared TCrowdRowActions'.
//
// GUI thread only.

#include <QStringList>

#include "quarv/BaseAvatarObject.h"
#include "quarv/BaseIMMainFrame.h"
#include "quarv/UIType.h"

class QAction;
class QMenu;

namespace quarv {

class TBaseFrameInfo;
class TCrowdRowActions;
class TIMGroupListBox;
class TQuarvObjectList;
class TRefUserList;
class TUser;

class TIMGroupListFrame : public TBaseIMMainFrame {
  Q_OBJECT

 public:
  explicit TIMGroupListFrame(QWidget* owner = nullptr);
  ~TIMGroupListFrame() override;

  TIMGroupListBox* ListBox() const { return m_box; }

  // ---- TBaseIMMainFrame ----
  bool HasPendingReminder() const override { return HasChatReminder(); }
  QMenu* ViewPopupMenu() override { return ppView; }
  void RefreshList() override;

  // The first of my groups, in list order, with a pending private-chat reminder.
  bool HasChatReminder() const;
  // Selects a listed object and scrolls it into view; false when not listed.
  bool LocateGroup(TDrawObject* object);
  // Visibility, enabled and check states of the actions.
  virtual void UpdateActions();
  // The all-groups check marks, from the whole list (an empty list marks all three).
  void UpdateAllGroupsCheckMarks();
  // Runs the action when it is enabled after an update.
  void Execute(QAction* action);
  // The row menu over a row, else the view menu.
  QMenu* PopupMenuFor(int x, int y);

  QAction* acViewAvatarSmall;
  QAction* acViewAvatarBig;
  QAction* acViewAvatarSelBig;
  QMenu* ppView;
  QMenu* pmAvatar;
  QMenu* pmMsgSettings;
  QMenu* pmAllMsgSettings;

 protected:
  // The page's own actions that the shared parts use.
  struct TGroupActions {
    // The rows' chat and SMS.
    TCrowdRowActions* Row = nullptr;
    QAction* MsgRecv = nullptr;
    QAction* MsgSkip = nullptr;
    QAction* SkipPicMsg = nullptr;
    QAction* AllMsgRecv = nullptr;
    QAction* AllMsgSkip = nullptr;
    QAction* AllSkipPicMsg = nullptr;
  };

  // The twin's constructor calls it once its actions exist: lays the box
  // out, wires it, takes the view settings, subscribes the bus, counts rows.
  void Init(TIMGroupListBox* box, const TGroupActions& actions, QMenu* rowMenu);
  // The message submenus of the row menu and of the view menu (after Init).
  void FillMsgSettingsMenus();

  TDrawObject* Selected() const;
  TUser* Me() const;
  TDrawObject* FindListed(int64_t id) const;
  // The object leaves my list and the settings table; me leaves its
  // members when asked.
  void LeaveMyList(TDrawObject* object, bool removeMe);

  // ---- the twin's hooks ----
  virtual TGroupType GroupType() const = 0;
  virtual TQuarvObjectList& MyGroups() const = 0;
  virtual TBaseFrameInfo* Settings() const = 0;
  virtual int64_t IdOf(const TDrawObject& object) const = 0;
  virtual TDrawObject* FindInRegistry(int64_t id) const = 0;
  virtual TDrawObject* RegisterFromXml(const QString& xml) = 0;
  virtual TRefUserList* MembersOf(TDrawObject* object) const = 0;
  // Drops the group's row of the per-user settings table.
  virtual void DeleteSettingsRow(int64_t id) = 0;
  virtual void MarkDestroyed(TDrawObject& object) = 0;
  virtual void GetMsgSettings(const TDrawObject& object, int& msgType, bool& skipPicMsg) const = 0;
  // -1 leaves a value as it is.
  virtual void SetMsgSettings(TDrawObject& object, int msgType, int skipPicMsg) = 0;
  // Whether skipping pictures is offered while messages are blocked.
  virtual bool SkipPicWhileBlocked() const = 0;
  // Whether member changes repaint (a discussion without subject is named after them).
  virtual bool NamedByMembers() const = 0;

 private:
  void SaveSettings();
  void SetAvatarSize(TAvatarSizeEnum size);
  void SubscribeBusMsgs();
  void ListBoxDblClick();
  void DestObjectButtonClick(TDrawObject* object, TDestObjectButton button);
  void SetAllMsgSettings(int msgType, int skipPicMsg);

  TIMGroupListBox* m_box = nullptr;
  TGroupActions m_actions;
  QMenu* m_rowMenu = nullptr;
};

}  // namespace quarv
