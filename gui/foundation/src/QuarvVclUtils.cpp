/*
 * Runs modal message boxes and common dialogs, keeps track of forms and monitors, and switches
 * controls in and out of full screen. Each common dialog follows one path: Execute asks the
 * subclass to create the Qt dialog from its fields, places and runs it, then has the subclass read
 * the results back if it was accepted. The modal level, notifier, exception handler and form list
 * sit in one function-local static shared by the static helpers. Leaving full screen depends on
 * the state record filled on entering. The list views at the end add draw callbacks and a sort
 * arrow.
 */
#include "quarv/QuarvVclUtils.h"

#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QScreen>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QThread>
#include <QUrl>
#include <vector>

#include "Logging.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvWinfn.h"

namespace quarv {

namespace {

// The colour dialog keeps this many custom colours, named "ColorA" to "ColorP".
constexpr int kCustomColorCount = 16;

// Used only inside Q_ASSERT_X, which vanishes in builds without assertions, hence maybe_unused.
// Before an application object exists there is no GUI thread to compare with, so the answer is
// true.
[[maybe_unused]] bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// A function-local static is built on first use, so a runner can be installed whatever the
// initialisation order of other static objects.
TDialogRunner& Runner() {
  static TDialogRunner runner;
  return runner;
}

// An installed runner replaces the dialog's own event loop and must return a QDialog result code,
// because Execute compares it with Accepted. An empty runner means a plain exec().
int RunDialog(QDialog& dialog) { return Runner() ? Runner()(dialog) : dialog.exec(); }

// The main form is held by a QPointer and turns null when the widget is destroyed. The form list
// holds raw pointers, so a form has to be unregistered before it dies, or FindForm would touch
// freed memory.
struct AppState {
  int modalLevel = 0;
  TQuarvVclfn::ModalNotifier modalNotifier;
  TQuarvVclfn::ExceptionHandler exceptionHandler;
  QPointer<QWidget> mainForm;
  std::vector<QWidget*> forms;
};

AppState& App() {
  static AppState state;
  return state;
}

// Moves a dialog once, when it is first shown, onto the monitor that the
// user works on.
class DialogPlacer : public QObject {
 public:
  // The dialog is the parent of this object, so the placer is freed with it and needs no other
  // owner.
  explicit DialogPlacer(QDialog* dialog) : QObject(dialog) { dialog->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = static_cast<QWidget*>(watched);
      if (QScreen* monitor = TQuarvVclfn::ActiveMonitor()) {
        // The frame size is used rather than the client size, so that the title bar and borders
        // count when the dialog is placed.
        dialog->move(TQuarvVclfn::DialogPosition(monitor->geometry(), dialog->frameGeometry().size()));
      }
      // Dropping the filter after the first show keeps a later hide and show from undoing a move
      // made by the user.
      dialog->removeEventFilter(this);
    }
    // Returning false lets the show event continue to the dialog itself.
    return false;
  }
};

// The layout (among the nested ones) that holds the widget, and its index.
std::pair<QLayout*, int> FindPlace(QLayout* layout, QWidget* widget) {
  if (!layout) return {nullptr, -1};
  const int index = layout->indexOf(widget);
  if (index >= 0) return {layout, index};
  // Searches depth first through layouts nested as items. Layouts that belong to child widgets are
  // not entered, since a widget is not a layout item with a layout of its own.
  for (int i = 0; i < layout->count(); ++i) {
    if (QLayoutItem* item = layout->itemAt(i); item && item->layout()) {
      const auto found = FindPlace(item->layout(), widget);
      if (found.first) return found;
    }
  }
  return {nullptr, -1};
}

// Records what the matching branch of RestorePlace needs to put the control back. With no parent
// or no layout holding the control, the layout fields keep their defaults and only the geometry is
// restored later.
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
    // A form layout has no column number, so the column field carries the item role (label, field
    // or spanning) and RestorePlace casts it back.
    state.Column = static_cast<int>(role);
  }
  // Removal comes last because the index, stretch and cell can be read only while the control is
  // still in the layout.
  layout->removeWidget(control);
}

