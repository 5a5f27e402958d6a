/*
 * GUI helpers: message boxes and picker dialogs, a registry of open forms, and moving a control
 * into full screen and back. The message helpers hold a modal bracket while their box is up; the
 * pickers copy the caller's values into a dialog and copy them back only when it is accepted.
 * EnterFullScreen records the control's parent, geometry, flags, layout place and the focus in a
 * TFullScreenState, which the caller must keep and hand to LeaveFullScreen. The monitor functions
 * choose the screen to cover.
 */
#include "quarv/QuarvVclfn.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QScreen>
#include <QStackedLayout>
#include <QThread>
#include <vector>

#include "Logging.h"
#include "quarv/GuiServices.h"
#include "quarv/ModalBracket.h"
#include "quarv/QuarvColorDialog.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvFontDialog.h"
#include "quarv/QuarvPathDialog.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvWinfn.h"

namespace quarv {

namespace {

// The open forms, oldest first.
std::vector<QWidget*>& Forms() {
  // Built on first use, so a form can be registered whatever the order of static initialisation.
  static std::vector<QWidget*> forms;
  return forms;
}

// The layout (among the nested ones) that holds the widget, and its index.
std::pair<QLayout*, int> FindPlace(QLayout* layout, QWidget* widget) {
  // Depth first: this layout is asked before its nested ones. The pair {nullptr, -1} means that
  // none of them holds the widget.
  if (!layout) return {nullptr, -1};
  const int index = layout->indexOf(widget);
  if (index >= 0) return {layout, index};
  for (int i = 0; i < layout->count(); ++i) {
    if (QLayoutItem* item = layout->itemAt(i); item && item->layout()) {
      const auto found = FindPlace(item->layout(), widget);
      if (found.first) return found;
    }
  }
  return {nullptr, -1};
}

// Leaves state.Layout unset when there is no parent or no layout holds the control, and
// RestorePlace then does nothing. The place has to be read before removeWidget, because afterwards
// the index no longer refers to this control.
void SavePlace(QWidget* control, TFullScreenState& state) {
  if (!state.Parent) return;
  const auto [layout, index] = FindPlace(state.Parent->layout(), control);
  if (!layout) return;
  state.Layout = layout;
  state.Index = index;
  state.Alignment = layout->itemAt(index)->alignment();
  if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
    state.Stretch = box->stretch(index);
  } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    grid->getItemPosition(index, &state.Row, &state.Column, &state.RowSpan, &state.ColumnSpan);
  } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    QFormLayout::ItemRole role = QFormLayout::FieldRole;
    form->getWidgetPosition(control, &state.Row, &role);
    // For a form layout Column carries the item role, which RestorePlace casts back.
    state.Column = static_cast<int>(role);
  }
  layout->removeWidget(control);
}

void RestorePlace(QWidget* control, const TFullScreenState& state) {
  QLayout* layout = state.Layout;
  if (!layout) return;
  if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
    // The layout may have lost items in the meantime: with a saved index of 4 and 2 items left,
    // the control goes in at 2, the end.
    box->insertWidget(std::min(state.Index, box->count()), control, state.Stretch, state.Alignment);
  } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    grid->addWidget(control, state.Row, state.Column, state.RowSpan, state.ColumnSpan, state.Alignment);
  } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    form->setWidget(state.Row, static_cast<QFormLayout::ItemRole>(state.Column), control);
  } else if (auto* stack = qobject_cast<QStackedLayout*>(layout)) {
    stack->insertWidget(std::min(state.Index, stack->count()), control);
  } else {
    layout->addWidget(control);
  }
}

}  // namespace

// ---- TQuarvVclfn ----

void TQuarvVclfn::ShowError(QWidget* owner, const QString& text, const QString& caption, bool silent) {
  if (silent) return;
  TModalBracket bracket;
  TQuarvWinfn::ShowError(owner, text, false, caption.isEmpty() ? ApplicationTitle() : caption);
}

void TQuarvVclfn::ShowInfo(QWidget* owner, const QString& text, const QString& caption, bool silent) {
  if (silent) return;
  TModalBracket bracket;
  TQuarvWinfn::ShowInfo(owner, text, false, caption.isEmpty() ? ApplicationTitle() : caption);
}

bool TQuarvVclfn::Confirm(QWidget* owner, const QString& text, const QString& caption, bool silent) {
  // Silent mode answers yes without asking, so the caller's action goes ahead.
  if (silent) return true;
  TModalBracket bracket;
  return TQuarvWinfn::Confirm(owner, text, false, caption.isEmpty() ? ApplicationTitle() : caption);
}

bool TQuarvVclfn::SelectColor(QWidget* owner, QColor& color, QString& customColors) {
  TQuarvColorDialog dialog;
  dialog.Color = color;
  dialog.CustomColors = customColors;
  if (!dialog.Execute(owner)) return false;
  color = dialog.Color;
  customColors = dialog.CustomColors;
  return true;
}

bool TQuarvVclfn::SelectFont(QWidget* owner, QFont& font) {
  TQuarvFontDialog dialog;
  dialog.Font = font;
  if (!dialog.Execute(owner)) return false;
  font = dialog.Font;
  return true;
}

bool TQuarvVclfn::SelectFolder(QWidget* owner, const QString& caption, QString& path) {
  TQuarvPathDialog dialog;
  dialog.Caption = caption;
  dialog.Path = path;
  if (!dialog.Execute(owner)) return false;
  path = dialog.Path;
  return true;
}

// Searches from the newest form back, so the most recently registered match wins. Meta-objects are
// compared by address, so a form of a derived class with its own meta-object does not match.
QWidget* TQuarvVclfn::FindForm(const QMetaObject& formClass) {
  Q_ASSERT_X(OnGuiThread(), "FindForm", "forms live on the GUI thread");
  const std::vector<QWidget*>& forms = Forms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    if ((*it)->metaObject() == &formClass) return *it;
  }
  return nullptr;
}

