#pragma once

// TPalvoFormfn: what many windows do alike, as class-level helpers (never
// instantiated): place and bring forward a window inside the desktop, find
// the conference and chat windows, decide whether a conference may be
// created or entered (also across client processes), open private chats
// and start calls there, follow the links that chat messages carry, take a
// screen snapshot into the clipboard, switch the update check.
//
// Refusals are information boxes of the skin owned by the caller's window,
// answered as false; nothing is raised. The windows above the application
// core are reached through TFormOpeners (FormOpeners.h); while one is not
// registered the helpers find nothing and open nothing.
//
// Links come from chat messages, and a received message is another
// client's content: only addresses act in Remote content (type 5 http and
// https, type 6 mailto), never a local file, a grant or a GUI message.
//
// GUI thread only.

#include <QEvent>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"

class QScreen;
class QWidget;

namespace quarv {

class TDrawObject;
class TFormOpeners;
class TUser;

// The lock the conference window of a running client holds while it is open.
inline constexpr char kConfMainFormLockName[] = "{B66370D5-44BD-4E9E-87A3-60C5BADE18A8}";

class TPalvoFormfn {
 public:
  TPalvoFormfn() = delete;

  // The event a chat window gets after a snapshot went to the clipboard.
  static constexpr QEvent::Type kPasteSnapshotEvent = static_cast<QEvent::Type>(QEvent::User + 2031);

  // ---- placement and lookup ----
  // Restores a minimised form, moves it inside the desktop (the union of the
  // screens; a form larger than the desktop keeps its right and bottom edges
  // on the desktop's), shows it, raises it and activates a form without parent.
  static void ShowAndActivate(QWidget* form);
  // Puts the form in the middle of the monitor (null: the primary screen).
  static void CenterForm(QWidget* form, QScreen* monitor = nullptr);
  static QWidget* FindConfMainForm();
  static bool IsConfMainFormActive();
  // The first open private chat window with this partner, in the order of
  // the application's windows; null when none.
  static QWidget* FindPrivateChatForm(const TDrawObject* chatObject);
  // The form is still one of the application's windows (the pointer is only compared).
  static bool IsFormAlive(const QWidget* form);
  // "Main.ico" of the language's images, when it exists, as the form's icon.
  static void LoadMainIcon(QWidget* form);

  // ---- conferences ----
  static bool CanCreateConf(QWidget* owner);
  static bool CanEnterConf(QWidget* owner, int64_t confId);
  // With confirm: only a registered conference, after the user said yes.
  static bool EnterConf(QWidget* owner, bool confirm, int64_t confId);
  static bool CheckOnline(QWidget* owner);

  // ---- private chats ----
  static QWidget* CreatePrivateChatForm(TDrawObject* chatObject, bool visible);
  static void OpenPrivateChat(TDrawObject* chatObject);
  static void StartAudioChat(TUser* user);
  static void StartVideoChat(TUser* user);
  static void SendFilesToUser(TUser* user, const QStringList& fileNames);
  // Asks for a friend's memo name (at most 30 characters) in the one-line
  // input box; a changed name is sent and kept at once. True when it changed.
  static bool EditFriendMemoName(QWidget* owner, TUser* user, const QString& caption, const QString& prompt);

  // ---- chat links ----
  // Follows a link of the type; origin is that of the content holding it.
  static void ExecuteLink(int linkType, const QString& text, QWidget* control, TChatOrigin origin);
  static bool CheckFileExists(const QString& path, QWidget* control);
  static bool CheckDirExists(const QString& path, QWidget* control);
  // A link document whose root is TConfChairGrantUserPermissionCmd: the
  // grant request. Anything else, or a parse error, does nothing.
  static void ExecChairGrantCmd(const QString& linkDocument);
  // A link document naming one of the GUI messages that open the conference
  // file manager, a crowd's shared files or the file cabinet (without
  // regard to case): that message, sent on the GUI bus.
  static void ExecUICmdLink(const QString& linkDocument);
  // The addresses a link may open: http and https with a host; mailto with an address.
  static bool IsOpenableWebAddress(const QString& address);
  static bool IsOpenableMailAddress(const QString& address);

  // ---- snapshot and update check ----
  // Hides the active chat or conference window when the settings say so,
  // waits 300 ms on a single-shot timer, runs the snapshot window and puts
  // the picture on the clipboard; the noted form then gets kPasteSnapshotEvent.
  static void TakeSnapshot(QWidget* owner, QScreen* monitor = nullptr);
  // With the update module only: 1 starts the check, 0 stops it and closes
  // the update windows; other values do nothing.
  static void SetUpdateCheck(int onOff);

 private:
  static TFormOpeners* Openers();
  static void ShowInfo(QWidget* owner, const QString& text);
  static QString CurrentConfSubject();
  static void StartChatAction(TUser* user, int action);
};

}  // namespace quarv
