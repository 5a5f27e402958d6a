/*
 * Opens, finds and places the program's windows and decides when conferences, private chats, chat
 * links and snapshots may go ahead. Window kinds are reached through callbacks in TFormOpeners, so
 * a missing registry or unset callback mostly ends a method quietly. Conference entry runs from
 * EnterConf through CanEnterConf to CanCreateConf and ends in a command. Chat actions open the
 * window through OpenPrivateChat and then look it up again. ExecuteLink sorts links by origin and
 * type before they reach the shell, a command sender or the message bus. g_snapshotRunning is
 * shared state that bars a second snapshot.
 */
#include "quarv/PalvoFormfn.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <memory>

#include "namedlock/NamedLock.h"
#include "quarv/AllDataList.h"
#include "quarv/AppShareObject.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfObject.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PalvoCmds.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UpdateSender.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/XmlDocument.h"

namespace quarv {

namespace {

// The desktop: the union of the screens.
QRect DesktopRect() {
  // Starts as a null rectangle, which united() ignores; with no screens it stays empty, and
  // ShowAndActivate then skips its clamping.
  QRect desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop = desktop.united(screen->geometry());
  return desktop;
}

QWidget* OwnerWindow(QWidget* control) { return control != nullptr ? control->window() : nullptr; }

// The root of a link document; null for an empty text or one that does not parse.
bool ParseLinkDocument(const QString& text, TXmlDocument& doc) {
  // True means that doc holds a root, so callers may use doc.Root() without another null test.
  if (text.trimmed().isEmpty()) return false;
  try {
    doc.LoadFromText(text);
  } catch (const std::exception&) {
    // A parse error counts as no document, so a malformed link does nothing instead of throwing
    // into the click handler.
    return false;
  }
  return doc.Root() != nullptr;
}

// True while a snapshot waits for its timer or its window runs.
bool g_snapshotRunning = false;

}  // namespace

// May be null when no openers are registered; callers test it, or rely on a form that could only
// have been found through it.
TFormOpeners* TPalvoFormfn::Openers() { return GuiServices().Get<TFormOpeners>(); }

// Returns true only when a changed name was sent. A null user, a cancelled query and an unchanged
// name all give false, so a caller can refresh its view on true alone.
bool TPalvoFormfn::EditFriendMemoName(QWidget* owner, TUser* user, const QString& caption,
                                      const QString& prompt) {
  constexpr int kMaxMemoName = 30;
  if (user == nullptr) return false;
  QString text = user->MemoName;
  if (!TInputQueryForm::InputQuery(owner, caption, prompt, kMaxMemoName, QString(), text)) return false;
  if (text == user->MemoName) return false;
  // The local name is set right after the command is issued, without waiting for an answer.
  WindowCtx().CmdSenders().User().ChangeFriendMemoName(user->GetUserID(), text);
  user->MemoName = text;
  return true;
}

void TPalvoFormfn::ShowInfo(QWidget* owner, const QString& text) { SkinObject().ShowInfo(owner, text); }

// Gives an empty string without a current conference, so the message formats can use the result
// directly.
QString TPalvoFormfn::CurrentConfSubject() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr ? conf->Subject : QString();
}

// ---- placement and lookup ----

void TPalvoFormfn::ShowAndActivate(QWidget* form) {
  if (form == nullptr) return;
  // Clears just the minimized bit, so a maximized or full-screen state survives the restore.
  if (form->isMinimized()) form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
  const QRect desktop = DesktopRect();
  if (!desktop.isEmpty()) {
    // The frame, not the client area, is measured, so the title bar and borders are kept on the
    // desktop too.
    const QRect frame = form->frameGeometry();
    // Pulls in a form lying beyond the left or top edge. For example, on a desktop from 0 to 1920,
    // an 800 wide form at 1500 passes this step, but its right edge of 2300 then moves it to 1120.
    int left = std::max(frame.left(), desktop.left());
    int top = std::max(frame.top(), desktop.top());
    // Right and bottom last: a form larger than the desktop keeps them inside.
    if (left + frame.width() > desktop.left() + desktop.width())
      left = desktop.left() + desktop.width() - frame.width();
    // Uses top plus height because QRect::bottom() is one less than that sum.
    if (top + frame.height() > desktop.top() + desktop.height())
      top = desktop.top() + desktop.height() - frame.height();
    // Moves only on a real change, so a form already inside keeps its position untouched.
    if (left != frame.left() || top != frame.top()) form->move(left, top);
  }
  form->show();
  form->raise();
  // A form with a parent is raised but does not take the keyboard focus here.
  if (form->parentWidget() == nullptr) form->activateWindow();
}

