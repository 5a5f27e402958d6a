#pragma once

// The ready-made owner-drawn list of users: every user added (in adding
// order) and those of them that pass the filter text, one row each. The
// selection and the hot row live in the draw options. Rows may show action
// buttons; pressing on selected users hands them to the drag handler.
//
// The user classes, their row painting, sorting and the application's drag
// object live in the data model and the application core: they plug in
// through TListUser and the static handlers below. GUI thread only.

#include <QList>
#include <functional>

#include "quarv/BaseDrawListBox.h"
#include "quarv/BaseDrawOptions.h"
#include "quarv/UserStatus.h"

namespace quarv {

class TQuarvBitmap;
class TQuarvBitmapList;
class TNormalUserDrawOptions;

enum TContactFilterEnum { cfeShowOfflineContact = 1, cfeShowMe = 2, cfeShowPhoneFriend = 4 };
using TContactFilterSet = int;

// What a user row hands to the user's painter.
struct TUserGroupDrawStruct {
  QRect Rect;
  int TextLeft = 0;
  const TQuarvBitmap* Overlay = nullptr;
  TBaseDrawOptions* DrawOptions = nullptr;
  bool Selected = false;
  bool Hot = false;
  // Bit n = action button n is drawn.
  unsigned DestObjectButtons = 0;
  const TQuarvBitmapList* ButtonBitmaps = nullptr;
  QPoint CursorPos;
};

// A user as the owner-drawn lists need it.
class TListUser : public TDrawObject {
 public:
  virtual int64_t UserID() const = 0;
  virtual QString GetDisplayName() const = 0;
  virtual QString Sign() const { return {}; }
  virtual TUserStatusEnum IMStatus() const { return usOffline; }
  virtual int UEType() const { return 1; }
  // 1 registered user, 2 guest, 3 phone-only contact ...
  virtual int AccountType() const { return 1; }
  virtual QString MobileNumber() const { return {}; }
  virtual QString TelephoneNumber() const { return {}; }
  // This default hides offline users and me unless the set shows them, and
  // matches the text in the display name; the user class refines it.
  virtual bool MatchContactFilter(TContactFilterSet filterSet, const QString& filterText) const;
  // Paints the full row.
  virtual void Draw(QPainter& g, const TUserGroupDrawStruct& ds) = 0;
  // Bit n = the user offers action button n.
  virtual unsigned GetDestObjectButtons() const { return 0; }
  // The action button drawn at a client point at the last paint; -1 when none.
  virtual int DestObjectButtonAt(const QPoint&) const { return -1; }
  virtual void ClearDestObjectButtonRects() {}
};

class TNormalUserDrawOptions : public TBaseDrawOptions {
 public:
  using TBaseDrawOptions::TBaseDrawOptions;
};

class TNormalUserListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  // The application's services, set once by the application core.
  using TCurrentUserProvider = std::function<TListUser*()>;
  using TUserSorter = std::function<void(QList<TListUser*>& users)>;
  using TDragUsersHandler = std::function<void(QWidget* source, int X, int Y, const QList<TListUser*>& users)>;
  using TButtonHintProvider = std::function<QString(int button)>;
  static void SetCurrentUserProvider(TCurrentUserProvider provider);
  static void SetUserSorter(TUserSorter sorter);
  static void SetDragUsersHandler(TDragUsersHandler handler);
  static void SetButtonHintProvider(TButtonHintProvider provider);

  explicit TNormalUserListBox(QWidget* parent = nullptr);
  ~TNormalUserListBox() override;

  TNormalUserDrawOptions& DrawOptions() { return *m_drawOptions; }
  bool DrawDestObjectButtons() const { return m_drawDestObjectButtons; }
  void SetDrawDestObjectButtons(bool value);
  QString FilterString() const { return m_filterString; }
  void SetFilterString(const QString& text);
  bool ShowAdminMark = false;
  static constexpr TContactFilterSet FilterSet = cfeShowOfflineContact | cfeShowMe;

  const QList<TListUser*>& AllUsers() const { return m_allUsers; }
  const QList<TListUser*>& ShownUsers() const { return m_shownUsers; }

  void AddUser(TListUser* user);
  void AddUsers(const QList<TListUser*>& users);
  void BeginUpdate() { m_updating = true; }
  void EndUpdate();
  void UpdateRowCount();
  void RemoveUser(TListUser* user);
  void RemoveSelected();
  void Clear();
  bool ContainsUser(const TListUser* user) const;
  bool ContainsUserId(int64_t id) const;
  int GetShownCount() const { return static_cast<int>(m_shownUsers.size()); }
  void GetShownUsers(QList<TListUser*>& list) const { list = m_shownUsers; }
  int GetOnlineCount() const;
  void GetSelectedRange(int& First, int& Last) const;
  void MoveUserToTop(int64_t id);
  void SortUsers();
  // The edit-selection message: a non-zero end selects every user (the
  // hidden ones too) when multi-select is on; zero clears the selection.
  void SetSel(int start, int end);
  // The selected users in selection order.
  QList<TListUser*> SelectedUsers() const;

  std::function<void(QObject* sender, TListUser* user, int button)> OnDestObjectButtonClick;
  std::function<void(QObject* sender, TListUser* user, bool& show)> OnQueryAdminMark;

 protected:
  int GetRowHeight(int row) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoMouseLeave() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TListUser* UserAtRow(int row) const;
  void PaintUser(QPainter& g, TListUser* user, const QRect& rowRect);
  void ChangeSelection(TListUser* user, int row, Qt::KeyboardModifiers modifiers);

  TNormalUserDrawOptions* m_drawOptions;
  bool m_drawDestObjectButtons = true;
  QString m_filterString;
  QList<TListUser*> m_allUsers;
  QList<TListUser*> m_shownUsers;
  bool m_updating = false;
  // A press on a selected user changes the selection only when no drag
  // follows: decided at the release.
  TListUser* m_pendingUser = nullptr;
  int m_pendingRow = -1;
  Qt::KeyboardModifiers m_pendingModifiers;
  QPoint m_pressPos;
};

}  // namespace quarv