QWidget* TQuarvVclfn::FindForm(const QMetaObject& formClass,
                               const std::function<bool(const QWidget*)>& match) {
  Q_ASSERT_X(OnGuiThread(), "FindForm", "forms live on the GUI thread");
  const std::vector<QWidget*>& forms = Forms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    if ((*it)->metaObject() == &formClass && match(*it)) return *it;
  }
  return nullptr;
}

void TQuarvVclfn::RegisterForm(QWidget* form) {
  if (form) Forms().push_back(form);
}

// Erases every entry of the form, so one call also undoes a repeated registration.
void TQuarvVclfn::UnregisterForm(QWidget* form) { std::erase(Forms(), form); }

// Works from the outside in, because a child can arrange its own children only once its parent has
// given it a size. Child windows are skipped, as the parent's layout does not place them.
void TQuarvVclfn::RealignAll(QWidget* control) {
  if (!control) return;
  if (QLayout* layout = control->layout()) {
    layout->invalidate();
    layout->activate();
  }
  for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) RealignAll(child);
  }
}

void TQuarvVclfn::EnterFullScreen(QWidget* control, TFullScreenState& state, QScreen* monitor) {
  QuarvAssert(control != nullptr, QStringLiteral("EnterFullScreen: no control"));
  state = TFullScreenState();
  state.Parent = control->parentWidget();
  state.Bounds = control->geometry();
  state.Flags = control->windowFlags();
  state.ActiveWindow = QApplication::activeWindow();
  state.FocusedWindow = QApplication::focusWidget();
  // With no focus widget in the application, the one remembered by the parent's window is taken.
  if (state.Parent && !state.FocusedWindow) state.FocusedWindow = state.Parent->window()->focusWidget();
  // Has to run while the control is still a child, since the setParent call below takes it out of
  // the parent's layout.
  SavePlace(control, state);

  QScreen* screen = monitor;
  if (!screen && state.Parent) screen = MonitorOf(state.Parent->window());
  QRect area;
  if (screen) {
    area = screen->geometry();
  } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
    // With no screen from the caller or from the parent's window, the control covers the whole
    // virtual desktop.
    area = primary->virtualGeometry();
  }
  control->hide();
  control->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  control->setGeometry(area);
  // Changing the parent leaves a widget hidden, so it has to be shown explicitly.
  control->show();
}

void TQuarvVclfn::LeaveFullScreen(QWidget* control, const TFullScreenState& state) {
  QuarvAssert(control != nullptr, QStringLiteral("LeaveFullScreen: no control"));
  control->hide();
  // Back as a child it has no task-bar button of its own any more.
  control->setParent(state.Parent, state.Flags);
  // Comes after setParent, so that the layout takes back a widget that is already a child of its
  // parent.
  RestorePlace(control, state);
  control->setGeometry(state.Bounds);
  control->show();
  // Runs the layout now rather than at a later event, so the control has its final place before
  // the focus returns.
  if (state.Layout) state.Layout->activate();
  control->update();
  if (QWidget* active = state.ActiveWindow) {
    active->activateWindow();
    // The window system may report the window focused already while the
    // widgets still have none active (the top-level control just went away).
    if (QApplication::activeWindow() != active && active->windowHandle() &&
        active->windowHandle() == QGuiApplication::focusWindow()) {
      QApplication::setActiveWindow(active);
    }
  }
  if (state.FocusedWindow) state.FocusedWindow->setFocus();
}

// Tries the active window, then the main form, then the first screen; the result is null when
// there is no screen to fall back on.
QScreen* TQuarvVclfn::ActiveMonitor() {
  if (QWidget* active = QApplication::activeWindow()) return MonitorOf(active);
  if (QWidget* main = MainForm()) return MonitorOf(main);
  const QList<QScreen*> screens = QGuiApplication::screens();
  return screens.isEmpty() ? nullptr : screens.first();
}

// Picks the screen that shows the largest part of the window's frame; on a tie the earlier screen
// stays. A frame 500 high with 300 columns on one screen and 700 on the next compares 150000 with
// 350000, and the second wins.
QScreen* TQuarvVclfn::MonitorOf(const QWidget* window) {
  if (!window) return nullptr;
  const QRect frame = window->window()->frameGeometry();
  QScreen* best = nullptr;
  qint64 bestArea = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->geometry().intersected(frame);
    const qint64 area = common.isEmpty() ? 0 : qint64{common.width()} * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  // A frame that lies outside all screens has no overlap to compare, so the widget's own screen is
  // used.
  return best ? best : window->screen();
}

// Centres the window across and leaves a third of the free height above it. A 400 x 300 window on
// a 1920 x 1080 monitor at the origin goes to (760, 260).
QPoint TQuarvVclfn::DialogPosition(const QRect& monitor, const QSize& window) {
  return QPoint(monitor.left() + (monitor.width() - window.width()) / 2,
                monitor.top() + (monitor.height() - window.height()) / 3);
}

QWidget* TQuarvVclfn::MainForm() { return GuiServices().MainForm; }

QString TQuarvVclfn::ApplicationTitle() {
  const TGuiServices& services = GuiServices();
  return services.ApplicationTitle ? services.ApplicationTitle() : QGuiApplication::applicationDisplayName();
}

int TQuarvVclfn::ModalLevel() { return TModalBracket::Level(); }

void TQuarvVclfn::HandleException(const std::exception& error) {
  if (GuiServices().HandleException) {
    GuiServices().HandleException(error);
  } else {
    qCWarning(lcSys) << "unhandled exception:" << error.what();
  }
}

}  // namespace quarv
