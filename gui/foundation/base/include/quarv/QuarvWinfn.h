#pragma once

// Edit commands to the focused editor, the clipboard, message boxes, the
// shell and window flags. GUI thread only.
//
// Opening follows the platform rule: only http(s) and mailto addresses and
// existing local files are handed to the desktop; any other scheme or a
// relative path is refused. The opener, the program starter and the runner
// of the message boxes are entries of the services object (tests never
// block or open anything).

#include <pthread.h>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QObject;
class QWidget;

namespace quarv {

// Message box types and answers, as the GUI's callers pass and test them.
enum TMessageBoxType {
  mbOk = 0x00,
  mbOkCancel = 0x01,
  mbAbortRetryIgnore = 0x02,
  mbYesNoCancel = 0x03,
  mbYesNo = 0x04,
  mbRetryCancel = 0x05,
  mbIconError = 0x10,
  mbIconQuestion = 0x20,
  mbIconWarning = 0x30,
  mbIconInformation = 0x40,
};
enum TMessageBoxResult {
  idOk = 1,
  idCancel = 2,
  idAbort = 3,
  idRetry = 4,
  idIgnore = 5,
  idYes = 6,
  idNo = 7
};

// Results of the shell operations: above 32 is success.
constexpr int kShellOk = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellAccessDenied = 5;
constexpr int kShellNoAssociation = 31;

class TQuarvWinfn {
 public:
  static void EditCopy();
  static void EditCut();
  static void EditDelete();
  static void EditPaste();
  static void EditSelectAll();
  // True when the focused widget is a text editor set read-only.
  static bool FocusIsReadOnly();
  // -1 without a focused text editor; else 1 with a selection, 0 without.
  static int FocusHasSelection();
  static void GetEditStates(bool& canUndo, bool& canCut, bool& canCopy, bool& canPaste, bool& canDelete,
                            bool& canSelectAll);

  // Appends the local files held on the clipboard.
  static void GetClipboardFiles(QStringList& list);
  static bool ClipboardHasFiles();
  static QString GetClassName(const QWidget* window);
  // A window's title, or the caption of a control.
  static QString GetWindowText(const QWidget* window);
  // Keeps the window off the task bar (a tool window).
  static void HideTaskbarButton(QWidget* window);

  // A QMessageBox of the type's buttons and icon (Qt's translations name
  // the buttons), run by the services object's dialog runner when there is
  // one; answers the button pressed, idCancel when none was.
  static int MessageBox(QWidget* owner, const QString& text, int type, const QString& caption);
  static void ShowError(QWidget* owner, const QString& text, bool silent, const QString& caption);
  static void ShowInfo(QWidget* owner, const QString& text, bool silent, const QString& caption);
  // True for Yes, and true without any box when silent.
  static bool Confirm(QWidget* owner, const QString& text, bool silent, const QString& caption);

  // Starts an absolute program file with its parameters, or opens the file
  // or address as ShellOpen does.
  static int ShellExecute(QWidget* owner, const QString& verb, int showCommand, const QString& folder,
                          const QString& parameters, const QString& file);
  static int ShellOpen(const QString& fileOrAddress);
  // Starts a program detached with its arguments, each one argument as
  // given (never split or joined), through the services object's starter.
  static bool StartProcess(const QString& program, const QStringList& args, const QString& folder);
  // ShellOpen; when that fails for an http(s) address, the web browser program.
  static int OpenUrl(const QString& address);
  // Opens an http(s) address with the desktop's opener (xdg-open) and tells
  // later, on the GUI thread and only while the context lives, when no
  // program showed it: the opener ended with an error or could not start
  // (no browser answers), or the services object's opener said no. Other
  // addresses are refused, and told at once. Without xdg-open: OpenUrl.
  static void OpenWebAddress(const QString& address, QObject* context, std::function<void()> notOpened);
  // Asks the file manager on the session bus to show the file selected
  // (org.freedesktop.FileManager1.ShowItems); without a bus, or when the
  // file manager answers with an error, opens the folder that holds it.
  static int ShowInExplorer(const QString& fileName);
  static void SetTopMost(QWidget* window, bool topMost);
  // Names a thread for debuggers (at most 15 bytes are kept); never fails.
  static void SetThreadName(pthread_t thread, const QString& name);
  static void SetThreadName(const QString& name) { SetThreadName(pthread_self(), name); }
};

}  // namespace quarv