void RestorePlace(QWidget* control, const TFullScreenState& state) {
  QLayout* layout = state.Layout;
  if (!layout) return;
  if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
    // The layout may have lost items in the meantime, so the index is capped at the current count:
    // a saved index of 4 in a box that now holds 2 items becomes 2, which appends.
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

// Index 0 gives "ColorA" and index 15 gives "ColorP".
QString CustomColorKey(int index) { return QStringLiteral("Color") + QChar(u'A' + index); }

// The system's colour value (blue, green, red from the high byte down).
QColor FromColorRef(uint value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }
// Red 255, green 128, blue 0 gives 0x0080FF, since red takes the low byte.
uint ToColorRef(const QColor& color) {
  return static_cast<uint>(color.red()) | (static_cast<uint>(color.green()) << 8) |
         (static_cast<uint>(color.blue()) << 16);
}

void ApplyCustomColors(const QString& text) {
  // Qt keeps the custom colours in one table for the whole application. Resetting all slots to
  // white first keeps colours from an earlier dialog from showing up in this one.
  for (int i = 0; i < kCustomColorCount; ++i) QColorDialog::setCustomColor(i, QColor(Qt::white));
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    for (int i = 0; i < kCustomColorCount; ++i) {
      if (key.compare(CustomColorKey(i), Qt::CaseInsensitive) != 0) continue;
      bool ok = false;
      // The value is hexadecimal without regard to the sign of missing digits, so "ColorA=FF" is
      // pure red. Text that does not parse leaves the slot as it was, and if a key occurs twice
      // the last valid line wins.
      const uint value = line.mid(eq + 1).trimmed().toUInt(&ok, 16);
      if (ok) QColorDialog::setCustomColor(i, FromColorRef(value & 0xFFFFFF));
    }
  }
}

QString ReadCustomColors() {
  QStringList lines;
  // Writes all the slots, including untouched white ones, as six upper-case digits: pure red
  // becomes "0000FF". ApplyCustomColors reads this form back unchanged.
  for (int i = 0; i < kCustomColorCount; ++i) {
    const QString value = QString::number(ToColorRef(QColorDialog::customColor(i)), 16)
                              .toUpper()
                              .rightJustified(6, QLatin1Char('0'));
    lines.append(CustomColorKey(i) + QLatin1Char('=') + value);
  }
  return lines.join(QLatin1Char('\n'));
}

QString PictureFilter() {
  return QStringLiteral(
      "All pictures (*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.ico)|*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.ico|"
      "JPEG image (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG image (*.png)|*.png|Bitmap (*.bmp)|*.bmp|"
      "GIF image (*.gif)|*.gif|Icon (*.ico)|*.ico");
}

}  // namespace

// ---- runner and modal bracket ----

void SetDialogRunner(TDialogRunner runner) { Runner() = std::move(runner); }

// The level changes before the notifier runs, so a notifier that asks ModalLevel sees the new
// value. Nested brackets notify at each level, not just at the outermost: two nested dialogs give
// true, true, false, false.
TModalBracket::TModalBracket() {
  ++App().modalLevel;
  if (App().modalNotifier) App().modalNotifier(true);
}

TModalBracket::~TModalBracket() {
  --App().modalLevel;
  if (App().modalNotifier) App().modalNotifier(false);
}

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
  // In silent mode the question counts as answered with yes, and neither the modal level nor the
  // notifier is touched.
  if (silent) return true;
  TModalBracket bracket;
  return TQuarvWinfn::Confirm(owner, text, false, caption.isEmpty() ? ApplicationTitle() : caption);
}

bool TQuarvVclfn::SelectColor(QWidget* owner, QColor& color, QString& customColors) {
  TQuarvColorDialog dialog;
  dialog.Color = color;
  dialog.CustomColors = customColors;
  // On cancel both arguments keep the caller's values, because the edits live in the local dialog
  // object until this check has passed.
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

// Searches from the newest registration to the oldest and compares the exact class, so a form of a
// derived class does not match its base. Returns null when none is found.
QWidget* TQuarvVclfn::FindForm(const QMetaObject& formClass) {
  Q_ASSERT_X(OnGuiThread(), "FindForm", "forms live on the GUI thread");
  const std::vector<QWidget*>& forms = App().forms;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    if ((*it)->metaObject() == &formClass) return *it;
  }
  return nullptr;
}