// Falls back to the primary screen when no monitor is given. The screen's own offset is added: an
// 800 wide form on a 1920 wide screen starting at 1920 goes to 1920 + 560 = 2480.
void TPalvoFormfn::CenterForm(QWidget* form, QScreen* monitor) {
  if (form == nullptr) return;
  QScreen* screen = monitor != nullptr ? monitor : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize size = form->frameGeometry().size();
  form->move(area.left() + (area.width() - size.width()) / 2,
             area.top() + (area.height() - size.height()) / 2);
}

// Null means no conference window, no registered openers or no callback; callers cannot tell these
// apart.
QWidget* TPalvoFormfn::FindConfMainForm() {
  const TFormOpeners* openers = Openers();
  return openers != nullptr && openers->FindConfMainForm ? openers->FindConfMainForm() : nullptr;
}

bool TPalvoFormfn::IsConfMainFormActive() {
  QWidget* form = FindConfMainForm();
  return form != nullptr && QApplication::activeWindow() == form;
}

// Matches by object address, asking the callback about each top-level widget, so the callback must
// cope with windows that are not chats. A null chatObject is refused first, or it would match any
// window for which the callback answers null.
QWidget* TPalvoFormfn::FindPrivateChatForm(const TDrawObject* chatObject) {
  const TFormOpeners* openers = Openers();
  if (chatObject == nullptr || openers == nullptr || !openers->PrivateChatObject) return nullptr;
  for (QWidget* form : QApplication::topLevelWidgets())
    if (openers->PrivateChatObject(form) == chatObject) return form;
  return nullptr;
}

// Compares addresses without dereferencing form, so a pointer to a window already destroyed may be
// passed. A child widget gives false, since only top-level widgets are searched.
bool TPalvoFormfn::IsFormAlive(const QWidget* form) {
  if (form == nullptr) return false;
  for (const QWidget* alive : QApplication::topLevelWidgets())
    if (alive == form) return true;
  return false;
}

// The form keeps its present icon when the localized file is missing or yields no icon.
void TPalvoFormfn::LoadMainIcon(QWidget* form) {
  if (form == nullptr) return;
  const QString file = TPalvofn::GetLocalizedImageFile(QStringLiteral("Main.ico"));
  if (!QFileInfo(file).isFile()) return;
  const QIcon icon(file);
  if (!icon.isNull()) form->setWindowIcon(icon);
}

// ---- conferences ----

bool TPalvoFormfn::CanCreateConf(QWidget* owner) {
  // The checks run from application sharing to this process's conference window to the lock that
  // shows another process in a conference. The first that fails shows its own message, so the user
  // sees one reason at a time.
  WindowContext& app = WindowCtx();
  if (app.IsAppSharing()) {
    ShowInfo(owner, ImStr().CannotEnterConfWhenInAppSharing);
    return false;
  }
  if (FindConfMainForm() != nullptr) {
    ShowInfo(owner, WideFormat(ConfStr().NeedExitConfToEnterNewConfFmt, CurrentConfSubject()));
    return false;
  }
  // A probe only: the lock stays with whoever holds it, and is never kept here.
  if (palvo::namedlock::NamedLock::IsHeld(kConfMainFormLockName, app.DataPath().toStdString())) {
    ShowInfo(owner, ConfStr().OtherProcessInConf);
    return false;
  }
  return true;
}

// With a conference window open the answer is always false; the id only decides whether that
// window is brought forward or the user is told to leave first. CanCreateConf makes the remaining
// checks when there is none.
bool TPalvoFormfn::CanEnterConf(QWidget* owner, int64_t confId) {
  if (QWidget* confForm = FindConfMainForm()) {
    const TConf* current = WindowCtx().Conf().CurrentConf();
    if (current != nullptr && current->ConfID == confId) {
      ShowInfo(owner, WideFormat(ConfStr().AlreadyInThisConfFmt, current->Subject));
      ShowAndActivate(confForm);
      confForm->repaint();
    } else {
      ShowInfo(owner, WideFormat(ConfStr().NeedExitConfToEnterNewConfFmt, CurrentConfSubject()));
    }
    return false;
  }
  return CanCreateConf(owner);
}

