#pragma once

// Common dialogs, forms and controls: every common dialog runs modal for its
// owner's window only and is placed on the monitor of the form the user
// works in (horizontally centred, its top at a third of the free height).
// The dialogs are Qt's own (never the desktop's native ones) and run through
// one replaceable runner, so tests drive them without blocking.
//
// The application's modal bracket counts the dialogs and modal forms that
// are open; a listener (the tray, hot keys) hears each start and end.
//
// GUI thread only.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QDialog;
class QLayout;
class QScreen;
class QStyleOptionViewItem;

namespace quarv {

// An event with its sender, as the forms and controls fire them.
using TNotifyEvent = std::function<void(QObject* sender)>;

// Runs a prepared common dialog; answers QDialog::Accepted or
// QDialog::Rejected, or a negative value when the dialog cannot be shown.
// The default runs the dialog's own modal loop.
using TDialogRunner = std::function<int(QDialog& dialog)>;
// Replaces the runner; an empty function restores the default.
void SetDialogRunner(TDialogRunner runner);

// The application is told that a modal dialog or form starts (constructor)
// and ends (destructor), also when the dialog raises.
class TModalBracket {
 public:
  TModalBracket();
  ~TModalBracket();
  TModalBracket(const TModalBracket&) = delete;
  TModalBracket& operator=(const TModalBracket&) = delete;
};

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
  using ModalNotifier = std::function<void(bool started)>;
  using ExceptionHandler = std::function<void(const std::exception& error)>;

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

  static void SetMainForm(QWidget* form);
  static QWidget* MainForm();
  static QString ApplicationTitle();

  static int ModalLevel();
  static void SetModalNotifier(ModalNotifier notifier);
  // Reports an exception the way the application reports unhandled ones.
  static void HandleException(const std::exception& error);
  static void SetExceptionHandler(ExceptionHandler handler);
};

// The common dialogs. Execute (owner window) runs the dialog modal for the
// owner's window and answers true when the user confirmed; a dialog that
// cannot be shown answers false like a cancelled one.
class TQuarvCommonDialog {
 public:
  virtual ~TQuarvCommonDialog() = default;
  bool Execute(QWidget* owner);
  // The dialog while it runs, else null (so that it can be closed).
  QDialog* Window() const { return m_window; }

 protected:
  virtual std::unique_ptr<QDialog> CreateDialog(QWidget* parent) = 0;
  // Called on confirmation only.
  virtual void ReadBack(QDialog& dialog) = 0;

 private:
  QPointer<QDialog> m_window;
};

// Always the full dialog with the custom colours.
class TQuarvColorDialog : public TQuarvCommonDialog {
 public:
  QColor Color = Qt::black;
  // "ColorA=BBGGRR" ... "ColorP=BBGGRR", hexadecimal in the system's blue,
  // green, red order, one a line.
  QString CustomColors;

 protected:
  std::unique_ptr<QDialog> CreateDialog(QWidget* parent) override;
  void ReadBack(QDialog& dialog) override;
};

// Scalable fonts only.
class TQuarvFontDialog : public TQuarvCommonDialog {
 public:
  QFont Font;

 protected:
  std::unique_ptr<QDialog> CreateDialog(QWidget* parent) override;
  void ReadBack(QDialog& dialog) override;
};

class TQuarvFileDialog : public TQuarvCommonDialog {
 public:
  QString Title;
  QString InitialDir;
  // In: the proposed name; out: the chosen file (the first when several).
  QString FileName;
  QStringList Files;
  // "Description|*.a;*.b|Description|*.c", as the dialogs have always taken it.
  QString Filter;
  int FilterIndex = 1;
  // Added to a typed name without extension (no dot).
  QString DefaultExt;
  bool AllowMultiSelect = false;

  // The filter pairs in Qt's form ("Description (*.a *.b)"); "*.*" becomes "*".
  static QStringList ConvertFilter(const QString& filter);

 protected:
  std::unique_ptr<QDialog> CreateDialog(QWidget* parent) override;
  void ReadBack(QDialog& dialog) override;
  virtual bool ForSaving() const = 0;
};

// The file must exist.
class TQuarvOpenDialog : public TQuarvFileDialog {
 protected:
  bool ForSaving() const override { return false; }
};

// Asks before overwriting.
class TQuarvSaveDialog : public TQuarvFileDialog {
 protected:
  bool ForSaving() const override { return true; }
};

// The picture kinds preset as the filter.
class TQuarvOpenPictureDialog : public TQuarvOpenDialog {
 public:
  TQuarvOpenPictureDialog();
};

class TQuarvSavePictureDialog : public TQuarvSaveDialog {
 public:
  TQuarvSavePictureDialog();
};

// The folder browser.
class TQuarvPathDialog : public TQuarvCommonDialog {
 public:
  QString Caption;
  // In: the folder to select (cleared when it is not an existing folder);
  // out: the chosen folder with a trailing "/".
  QString Path;
  // When set, the folder the browser starts from.
  QString Root;

 protected:
  std::unique_ptr<QDialog> CreateDialog(QWidget* parent) override;
  void ReadBack(QDialog& dialog) override;
};

// A control whose hint is a wide text (Qt's tool tip).
class TQuarvCustomControl : public QWidget {
 public:
  using QWidget::QWidget;
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }
};

// A report-style list view whose owner-drawing handler paints extra
// decorations over each item after the item's own paint.
class TTntListViewFix : public QTreeWidget {
 public:
  using CustomDrawItem =
      std::function<void(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)>;

  explicit TTntListViewFix(QWidget* parent = nullptr);

  // 1 while an item is past its own paint (the handler may decorate it),
  // 0 before it and outside painting.
  int GetCustomDrawStage() const { return m_stage; }
  // Called before (stage 0) and after (stage 1) each item's own paint.
  CustomDrawItem OnCustomDrawItem;

 private:
  friend class TListViewFixDelegate;
  int m_stage = 0;
};

// Shows the sort column's arrow in the header: down when descending, up
// otherwise; no arrow for column -1.
class TTntOrderListView : public TTntListViewFix {
 public:
  explicit TTntOrderListView(QWidget* parent = nullptr);

  int SortColumn() const { return m_sortColumn; }
  bool SortDesc() const { return m_sortDesc; }
  void SetSortColumn(int column);
  void SetSortDesc(bool descending);

 private:
  void ShowSortArrow();

  int m_sortColumn = -1;
  bool m_sortDesc = false;
};

}  // namespace quarv
