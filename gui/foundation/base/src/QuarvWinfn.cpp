/*
 * Gives the application desktop services: edit commands for the focused text field, clipboard
 * files, message boxes, window flags, and opening programs, files and addresses. Edit commands
 * first resolve the focus to an editor and do nothing without one. Opening goes through a function
 * of the services object if one is set, otherwise through Qt. The opening calls report shell-style
 * codes where above 32 means success, except OpenWebAddress, which reports failure later through a
 * callback.
 */
#include "quarv/QuarvWinfn.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include "Logging.h"
#include "quarv/GuiServices.h"
#include "quarv/QuarvSystem.h"

namespace quarv {

namespace {

bool OpenWithDesktop(const QUrl& url) {
  const auto& open = GuiServices().OpenUrl;
  return open ? open(url) : QDesktopServices::openUrl(url);
}

// A function in the services object replaces the real start. Otherwise the program runs detached
// and is not tied to the life of this one.
bool StartProgram(const QString& program, const QStringList& args, const QString& folder) {
  if (const auto& start = GuiServices().StartProcess) return start(program, args, folder);
  return QProcess::startDetached(program, args, folder);
}

// The text editor that has the keyboard focus (the "caret").
struct Editor {
  // FocusedEditor sets at most one of the three; all null means that no editor has the focus.
  QLineEdit* line = nullptr;
  QTextEdit* text = nullptr;
  QPlainTextEdit* plain = nullptr;
  explicit operator bool() const { return line || text || plain; }
};

Editor FocusedEditor() {
  Q_ASSERT_X(QThread::currentThread() == QCoreApplication::instance()->thread(), "TQuarvWinfn",
             "edit commands run on the GUI thread");
  Editor e;
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return e;
  if ((e.line = qobject_cast<QLineEdit*>(focus))) return e;
  if ((e.text = qobject_cast<QTextEdit*>(focus))) return e;
  if ((e.plain = qobject_cast<QPlainTextEdit*>(focus))) return e;
  if (auto* combo = qobject_cast<QComboBox*>(focus)) {
    // Null for a combo box that is not editable, which leaves the result empty.
    e.line = combo->lineEdit();
  } else if (qobject_cast<QAbstractSpinBox*>(focus)) {
    // A spin box keeps the focus itself while its text sits in a child line edit.
    e.line = focus->findChild<QLineEdit*>();
  }
  return e;
}

// False when there is no editor, so a caller that cares has to test the editor as well, as
// FocusIsReadOnly does.
bool ReadOnly(const Editor& e) {
  if (e.line) return e.line->isReadOnly();
  if (e.text) return e.text->isReadOnly();
  return e.plain && e.plain->isReadOnly();
}

bool HasSelection(const Editor& e) {
  if (e.line) return e.line->hasSelectedText();
  if (e.text) return e.text->textCursor().hasSelection();
  return e.plain && e.plain->textCursor().hasSelection();
}

bool CanUndo(const Editor& e) {
  if (e.line) return e.line->isUndoAvailable();
  // The undo history belongs to the document, not to the widget that shows it.
  if (e.text) return e.text->document()->isUndoAvailable();
  return e.plain && e.plain->document()->isUndoAvailable();
}

bool IsAllowedAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("mailto");
}

// Narrower than IsAllowedAddress: mail addresses are left out, because the callers hand the
// address to a web browser or expect a page to open.
bool IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

void TQuarvWinfn::EditCopy() {
  const Editor e = FocusedEditor();
  if (e.line) e.line->copy();
  if (e.text) e.text->copy();
  if (e.plain) e.plain->copy();
}

void TQuarvWinfn::EditCut() {
  const Editor e = FocusedEditor();
  if (e.line) e.line->cut();
  if (e.text) e.text->cut();
  if (e.plain) e.plain->cut();
}

void TQuarvWinfn::EditDelete() {
  const Editor e = FocusedEditor();
  // The read-only flag holds back the user's typing, not changes made by code, so it is checked
  // here.
  if (ReadOnly(e)) return;
  // Without a selection a line edit deletes the character to the right of the cursor, while the
  // two text editors below change nothing.
  if (e.line) e.line->del();
  if (e.text) e.text->textCursor().removeSelectedText();
  if (e.plain) e.plain->textCursor().removeSelectedText();
}

void TQuarvWinfn::EditPaste() {
  const Editor e = FocusedEditor();
  if (e.line) e.line->paste();
  if (e.text) e.text->paste();
  if (e.plain) e.plain->paste();
}

void TQuarvWinfn::EditSelectAll() {
  const Editor e = FocusedEditor();
  if (e.line) e.line->selectAll();
  if (e.text) e.text->selectAll();
  if (e.plain) e.plain->selectAll();
}

bool TQuarvWinfn::FocusIsReadOnly() {
  const Editor e = FocusedEditor();
  return e && ReadOnly(e);
}

// Returns -1 without a focused editor, 0 without a selection and 1 with one.
int TQuarvWinfn::FocusHasSelection() {
  const Editor e = FocusedEditor();
  if (!e) return -1;
  return HasSelection(e) ? 1 : 0;
}

void TQuarvWinfn::GetEditStates(bool& canUndo, bool& canCut, bool& canCopy, bool& canPaste, bool& canDelete,
                                bool& canSelectAll) {
  // All states are cleared first, so with no editor in focus each command reads as unavailable.
  canUndo = canCut = canCopy = canPaste = canDelete = canSelectAll = false;
  const Editor e = FocusedEditor();
  if (!e) return;
  const bool readOnly = ReadOnly(e);
  canUndo = CanUndo(e);
  canSelectAll = true;
  // Depends on the editor alone; the clipboard's content is not consulted.
  canPaste = !readOnly;
  if (HasSelection(e)) {
    canCopy = true;
    canCut = !readOnly;
    canDelete = !readOnly;
  }
}

// Appends to the list without clearing it. URLs that are not local files, such as web links, are
// passed over.
void TQuarvWinfn::GetClipboardFiles(QStringList& list) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasUrls()) return;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) list.append(url.toLocalFile());
  }
}

