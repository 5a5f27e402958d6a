#pragma once

// TVideoMixerPanel: the overlay of one cell of a shown mixed video. Six
// controls on the cell's parent: a black cover with the cell number while
// the cell is empty, the member's name label once it is occupied (2 seconds
// after, so that the picture shows first), and four 1-pixel gray lines that
// separate the cells and outline the picture without running along the
// parent's own edges. Mouse presses, moves, releases and double clicks on
// any of the six arrive as the panel's signals, with the control that got
// them and the point in the parent's coordinates.
//
// The panel keeps its own state; nothing is written into the member or the
// device it shows. GUI thread only.

#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRect>

#include "quarv/CoverPanel.h"
#include "quarv/QuarvPersistent.h"

class QMenu;

namespace quarv {

class TGuiTimer;

class TVideoMixerPanel : public QObject, public TQuarvPersistent {
  Q_OBJECT
  QUARV_RTTI_CLASS()

 public:
  // An occupied cell shows its name after this long.
  static constexpr int kShowNameDelayMs = 2000;
  // A cell this close to the picture's left or top edge touches it.
  static constexpr int kEdgeSlack = 4;
  // The name label's border on each side.
  static constexpr int kLabelBorder = 4;

  // Without parent or geometry: what a list's CreateItem makes.
  TVideoMixerPanel();
  // The six controls on parent for the cell in grid squares; font may be null.
  TVideoMixerPanel(QWidget* parent, int32_t position, int32_t left, int32_t top, int32_t width,
                   int32_t height, const QFont* font);
  ~TVideoMixerPanel() override;

  bool CanShowLogo() const { return m_canShowLogo; }
  void SetCanShowLogo(bool value);
  QString DeviceID() const { return m_deviceId; }
  void SetDeviceID(const QString& value);
  int32_t Position() const { return m_position; }
  void SetPosition(int32_t value) { m_position = value; }
  int64_t UserID() const { return m_userId; }
  void SetUserID(int64_t value);
  bool Visible() const { return m_visible; }
  void SetVisible(bool value);

  // Lays the panel out over the picture rect with the unit sizes; each
  // product is rounded to the nearest integer, halves to even.
  void PlaceIn(const QRect& rect, double unitHeight, double unitWidth);
  // The menu of the name label, the right and bottom lines and the cover:
  // shown by the panel itself unless PopupMenu is connected.
  void SetPopupMenu(QMenu* menu);
  void RepaintAll();

  QRect BoundsRect() const { return m_bounds; }
  bool AtLeftEdge() const { return m_atLeftEdge; }
  bool AtTopEdge() const { return m_atTopEdge; }
  QWidget* Parent() const { return m_parent; }

  TCoverPanel* Cover() const { return m_cover; }
  QLabel* NameLabel() const { return m_name; }
  QWidget* LeftLine() const { return m_left; }
  QWidget* TopLine() const { return m_top; }
  QWidget* RightLine() const { return m_right; }
  QWidget* BottomLine() const { return m_bottom; }

 Q_SIGNALS:
  void MouseDown(QWidget* sender, QMouseEvent* event, const QPoint& parentPos);
  void MouseMove(QWidget* sender, QMouseEvent* event, const QPoint& parentPos);
  void MouseUp(QWidget* sender, QMouseEvent* event, const QPoint& parentPos);
  void DblClick(QWidget* sender);
  // The popup menu is wanted at the screen point.
  void PopupMenu(QMenu* menu, const QPoint& globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateName();
  void Layout();
  void ShowName();
  QWidget* NewLine(const char* name);

  bool m_canShowLogo = true;
  QString m_deviceId;
  int32_t m_position = 0;
  int64_t m_userId = 0;
  bool m_visible = false;
  // The cell in grid squares.
  int32_t m_cellLeft = 0;
  int32_t m_cellTop = 0;
  int32_t m_cellWidth = 0;
  int32_t m_cellHeight = 0;
  // The picture rectangle and unit sizes of the last placement.
  QRect m_picture;
  double m_unitHeight = 0;
  double m_unitWidth = 0;
  bool m_placed = false;
  QRect m_bounds;
  bool m_atLeftEdge = false;
  bool m_atTopEdge = false;
  QPointer<QWidget> m_parent;
  // The controls live on the parent; the pointers clear if it goes first.
  QPointer<TCoverPanel> m_cover;
  QPointer<QLabel> m_name;
  QPointer<QWidget> m_left;
  QPointer<QWidget> m_top;
  QPointer<QWidget> m_right;
  QPointer<QWidget> m_bottom;
  TGuiTimer* m_timer = nullptr;
  QPointer<QMenu> m_menu;
};

}  // namespace quarv
