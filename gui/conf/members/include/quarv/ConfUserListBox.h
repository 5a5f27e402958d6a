#pragma once

// TConfUserListBox: the conference's members, one row each, owner drawn on
// the foundation's list. An entered member with several cameras gets one
// line per camera in its row; a member not entered is one grey line. Each
// line shows its background state (hot, video open), the name (the device
// name on further lines) and up to four icons at the right: the position in
// the mixed video, the presenter or annotate permission, the speaking level
// and the device kind.
//
// The list keeps its own filtered, sorted references to the members (the
// conference's Members list owns nothing either: the registry does). Until
// MarkLoaded members are listed as they arrive; afterwards additions are
// filtered and sorted. Sorting is by sort class (mixed videos, the chair,
// granted, then applied permissions, then the others, absent members last),
// then by display name in the user's locale, case-sensitively.
//
// Hit state is the view's own: its hot member, the pointer's position, the
// pressed member and device; nothing is written into the members or their
// devices, which other lists show at the same time.
//
// Keyboard: Up and Down move between members (the base list), Left and
// Right between the current member's device lines; Enter acts as a click
// on the current line, the menu key or Shift+F10 opens the menu a right
// click on it would open.
//
// GUI thread only.

#include <QCollator>
#include <QCollatorSortKey>
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSet>
#include <QStaticText>
#include <array>
#include <unordered_map>
#include <vector>

#include "quarv/BaseDrawListBox.h"
#include "quarv/ConfUserDrawOptions.h"
#include "quarv/Hook.h"

namespace quarv {

class TFadexVideoDevice;
class TImageList;
class TUser;

class TConfUserListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  // The icons of pilConfUserIcons (20 x 20).
  enum TIcon : int {
    kIconControlApplied = 0,
    kIconControlGranted = 1,
    kIconSpeakLow = 2,
    kIconSpeakMedium = 3,
    kIconSpeakHigh = 4,
    kIconNoDevice = 5,
    kIconDevice = 6,
    kIconPtzCamera = 7,
    kIconFileSource = 8,
    kIconOperateApplied = 9,
    kIconOperateGranted = 10,
    kIconSynchronised = 11,
    kIconMixedVideo = 12,
    kIconMobileDevice = 13,
    kIconDeviceDisabled = 14,
    kIconPolling = 15,
    kIconMobileNoCamera = 16,
  };
  static constexpr int kNoIcon = -1;
  static constexpr int kIconSize = 20;
  // The smallest line height (the skin's background may ask for more).
  static constexpr int kMinLineHeight = 16;
  // The class of members who have not entered.
  static constexpr int kAbsentRank = 100;

  explicit TConfUserListBox(QWidget* parent = nullptr);
  ~TConfUserListBox() override;

  TConfUserDrawOptions& DrawOptions() { return *m_drawOptions; }
  // The listed members in display order; RowCount equals their count.
  const QList<TUser*>& Users() const { return m_users; }
  TUser* UserAt(int row) const { return row >= 0 && row < m_users.size() ? m_users.at(row) : nullptr; }
  int LineHeight() const { return m_lineHeight; }
  bool Loaded() const { return m_loaded; }

  // Lists the conference's members that pass the filter, in its order;
  // sorted when asked.
  virtual void Rebuild(bool sort);
  void AddUser(TUser* user);
  // remove: the member leaves the list; otherwise the list re-sorts (once
  // loaded), the member's row drawn anew.
  void RemoveUser(bool remove, int64_t userId);
  void SortUsers();
  void UpdateRowCount();
  void MarkLoaded() { m_loaded = true; }
  QString UserFilter() const { return m_userFilter; }
  void SetUserFilter(const QString& value);
  bool PassesFilter(const TUser* user) const;
  // The row's heights and the drawing follow the members again (after an
  // event changed them) and the list repaints.
  void Refresh();

  // The member and device line under a point of the client area; device
  // null off the device lines, both null off the rows.
  void HitTest(int x, int y, TFadexVideoDevice*& device, TUser*& user);
  QRect GetLineRect(int row, int line);
  bool QueryVideoOpen(const QString& deviceId) const;