bool TQuarvWinfn::ClipboardHasFiles() {
  QStringList files;
  GetClipboardFiles(files);
  return !files.isEmpty();
}

QString TQuarvWinfn::GetClassName(const QWidget* window) {
  return window ? QString::fromLatin1(window->metaObject()->className()) : QString();
}

QString TQuarvWinfn::GetWindowText(const QWidget* window) {
  if (!window) return QString();
  // For a child widget the visible text is its "text" property, if that is a string. Windows, and
  // children without such a property, give their window title.
  if (!window->isWindow()) {
    const QVariant text = window->property("text");
    if (text.metaType().id() == QMetaType::QString) return text.toString();
  }
  return window->windowTitle();
}

void TQuarvWinfn::HideTaskbarButton(QWidget* window) {
  if (!window) return;
  // Changing a window flag hides the window in Qt, so its visibility is noted first and restored
  // afterwards. A hidden window stays hidden.
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::Tool, true);
  if (visible) window->show();
}

// The type combines two fields: the low four bits choose the buttons, the next four the icon. With
// mbYesNo | mbIconQuestion the two masks below pick out one part each. Returns the id of the
// button pressed.
int TQuarvWinfn::MessageBox(QWidget* owner, const QString& text, int type, const QString& caption) {
  QMessageBox box(owner);
  box.setObjectName(QStringLiteral("QuarvMessageBox"));
  box.setText(text);
  box.setWindowTitle(caption);
  switch (type & 0xF0) {
    case mbIconError:
      box.setIcon(QMessageBox::Critical);
      break;
    case mbIconQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case mbIconWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case mbIconInformation:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  struct Button {
    QMessageBox::StandardButton button;
    int result;
  };
  std::vector<Button> buttons;
  switch (type & 0x0F) {
    case mbOkCancel:
      buttons = {{QMessageBox::Ok, idOk}, {QMessageBox::Cancel, idCancel}};
      break;
    case mbAbortRetryIgnore:
      buttons = {
          {QMessageBox::Abort, idAbort}, {QMessageBox::Retry, idRetry}, {QMessageBox::Ignore, idIgnore}};
      break;
    case mbYesNoCancel:
      buttons = {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}, {QMessageBox::Cancel, idCancel}};
      break;
    case mbYesNo:
      buttons = {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}};
      break;
    case mbRetryCancel:
      buttons = {{QMessageBox::Retry, idRetry}, {QMessageBox::Cancel, idCancel}};
      break;
    // Covers mbOk as well as values with no case of their own, so the box has at least one button.
    default:
      buttons = {{QMessageBox::Ok, idOk}};
  }
  QMessageBox::StandardButtons set;
  for (const Button& b : buttons) set |= b.button;
  box.setStandardButtons(set);
  // A runner of the services object shows the box in tests; its answer is
  // the button pressed.
  if (const auto& run = GuiServices().RunDialog) {
    run(box);
  } else {
    box.exec();
  }
  // With no button clicked, this gives NoButton, which matches no entry. The function then returns
  // idCancel, even for a box that shows no Cancel.
  const QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
  for (const Button& b : buttons) {
    if (answer == b.button) return b.result;
  }
  return idCancel;
}