void TQuarvVclfn::RegisterForm(QWidget* form) {
  if (form) App().forms.push_back(form);
}

// Erases every entry for the form, so registering it twice still needs just one call here.
void TQuarvVclfn::UnregisterForm(QWidget* form) { std::erase(App().forms, form); }

// Works from the outside in: a parent's layout gives the children their sizes before their own
// layouts are activated. Child widgets that are windows are left out, as the parent's layout does
// not place them.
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

// Turns the control into a frameless top-level window over the monitor. The caller has to keep the
// state and pass it to LeaveFullScreen.
void TQuarvVclfn::EnterFullScreen(QWidget* control, TFullScreenState& state, QScreen* monitor) {
  QuarvAssert(control != nullptr, QStringLiteral("EnterFullScreen: no control"));
  state = TFullScreenState();
  state.Parent = control->parentWidget();
  state.Bounds = control->geometry();
  state.Flags = control->windowFlags();
  state.ActiveWindow = QApplication::activeWindow();
  state.FocusedWindow = QApplication::focusWidget();
  // When the application has no focus widget, for example because another program is active, the
  // parent window still remembers which child had the focus.
  if (state.Parent && !state.FocusedWindow) state.FocusedWindow = state.Parent->window()->focusWidget();
  // The layout place, like the parent, bounds and flags, must be saved before setParent, which
  // takes the control out of its parent and so out of the layout.
  SavePlace(control, state);

  QScreen* screen = monitor;
  if (!screen && state.Parent) screen = MonitorOf(state.Parent->window());
  QRect area;
  if (screen) {
    area = screen->geometry();
  } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
    // Reached when there is neither a given monitor nor a parent that yields one. The area then
    // spans the whole virtual desktop, not just the primary screen.
    area = primary->virtualGeometry();
  }
  control->hide();
  control->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  control->setGeometry(area);
  control->show();
}

void TQuarvVclfn::LeaveFullScreen(QWidget* control, const TFullScreenState& state) {
  QuarvAssert(control != nullptr, QStringLiteral("LeaveFullScreen: no control"));
  control->hide();
  // Back as a child it has no task-bar button of its own any more.
  control->setParent(state.Parent, state.Flags);
  // The control must be a child of its old parent again before it returns to the layout.
  RestorePlace(control, state);
  // These bounds matter for a control without a layout. For one in a layout, the activation below
  // computes the geometry anew.
  control->setGeometry(state.Bounds);
  control->show();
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
  // Focus comes last, after the old window has been activated, so that the activation does not
  // override it.
  if (state.FocusedWindow) state.FocusedWindow->setFocus();
}

// Prefers the active window, then the main form, then the first screen. The result is null when
// there are no screens and no such window.
QScreen* TQuarvVclfn::ActiveMonitor() {
  if (QWidget* active = QApplication::activeWindow()) return MonitorOf(active);
  if (QWidget* main = MainForm()) return MonitorOf(main);
  const QList<QScreen*> screens = QGuiApplication::screens();
  return screens.isEmpty() ? nullptr : screens.first();
}

// Picks the screen that shows most of the window. A frame 600 high with 500 of its width on one
// screen and 300 on the next scores 300000 against 180000, so the first wins. On a tie the earlier
// screen stays, and a window outside all screens falls back to Qt's own answer.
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
  return best ? best : window->screen();
}

// Centres the window across and leaves a third of the spare height above it. A 400 by 300 window
// on a 1920 by 1080 monitor at the origin goes to x = 760 and y = 260.
QPoint TQuarvVclfn::DialogPosition(const QRect& monitor, const QSize& window) {
  return QPoint(monitor.left() + (monitor.width() - window.width()) / 2,
                monitor.top() + (monitor.height() - window.height()) / 3);
}

void TQuarvVclfn::SetMainForm(QWidget* form) { App().mainForm = form; }

QWidget* TQuarvVclfn::MainForm() { return App().mainForm; }