// True means that the enter command was issued, not that the conference was joined.
bool TPalvoFormfn::EnterConf(QWidget* owner, bool confirm, int64_t confId) {
  if (!CanEnterConf(owner, confId)) return false;
  WindowContext& app = WindowCtx();
  if (confirm) {
    const TConf* conf = app.AllConfs().FindConf(confId);
    // Only the confirming path needs the conference in the list, as the question shows its
    // subject; without confirm an unlisted id is sent as it is.
    if (conf == nullptr) return false;
    if (!SkinObject().Confirm(owner, WideFormat(ConfStr().ConfirmEnterConfFmt, conf->Subject))) return false;
  }
  app.CmdSenders().Conf().Enter(confId);
  return true;
}

// Tells the user why when offline, so callers can simply stop on false.
bool TPalvoFormfn::CheckOnline(QWidget* owner) {
  if (WindowCtx().IsOnline()) return true;
  ShowInfo(owner, AppStr().CannotSendCmdWhenOffline);
  return false;
}

// ---- private chats ----

QWidget* TPalvoFormfn::CreatePrivateChatForm(TDrawObject* chatObject, bool visible) {
  // Returns null when the window cannot be made, which OpenPrivateChat treats as nothing to show.
  const TFormOpeners* openers = Openers();
  if (chatObject == nullptr || openers == nullptr || !openers->CreatePrivateChatForm) return nullptr;
  return openers->CreatePrivateChatForm(chatObject, visible);
}

// Reuses an open window for the same object, so a chat does not get a second one. A user no longer
// known to the window context is ignored; objects of other kinds skip that test.
void TPalvoFormfn::OpenPrivateChat(TDrawObject* chatObject) {
  if (chatObject == nullptr) return;
  if (const auto* user = dynamic_cast<const TUser*>(chatObject);
      user != nullptr && !WindowCtx().UserExists(user))
    return;
  if (QWidget* open = FindPrivateChatForm(chatObject)) {
    const TFormOpeners* openers = Openers();
    // openers needs no null test here, because FindPrivateChatForm returns a form only when the
    // registry exists.
    if (openers->ShowPrivateChatForm) openers->ShowPrivateChatForm(open);
    return;
  }
  // Created hidden, so that the show callback, if set, decides how the window first appears.
  if (QWidget* form = CreatePrivateChatForm(chatObject, false)) {
    const TFormOpeners* openers = Openers();
    if (openers->ShowPrivateChatForm) {
      openers->ShowPrivateChatForm(form);
    } else {
      form->show();
    }
  }
}

// Does nothing for a null user or for the signed-in user, who cannot chat with himself.
void TPalvoFormfn::StartChatAction(TUser* user, int action) {
  if (user == nullptr || user == WindowCtx().Me()) return;
  OpenPrivateChat(user);
  // OpenPrivateChat returns nothing and may have opened no window, so the form is looked up
  // afresh.
  QWidget* form = FindPrivateChatForm(user);
  const TFormOpeners* openers = Openers();
  // The form is tested first: a non-null form proves that openers is not null, which the second
  // test dereferences.
  if (form == nullptr || !openers->ExecutePrivateChatAction) return;
  openers->ExecutePrivateChatAction(form, static_cast<TPrivateChatAction>(action));
}

void TPalvoFormfn::StartAudioChat(TUser* user) {
  StartChatAction(user, static_cast<int>(TPrivateChatAction::AudioChat));
}

void TPalvoFormfn::StartVideoChat(TUser* user) {
  StartChatAction(user, static_cast<int>(TPrivateChatAction::VideoChat));
}

// An empty list runs the window's SendFile action instead of passing names; a filled list goes
// straight to the SendFiles callback of the opened chat.
void TPalvoFormfn::SendFilesToUser(TUser* user, const QStringList& fileNames) {
  if (fileNames.isEmpty()) {
    StartChatAction(user, static_cast<int>(TPrivateChatAction::SendFile));
    return;
  }
  if (user == nullptr || user == WindowCtx().Me()) return;
  OpenPrivateChat(user);
  QWidget* form = FindPrivateChatForm(user);
  const TFormOpeners* openers = Openers();
  if (form != nullptr && openers->SendFiles) openers->SendFiles(form, fileNames);
}

// ---- chat links ----