void TQuarvWinfn::ShowError(QWidget* owner, const QString& text, bool silent, const QString& caption) {
  if (!silent) MessageBox(owner, text, mbOk | mbIconError, caption);
}

void TQuarvWinfn::ShowInfo(QWidget* owner, const QString& text, bool silent, const QString& caption) {
  if (!silent) MessageBox(owner, text, mbOk | mbIconInformation, caption);
}

// Silent mode counts as a yes without asking. Otherwise only the Yes button confirms.
bool TQuarvWinfn::Confirm(QWidget* owner, const QString& text, bool silent, const QString& caption) {
  if (silent) return true;
  return MessageBox(owner, text, mbYesNo | mbIconQuestion, caption) == idYes;
}

bool TQuarvWinfn::StartProcess(const QString& program, const QStringList& args, const QString& folder) {
  return StartProgram(program, args, folder);
}

// Starts an absolute path to an executable file as a program and leaves the rest to ShellOpen,
// which gets neither folder nor parameters. The unnamed arguments have no effect.
int TQuarvWinfn::ShellExecute(QWidget*, const QString&, int, const QString& folder, const QString& parameters,
                              const QString& file) {
  const QFileInfo info(file);
  // Directories usually carry the execute permission too, hence the test for a regular file.
  if (info.isAbsolute() && info.isFile() && info.isExecutable()) {
    // The parameters are split by quotes and no shell is involved: -o "my file" gives the two
    // arguments -o and my file.
    return StartProgram(file, QProcess::splitCommand(parameters), folder) ? kShellOk : kShellAccessDenied;
  }
  return ShellOpen(file);
}

// An absolute path must exist; anything else has to be a valid URL with an allowed scheme. A
// relative path such as "docs/a.txt" has no scheme and yields kShellAccessDenied.
int TQuarvWinfn::ShellOpen(const QString& fileOrAddress) {
  if (QFileInfo(fileOrAddress).isAbsolute()) {
    if (!QFileInfo::exists(fileOrAddress)) return kShellFileNotFound;
    return OpenWithDesktop(QUrl::fromLocalFile(fileOrAddress)) ? kShellOk : kShellNoAssociation;
  }
  const QUrl url(fileOrAddress, QUrl::StrictMode);
  // A scheme or a path that outside content picked is never opened.
  if (!url.isValid() || !IsAllowedAddress(url)) return kShellAccessDenied;
  return OpenWithDesktop(url) ? kShellOk : kShellNoAssociation;
}

