#pragma once

// Helpers for forms and controls: message boxes with the application's
// title inside the modal bracket, the common dialogs' shortcuts, the list of
// open forms, full-screen display of any control and the monitors that
// dialogs go to.
//
// GUI thread only.

#include <QColor>
#include <QFont>
#include <QLayout>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

class QScreen;

namespace quarv {

// What EnterFullScreen saves and LeaveFullScreen restores: the parent, the
// bounds, the place in the parent's layout (the alignment), the active
// window and the focused window.
struct TFullScreenState {
  QPointer<QWidget> Parent;
  QRect Bounds;
  Qt::WindowFlags Flags;
  QPointer<QLayout> Layout;
  int Index = -1;
  int Row = 0;
  int Column = 0;
  int RowSpan = 1;
  int ColumnSpan = 1;
  int Stretch = 0;
  Qt::Alignment Alignment;
  QPointer<QWidget> ActiveWindow;
  QPointer<QWidget> FocusedWindow;
};

class TQuarvVclfn {
 public:
  // The error and information boxes inside the modal bracket; an empty
  // caption becomes the application's title.
  static void ShowError(QWidget* owner, const QString& text, const QString& caption = QString(),
                        bool silent = false);
  static void ShowInfo(QWidget* owner, const QString& text, const QString& caption = QString(),
                       bool silent = false);
  // True for Yes, and true without a box when silent.
  static bool Confirm(QWidget* owner, const QString& text, const QString& caption = QString(),
                      bool silent = false);

  // Colour dialog preset with the colour and the custom colours ("ColorA=..."
  // to "ColorP=...", one a line); both are written back on confirmation.
  static bool SelectColor(QWidget* owner, QColor& color, QString& customColors);
  static bool SelectFont(QWidget* owner, QFont& font);
  // The path becomes the chosen folder, with a trailing "/".
  static bool SelectFolder(QWidget* owner, const QString& caption, QString& path);

  // The open form of exactly that class, searched from the last created to
  // the first; a form of a subclass does not count.
  static QWidget* FindForm(const QMetaObject& formClass);
  template <class T>
  static T* FindForm() {
    return static_cast<T*>(FindForm(T::staticMetaObject));
  }
  // The open form of exactly that class that the predicate accepts, in the
  // same order (one per object: a dialog per device id and the like).
  static QWidget* FindForm(const QMetaObject& formClass, const std::function<bool(const QWidget*)>& match);
  // Forms enter the list when created and leave it when destroyed.
  static void RegisterForm(QWidget* form);
  static void UnregisterForm(QWidget* form);

  // Qt paints every widget through a back buffer already: kept so that
  // callers read as designed, it changes nothing.
  static void SetDoubleBuffered(QWidget*) {}
  // Lays the control out again and then every widget inside it.
  static void RealignAll(QWidget* control);

  // Takes the control out of its parent and shows it topmost over the whole
  // monitor: the given one, else the one nearest to its old parent window,
  // else the whole desktop.
  static void EnterFullScreen(QWidget* control, TFullScreenState& state, QScreen* monitor);
  // Puts it back into its parent, layout place and bounds, and restores the
  // active window and the focus.
  static void LeaveFullScreen(QWidget* control, const TFullScreenState& state);

  // The monitor of the active form, else of the main form, else the first one.
  static QScreen* ActiveMonitor();
  // The monitor that holds most of the window (its own screen when off all).
  static QScreen* MonitorOf(const QWidget* window);
  // A dialog's place on a monitor: centred across, a third of the free
  // height from the top.
  static QPoint DialogPosition(const QRect& monitor, const QSize& window);

  // The services object's main form.
  static QWidget* MainForm();
  static QString ApplicationTitle();

  static int ModalLevel();
  // Reports an exception the way the application reports unhandled ones
  // (the services object's handler; logged without one).
  static void HandleException(const std::exception& error);
};

}  // namespace quarv
