#pragma once

// TBaseChatBalloon: one row of the balloon receive view: a time line, a
// notice line or a message balloon. The view asks each row for its height
// (a message lays itself out again when the view's width changed since
// its last layout, so a repaint measures nothing), paints it into its row
// rectangle and passes the mouse on to it. Side 0 is the other party's
// (left), 1 my own (right).
//
// GUI thread only.

#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;

namespace quarv {

class TChatRecvBalloonView;
class TUser;

class TBaseChatBalloon {
 public:
  static constexpr uint8_t kSideLeft = 0;
  static constexpr uint8_t kSideRight = 1;

  TBaseChatBalloon(TChatRecvBalloonView* view, uint8_t side) : m_view(view), m_side(side) {}
  virtual ~TBaseChatBalloon() = default;
  TBaseChatBalloon(const TBaseChatBalloon&) = delete;
  TBaseChatBalloon& operator=(const TBaseChatBalloon&) = delete;

  virtual void DrawContent(QPainter&) {}
  virtual int GetHeight() = 0;
  virtual void Layout() {}
  virtual void Draw(QPainter& g, const QRect& row) = 0;
  virtual void HideControls() {}
  virtual void ShowControls() {}
  virtual void MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
  virtual void MouseMove(Qt::KeyboardModifiers, int, int) {}
  virtual void MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
  // What the GUI probe and screen readers read of the row.
  virtual QString RowText() const = 0;

  TChatRecvBalloonView* View() const { return m_view; }
  uint8_t Side() const { return m_side; }
  bool ShowName = false;
  // Whose picture and name a message shows; null for none.
  TUser* Avatar = nullptr;

 private:
  TChatRecvBalloonView* m_view;
  uint8_t m_side;
};

}  // namespace quarv