QString TQuarvVclfn::ApplicationTitle() { return QGuiApplication::applicationDisplayName(); }

int TQuarvVclfn::ModalLevel() { return App().modalLevel; }

void TQuarvVclfn::SetModalNotifier(ModalNotifier notifier) { App().modalNotifier = std::move(notifier); }

void TQuarvVclfn::HandleException(const std::exception& error) {
  if (App().exceptionHandler) {
    App().exceptionHandler(error);
  } else {
    qCWarning(lcSys) << "unhandled exception:" << error.what();
  }
}

void TQuarvVclfn::SetExceptionHandler(ExceptionHandler handler) {
  App().exceptionHandler = std::move(handler);
}

// ---- common dialogs ----

bool TQuarvCommonDialog::Execute(QWidget* owner) {
  Q_ASSERT_X(OnGuiThread(), "Execute", "dialogs run on the GUI thread");
  // Declared before the dialog, so it is destroyed after it: the modal level drops once the dialog
  // is gone.
  TModalBracket bracket;
  QWidget* parent = owner ? owner->window() : nullptr;
  std::unique_ptr<QDialog> dialog = CreateDialog(parent);
  // With an owner only its window is blocked; without one the whole application is.
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  new DialogPlacer(dialog.get());
  // The owner's window takes the dialog with it when it is destroyed meanwhile.
  const QPointer<QDialog> alive = dialog.get();
  m_window = dialog.get();
  int result = QDialog::Rejected;
  try {
    result = RunDialog(*dialog);
  } catch (...) {
    m_window = nullptr;
    // If the owner has already deleted the dialog, the unique_ptr must give up its pointer, or it
    // would be deleted a second time. The same holds for the two checks below.
    if (!alive) dialog.release();
    throw;
  }
  m_window = nullptr;
  if (!alive) {
    dialog.release();
    return false;
  }
  // Pending events may run code that closes and deletes the owner's window, so the dialog has to
  // be checked again before it is read.
  QCoreApplication::processEvents();
  if (!alive) {
    dialog.release();
    return false;
  }
  if (result != QDialog::Accepted) return false;
  // Fields are read back only after acceptance and while the dialog still exists, so ReadBack may
  // cast and use it freely.
  ReadBack(*dialog);
  return true;
}

std::unique_ptr<QDialog> TQuarvColorDialog::CreateDialog(QWidget* parent) {
  auto dialog = std::make_unique<QColorDialog>(parent);
  dialog->setOption(QColorDialog::DontUseNativeDialog);
  // Loads the shared colour table from the text field; ReadBack turns the table into text again.
  ApplyCustomColors(CustomColors);
  dialog->setCurrentColor(Color);
  return dialog;
}

void TQuarvColorDialog::ReadBack(QDialog& dialog) {
  Color = static_cast<QColorDialog&>(dialog).currentColor();
  CustomColors = ReadCustomColors();
}

std::unique_ptr<QDialog> TQuarvFontDialog::CreateDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFontDialog>(parent);
  dialog->setOption(QFontDialog::DontUseNativeDialog);
  dialog->setOption(QFontDialog::ScalableFonts);
  dialog->setCurrentFont(Font);
  return dialog;
}

void TQuarvFontDialog::ReadBack(QDialog& dialog) { Font = static_cast<QFontDialog&>(dialog).currentFont(); }

// Turns "Text|*.txt;*.log|All|*.*" into "Text (*.txt *.log)" and "All (*)". Parts are taken in
// pairs, so a last label without a pattern is dropped.
QStringList TQuarvFileDialog::ConvertFilter(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      pattern = pattern.trimmed();
      // Names without an extension are files too.
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    }
    // Passing both strings to one arg call fills the places together, so a "%2" inside the label
    // is not replaced.
    result.append(QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns.join(QLatin1Char(' '))));
  }
  return result;
}