bool TPalvoFormfn::IsOpenableWebAddress(const QString& address) {
  // Trims as ExecuteLink does before opening, so the text tested is the text opened. A file scheme
  // or an http address without a host is refused.
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// Needs the mailto scheme and an @ in the path, so a mailto link with just a query part is
// refused.
bool TPalvoFormfn::IsOpenableMailAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  return url.isValid() && url.scheme().toLower() == QLatin1String("mailto") &&
         url.path().contains(QLatin1Char('@'));
}

void TPalvoFormfn::ExecuteLink(int linkType, const QString& text, QWidget* control, TChatOrigin origin) {
  // Another client's content may only point at addresses.
  if (origin == TChatOrigin::Remote && linkType != lteHttp && linkType != lteMailto) return;
  // Local paths are checked for existence first and the user is told when they are gone;
  // unsuitable addresses and unknown link types are dropped silently.
  switch (linkType) {
    case lteFile:
      if (CheckFileExists(text, control)) TQuarvWinfn::ShellOpen(text);
      break;
    case lteFileLocation:
      if (CheckFileExists(text, control)) TQuarvWinfn::ShowInExplorer(text);
      break;
    case lteDirectory:
      if (CheckDirExists(text, control)) TQuarvWinfn::ShellOpen(text);
      break;
    case lteFileForward:
      if (CheckFileExists(text, control)) {
        const TFormOpeners* openers = Openers();
        if (openers != nullptr && openers->OpenForwardFile)
          openers->OpenForwardFile(OwnerWindow(control), text);
      }
      break;
    case lteHttp:
      if (IsOpenableWebAddress(text)) TQuarvWinfn::OpenUrl(text.trimmed());
      break;
    case lteMailto:
      if (IsOpenableMailAddress(text)) TQuarvWinfn::OpenUrl(text.trimmed());
      break;
    case ltePostCoreCmd:
      ExecChairGrantCmd(text);
      break;
    case lteQMsgClass:
      ExecUICmdLink(text);
      break;
    default:
      break;
  }
}

// A directory at this path counts as missing. The message is owned by the window around control,
// or has no owner when control is null.
bool TPalvoFormfn::CheckFileExists(const QString& path, QWidget* control) {
  if (!path.isEmpty() && QFileInfo(path).isFile()) return true;
  ShowInfo(OwnerWindow(control), WideFormat(AppStr().FileMaybeDeletedFmt, path));
  return false;
}

bool TPalvoFormfn::CheckDirExists(const QString& path, QWidget* control) {
  if (!path.isEmpty() && QFileInfo(path).isDir()) return true;
  ShowInfo(OwnerWindow(control), WideFormat(AppStr().DirectoryMaybeDeletedFmt, path));
  return false;
}

// Replays a permission grant stored in a link. The root name must match exactly, including case,
// or nothing is sent.
void TPalvoFormfn::ExecChairGrantCmd(const QString& linkDocument) {
  TXmlDocument doc;
  if (!ParseLinkDocument(linkDocument, doc)) return;
  if (doc.Root()->GetName() != QLatin1String("TConfChairGrantUserPermissionCmd")) return;
  TConfChairGrantUserPermissionCmd cmd;
  try {
    // Reading and sending share one try block, so a failure in either is logged and goes no
    // further.
    cmd.LoadFromXmlNode(doc.Root());
    WindowCtx().CmdSenders().Conf().GrantPermission(cmd.UserID, cmd.PermissionType, cmd.PermissionStatus);
  } catch (const std::exception& error) {
    PalvoLog().Log(QStringLiteral("TPalvoFormfn"), QStringLiteral("link document"), lmtWarning,
                   QString::fromUtf8(error.what()));
  }
}