  // ---- what a line shows (kNoIcon for none) ----
  static int GetSortRank(const TUser& user);
  int SortClass(const TUser& user) const;
  int PermissionIcon(const TUser& user) const;
  int SpeakIcon(const TUser& user) const;
  int DeviceIcon(const TUser& user, int line) const;
  // The mixed video whose members' positions the lines show: the only
  // device of the conference's first mixed-video member; null otherwise.
  TFadexVideoDevice* MixerDevice() const;
  // The device's position in the mixed video; 0 when it is not in it.
  int MixerPosition(const TUser& user, int line) const;
  // The width the name takes on a line of that width.
  int NameWidth(int lineWidth) const;
  // The line's text: the name on the first, two spaces and the device name after.
  QString LineText(const TUser& user, int line) const;
  // The line's background state: 2 open, 1 hot, 0 otherwise.
  int BackgroundState(const TUser& user, int row, int line);

  // The pressed member and device line (device null when the press hit no
  // device line or a drag started from it).
  TUser* MouseDownUser() const { return m_mouseDownUser; }
  TFadexVideoDevice* MouseDownVideoDevice() const { return m_mouseDownDevice; }
  // The hot member (under the pointer) and the pointer's last position.
  TUser* HotUser() const;
  QPoint MousePos() const { return m_mousePos; }
  // The device line the keyboard is on within the current row.
  int CurrentLine() const { return m_currentLine; }

  // The name followed by the device names, so that the probe lists members
  // and cameras.
  QString RowText(int row) const override;

  // A click (the base's Click) also comes from Enter on a line.
  // The owner's answer: whether a device's video is open.
  THook<void(const QString& deviceId, bool& opened)> OnQueryVideoOpen;

 protected:
  int GetRowHeight(int row) override;
  int RowTop(int row) override;
  int RowAtOffset(int y) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  // The cursor over the point (the picker has its own).
  virtual void UpdateCursor(const QPoint& pos);
  bool HasEntered(const TUser* user) const;
  bool IAmChair() const;

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void DoMouseEnter() override;
  void DoMouseLeave() override;

  QList<TUser*> m_users;

 private:
  struct TNameKey {
    QString Name;
    QCollatorSortKey Key;
  };
  void PaintMember(QPainter& g, TUser& user, bool entered, const QRect& rowRect);
  void BeginVideoDrag(Qt::MouseButton button, const QPoint& pos);
  // The entered members and the rows' tops, made again when dirty.
  void EnsureGeometry();
  const QCollatorSortKey& NameKey(const TUser* user);
  int LineCount(const TUser& user) const;
  void KeyboardPress();
  void KeyboardMenu();

  const QPixmap& LineBackground(int state, const QSize& size);
  const QFontMetrics& MetricsOf(const TQuarvFont& font);
  const QPixmap& Icon(const TImageList& icons, int index);

  // Kept while a paint runs.
  struct TPaintState {
    bool Active = false;
    TFadexVideoDevice* Mixer = nullptr;
    std::vector<std::pair<const TQuarvFont*, QFontMetrics>> Metrics;
  };
  struct TBackground {
    qint64 Key = 0;
    QPixmap Pixmap;
  };

  TConfUserDrawOptions* m_drawOptions;
  TPaintState m_paint;
  // A line's text as it fits, laid out once: keyed by the font and the
  // text, for the name column's width.
  const QStaticText& FittedText(const QString& text, const TQuarvFont& font, const QFontMetrics& metrics,
                                int width);
  QHash<QString, QStaticText> m_fitted;
  int m_fittedWidth = -1;
  std::array<TBackground, 4> m_backgrounds;
  std::array<TBackground, 17> m_icons;
  QCollator m_collator;
  std::unordered_map<const TUser*, TNameKey> m_nameKeys;
  int m_lineHeight = kMinLineHeight;
  bool m_loaded = false;
  QString m_userFilter;
  QPoint m_mousePos{-1, -1};
  bool m_mouseInside = false;
  bool m_leftPressed = false;
  TUser* m_mouseDownUser = nullptr;
  TFadexVideoDevice* m_mouseDownDevice = nullptr;
  int m_currentLine = 0;
  bool m_geometryDirty = true;
  QSet<const TUser*> m_entered;
  // m_tops[i]: the top of row i in the content; one more for the end.
  std::vector<int> m_tops;
};

}  // namespace quarv
