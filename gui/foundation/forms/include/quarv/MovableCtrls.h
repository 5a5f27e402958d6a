#pragma once

// Controls that move their window: pressing the left mouse button on one
// that nothing listens to for clicks drags the whole window, so that
// skinned windows without a system caption can be moved by any empty area.
// The forms and frames use these in place of the plain panels, labels and
// bevels. Their notifications go through Events (ControlSignals.h).
//
// GUI thread only.

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolButton>

#include "quarv/ControlSignals.h"

class QPainter;

namespace quarv {

// With the left button among the buttons, lets the user drag the control's
// form by its caption once the pointer went past the platform's drag
// distance with the button still down: the system's own move loop where
// the platform has one, else the form follows the mouse until the button
// is released. Nothing
// happens when the control's top-level window is not a form, nor for the IM
// main window (the services object's MainFormClass) while it does not allow
// moving (its IsMainFormMovable).
void DragFormByControl(QWidget* control, Qt::MouseButtons buttons);
// The same from a press at a known screen point (mouse handlers know it).
void DragFormByControl(QWidget* control, Qt::MouseButtons buttons, const QPoint& pressGlobal);

// The window menu's Move: the form follows the pointer and the arrow keys
// (each press this many pixels) until a click or Enter; Escape puts it back.
constexpr int kMenuMoveKeyStep = 8;
void MoveFormFromMenu(QWidget* form);

// A move armed by a press, or a drag that follows the mouse, ended early
// (a modal form starts).
bool IsFormDragging();
void CancelFormDrag();

// The mouse behaviour shared by the movable controls.
template <class Base>
class TMovable : public Base {
 public:
  using Base::Base;

  TControlSignals Events;

 protected:
  // Buttons also count the receivers of their own click signal.
  virtual bool HasClickHandler() const { return Events.HasClickReceivers(); }

  void mousePressEvent(QMouseEvent* event) override {
    Base::mousePressEvent(event);
    Q_EMIT Events.MouseDown(event);
    m_pressed = event->button() == Qt::LeftButton;
    if (!HasClickHandler()) DragFormByControl(this, event->buttons(), event->globalPosition().toPoint());
    // The press belongs to this control, never to its parent.
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    Base::mouseReleaseEvent(event);
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && this->rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click) Q_EMIT Events.Click();
  }

 private:
  bool m_pressed = false;
};

class TMvsPanel : public TMovable<QFrame> {
 public:
  explicit TMvsPanel(QWidget* parent = nullptr);
};

class TMvsStatusBar : public TMovable<QStatusBar> {
 public:
  using TMovable::TMovable;
};

class TMvsBevel : public TMovable<QFrame> {
 public:
  explicit TMvsBevel(QWidget* parent = nullptr);
};

class TMvsGroupBox : public TMovable<QGroupBox> {
 public:
  using TMovable::TMovable;
};

class TMvsLabel : public TMovable<QLabel> {
 public:
  using TMovable::TMovable;
};

// Paints through Events.Paint.
class TMvTntPaintBox : public TMovable<QWidget> {
 public:
  using TMovable::TMovable;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TMvTntImage : public TMovable<QLabel> {
 public:
  using TMovable::TMovable;
};

class TMvsSpeedButton : public TMovable<QToolButton> {
 public:
  using TMovable::TMovable;

 protected:
  bool HasClickHandler() const override;
};

}  // namespace quarv