// Turns a link document into one of three window messages. The list of names is closed, so a link
// cannot create other message types; a new one needs its own branch here.
void TPalvoFormfn::ExecUICmdLink(const QString& linkDocument) {
  TXmlDocument doc;
  if (!ParseLinkDocument(linkDocument, doc)) return;
  const QString name = doc.Root()->GetName();
  std::unique_ptr<TQMsg> msg;
  if (name.compare(QLatin1String("TUIConfOpenFileMgrFormMsg"), Qt::CaseInsensitive) == 0) {
    msg = std::make_unique<TUIConfOpenFileMgrFormMsg>();
  } else if (name.compare(QLatin1String("TUIIMOpenCrowdShareFrameMsg"), Qt::CaseInsensitive) == 0) {
    msg = std::make_unique<TUIIMOpenCrowdShareFrameMsg>();
  } else if (name.compare(QLatin1String("TUIIMShowFileCabmainFormMsg"), Qt::CaseInsensitive) == 0) {
    msg = std::make_unique<TUIIMShowFileCabmainFormMsg>();
  } else {
    return;
  }
  try {
    msg->LoadFromXmlNode(doc.Root());
  } catch (const std::exception& error) {
    PalvoLog().Log(QStringLiteral("TPalvoFormfn"), QStringLiteral("link document"), lmtWarning,
                   QString::fromUtf8(error.what()));
    // A half-read message is dropped here, before it can reach the bus.
    return;
  }
  // Delivery state is the bus's, never the link's.
  msg->Handled = false;
  msg->NeedFree = true;
  WindowCtx().SendMsg(*msg);
}

// ---- snapshot and update check ----

void TPalvoFormfn::TakeSnapshot(QWidget* owner, QScreen* monitor) {
  TFormOpeners* openers = Openers();
  // All early returns come before g_snapshotRunning is set, so a refused request cannot block
  // later ones.
  if (g_snapshotRunning || openers == nullptr || !openers->RunSnapshot) return;
  if (openers->IsSnapshotFormOpen && openers->IsSnapshotFormOpen()) return;
  g_snapshotRunning = true;
  // Noted before the wait, since the active window may change in the meantime and the paste event
  // belongs to this one.
  QWidget* activeWindow = QApplication::activeWindow();
  QPointer<QWidget> activeForm = activeWindow != nullptr ? activeWindow->window() : nullptr;
  QPointer<QWidget> hidden;
  if (activeForm != nullptr && activeForm == activeWindow) {
    const IMyConfig& config = WindowCtx().MyConfig();
    // Chat and conference windows follow separate hide settings; a window of another kind stays on
    // screen.
    const bool chat = openers->IsChatForm && openers->IsChatForm(activeForm);
    const bool conf = activeForm == FindConfMainForm();
    if ((chat && config.IMHideWhenSnapshot()) || (conf && config.ConfHideWhenSnapshot())) {
      hidden = activeForm;
      hidden->hide();
    }
  }
  // Guarded pointers, because any of these objects may be destroyed during the 300 ms wait; they
  // then read as null in the callback.
  QPointer<QWidget> ownerPtr = owner;
  QPointer<QScreen> monitorPtr = monitor;
  // The wait lets the hidden window disappear from the screen first.
  QTimer::singleShot(300, qApp, [ownerPtr, monitorPtr, activeForm, hidden] {
    // Fetched again when the timer fires rather than kept across the wait.
    TFormOpeners* current = Openers();
    QImage bitmap;
    if (current != nullptr && current->RunSnapshot && current->RunSnapshot(ownerPtr, monitorPtr, bitmap) &&
        !bitmap.isNull()) {
      // The clipboard is filled before the paste event is posted, so the receiver finds the image
      // there.
      QGuiApplication::clipboard()->setImage(bitmap);
      // Allocated on the heap because postEvent takes ownership and deletes the event after
      // delivery.
      if (activeForm != nullptr) QCoreApplication::postEvent(activeForm, new QEvent(kPasteSnapshotEvent));
    }
    // Runs after a cancelled or empty snapshot as well, so the hidden window always comes back if
    // it still exists.
    if (hidden != nullptr) hidden->show();
    g_snapshotRunning = false;
  });
}

// Accepts 1 to start and 0 to stop; other values do nothing, as does a program without the update
// module.
void TPalvoFormfn::SetUpdateCheck(int onOff) {
  WindowContext& app = WindowCtx();
  if (!app.Modules().HasUpdate) return;
  if (onOff == 1) {
    app.CmdSenders().Update().StartCheck();
  } else if (onOff == 0) {
    app.CmdSenders().Update().StopCheck();
    const TFormOpeners* openers = Openers();
    if (openers == nullptr) return;
    for (const auto& find : {openers->FindUpdateReminderForm, openers->FindUpdateInfoForm}) {
      QWidget* form = find ? find() : nullptr;
      // The queued call closes the form from the event loop after this method has returned, and Qt
      // drops it if the form is destroyed first.
      if (form != nullptr) QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
    }
  }
}

}  // namespace quarv