std::unique_ptr<QDialog> TQuarvFileDialog::CreateDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, Title, InitialDir);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  if (ForSaving()) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  const QStringList filters = ConvertFilter(Filter);
  if (!filters.isEmpty()) {
    dialog->setNameFilters(filters);
    // FilterIndex counts from 1. Values out of range are clamped: with three filters, 0 selects
    // the first and 9 the third.
    dialog->selectNameFilter(filters.value(std::clamp(FilterIndex, 1, static_cast<int>(filters.size())) - 1));
  }
  if (!DefaultExt.isEmpty()) dialog->setDefaultSuffix(DefaultExt);
  if (!FileName.isEmpty()) dialog->selectFile(FileName);
  return dialog;
}

void TQuarvFileDialog::ReadBack(QDialog& dialog) {
  auto& files = static_cast<QFileDialog&>(dialog);
  Files = files.selectedFiles();
  FileName = Files.value(0);
  // Goes back from the zero-based list position to the one-based FilterIndex. If the selected
  // filter is not in the list, the old index stays.
  const qsizetype filter = files.nameFilters().indexOf(files.selectedNameFilter());
  if (filter >= 0) FilterIndex = static_cast<int>(filter) + 1;
}

TQuarvOpenPictureDialog::TQuarvOpenPictureDialog() { Filter = PictureFilter(); }

TQuarvSavePictureDialog::TQuarvSavePictureDialog() { Filter = PictureFilter(); }

std::unique_ptr<QDialog> TQuarvPathDialog::CreateDialog(QWidget* parent) {
  // A start folder that does not exist is cleared, so that Root, if set, is opened instead.
  if (!DirectoryExists(Path)) Path.clear();
  auto dialog = std::make_unique<QFileDialog>(parent, Caption);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setFileMode(QFileDialog::Directory);
  if (!Root.isEmpty()) dialog->setSidebarUrls({QUrl::fromLocalFile(Root)});
  if (!Path.isEmpty()) {
    dialog->setDirectory(Path);
  } else if (!Root.isEmpty()) {
    dialog->setDirectory(Root);
  }
  return dialog;
}

void TQuarvPathDialog::ReadBack(QDialog& dialog) {
  const QString chosen = static_cast<QFileDialog&>(dialog).selectedFiles().value(0);
  // The stored path ends with a delimiter. An empty selection keeps the old path.
  if (!chosen.isEmpty()) Path = IncludeTrailingPathDelimiter(chosen);
}

// ---- list views ----

class TListViewFixDelegate : public QStyledItemDelegate {
 public:
  explicit TListViewFixDelegate(TTntListViewFix* view) : QStyledItemDelegate(view), m_view(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The callback runs twice per item, with stage 0 before the standard painting and stage 1
    // after it, so it can tell drawing beneath from drawing on top. The stage returns to 0 for the
    // next item.
    m_view->m_stage = 0;
    if (m_view->OnCustomDrawItem) m_view->OnCustomDrawItem(painter, option, index);
    QStyledItemDelegate::paint(painter, option, index);
    m_view->m_stage = 1;
    if (m_view->OnCustomDrawItem) m_view->OnCustomDrawItem(painter, option, index);
    m_view->m_stage = 0;
  }

 private:
  TTntListViewFix* m_view;
};

TTntListViewFix::TTntListViewFix(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setItemDelegate(new TListViewFixDelegate(this));
}

// Brings the header in line with the initial sort fields, since the setters return early when a
// value does not change.
TTntOrderListView::TTntOrderListView(QWidget* parent) : TTntListViewFix(parent) { ShowSortArrow(); }

void TTntOrderListView::SetSortColumn(int column) {
  if (column == m_sortColumn) return;
  m_sortColumn = column;
  ShowSortArrow();
}

void TTntOrderListView::SetSortDesc(bool descending) {
  if (descending == m_sortDesc) return;
  m_sortDesc = descending;
  ShowSortArrow();
}

// A negative column means no sorting and hides the arrow. The column is not passed on in that
// case.
void TTntOrderListView::ShowSortArrow() {
  QHeaderView* head = header();
  head->setSortIndicatorShown(m_sortColumn >= 0);
  if (m_sortColumn >= 0)
    head->setSortIndicator(m_sortColumn, m_sortDesc ? Qt::DescendingOrder : Qt::AscendingOrder);
  head->viewport()->update();
}

}  // namespace quarv
