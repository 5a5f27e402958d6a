#pragma once

// The base of the forms shown as drop-down pop-ups: a borderless tool window
// that never takes the keyboard focus (the focus stays where it was), one
// at a time. A press outside it, Escape or leaving the application closes
// it unchosen; ClosePopup closes it as after a choice. ClosedPopup follows
// every close, after the shown flag is cleared.
//
// GUI thread only.

#include <QPointer>

#include "quarv/BaseFrm.h"

class QScreen;

namespace quarv {

class TBasePopupForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TBasePopupForm(QWidget* owner = nullptr);
  ~TBasePopupForm() override;

  // Shows the form at the screen point, kept inside the monitor when one is
  // given; nothing when it is shown already. Any other pop-up closes first.
  virtual void Popup(int x, int y, QObject* source, QScreen* monitor);
  void ClosePopup();
  bool Shown() const { return m_shown; }
  // The object that opened it (not owned).
  QObject* Source() const { return m_source; }

  // The pop-up form shown now, or null.
  static TBasePopupForm* GetCurrentPopupForm();
  static void CloseCurrentPopupForm();
  // The point moved so that a window of that size stays on the monitor; when
  // it cannot, its right and bottom edges stay on it.
  static QPoint ClampToMonitor(const QPoint& point, const QSize& size, const QRect& monitor);

 Q_SIGNALS:
  // The pop-up closed; selected when it closed after a choice.
  void ClosedPopup(bool selected);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Dismiss(bool selected);

  bool m_shown = false;
  bool m_selected = false;
  QPointer<QObject> m_source;
};

}  // namespace quarv