// Returns before the outcome is known. On failure notOpened runs later from the event loop, and
// only while context still exists; with a null context nothing is reported.
void TQuarvWinfn::OpenWebAddress(const QString& address, QObject* context, std::function<void()> notOpened) {
  const QPointer<QObject> guard(context);
  const auto tell = [guard, notOpened] {
    // The timer keeps the callback from running inside this call, and drops it if the context is
    // destroyed before it fires.
    if (guard && notOpened) QTimer::singleShot(0, guard, notOpened);
  };
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !IsWebAddress(url)) {
    tell();
    return;
  }
  if (const auto& open = GuiServices().OpenUrl) {
    if (!open(url)) tell();
    return;
  }
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    // Without xdg-open the synchronous way is used, where codes up to 32 mean failure.
    if (OpenUrl(address) <= 32) tell();
    return;
  }
  // The application's: it outlives the window that asked, until it ends.
  auto* process = new QProcess(QCoreApplication::instance());
  // Output is discarded; otherwise QProcess would collect it in memory with nobody reading it.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // A process that never started emits errorOccurred but not finished, while a crash emits both.
  // The second handler therefore acts on FailedToStart alone, so the process is released and a
  // failure reported just once.
  QObject::connect(process, &QProcess::finished, process,
                   [process, tell](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if (status != QProcess::NormalExit || code != 0) tell();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    tell();
  });
  // The address travels as a single argument, so characters that mean something to a shell have no
  // effect.
  process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

// Tries the desktop first and then the system's browser command. The second attempt is for web
// addresses only, and if it fails too, the first error code is returned.
int TQuarvWinfn::OpenUrl(const QString& address) {
  const int result = ShellOpen(address);
  if (result > 32) return result;
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !IsWebAddress(url)) return result;
  return StartProgram(QStringLiteral("x-www-browser"), {url.toString(QUrl::FullyEncoded)}, QString())
             ? kShellOk
             : result;
}

namespace {
// A file manager started on demand by the bus may take a few seconds.
constexpr int kFileManagerTimeoutMs = 10000;
}  // namespace

// Returns kShellOk as soon as the request is sent. If the file manager then reports an error or
// does not answer in time, the containing folder is opened instead.
int TQuarvWinfn::ShowInExplorer(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.isAbsolute() || !info.exists()) return kShellFileNotFound;
  // The folder that contains the file, not the file itself; used when the file cannot be shown
  // selected.
  const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return OpenWithDesktop(folder) ? kShellOk : kShellNoAssociation;
  // The file manager shows the file selected; the GUI does not wait for it.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
  auto* watcher =
      new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), QCoreApplication::instance());
  // The folder is captured by value because the answer arrives after this function has returned.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    if (!finished->isError()) return;
    qCInfo(lcSys) << "no file manager on the bus, opening the folder:" << finished->error().message();
    OpenWithDesktop(folder);
  });
  return kShellOk;
}

void TQuarvWinfn::SetTopMost(QWidget* window, bool topMost) {
  if (!window) return;
  // As in HideTaskbarButton, the flag change hides the window, so a visible one has to be shown
  // again.
  const bool visible = window->isVisible();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
  if (visible) window->show();
}

void TQuarvWinfn::SetThreadName(pthread_t thread, const QString& name) {
  // The kernel keeps 15 bytes; cut on a character boundary.
  QString cut = name;
  QByteArray utf8 = cut.toUtf8();
  while (utf8.size() > 15) {
    // One character can take several bytes, so the length is measured again after each cut. Six
    // Chinese characters of three bytes make 18 bytes; dropping one leaves 15. A surrogate pair is
    // removed whole, since half of one is no valid character.
    cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
    utf8 = cut.toUtf8();
  }
  // The call refuses a longer name instead of shortening it, so without the loop the thread would
  // keep its old name.
  pthread_setname_np(thread, utf8.constData());
}

}  // namespace quarv
