#pragma once

// The windows the form helpers open or look for, reached through what those
// windows register here: the private chat window, the forward-file dialog,
// the snapshot window, the conference window and the update windows belong
// to areas above the application core. The application installs one
// instance in the services object at start (GuiServices().Get<TFormOpeners>());
// each window's area fills its own entries, tests replace the whole entry.
// An empty entry means the window does not exist yet: the helpers then find
// nothing and open nothing.
//
// GUI thread only.

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QScreen;
class QWidget;

namespace quarv {

class TDrawObject;

// The actions of a private chat window the helpers start.
enum class TPrivateChatAction { AudioChat, VideoChat, SendFile };

class TFormOpeners {
 public:
  // ---- the private chat window ----
  // A new window for the chat object (a user, crowd or discussion), owned
  // by the application; visible or not.
  std::function<QWidget*(TDrawObject* chatObject, bool visible)> CreatePrivateChatForm;
  // The conversation partner of a private chat window; null for any other window.
  std::function<TDrawObject*(const QWidget* form)> PrivateChatObject;
  // Whether a window is a chat window (private or combined), for the snapshot.
  std::function<bool(const QWidget* form)> IsChatForm;
  // The chat window's own show: shows it and brings it to the front.
  std::function<void(QWidget* form)> ShowPrivateChatForm;
  std::function<void(QWidget* form, TPrivateChatAction action)> ExecutePrivateChatAction;
  // Hands files to the window's offline-capable file sending.
  std::function<void(QWidget* form, const QStringList& fileNames)> SendFiles;

  // ---- the forward-file dialog ----
  std::function<void(QWidget* owner, const QString& fileName)> OpenForwardFile;

  // ---- the snapshot window ----
  std::function<bool()> IsSnapshotFormOpen;
  // Runs the window modally on the monitor (null: the owner's); true when a
  // picture was taken into bitmap.
  std::function<bool(QWidget* owner, QScreen* monitor, QImage& bitmap)> RunSnapshot;

  // ---- the conference window ----
  std::function<QWidget*()> FindConfMainForm;

  // ---- the IM main window ----
  // Opens the IM main window after a login with my status: shown for a
  // user, created hidden for a guest. Answers the window.
  std::function<QWidget*(int status, bool visible)> ShowIMMainForm;
  std::function<QWidget*()> FindIMMainForm;
  // Moves the chat windows of the combined chat window back into windows of
  // their own (combined chat windows stay off).
  std::function<void()> ApplyCombineChatMode;

  // ---- the update windows ----
  std::function<QWidget*()> FindUpdateReminderForm;
  std::function<QWidget*()> FindUpdateInfoForm;
  // Opens the update reminder for a found setup file and its notes.
  std::function<void(const QString& setupFile, const QString& infoFile)> OpenUpdateReminder;

  // ---- the hot-key conflict dialog ----
  // Tells the user which global hot keys another program holds (the names
  // of the failed keys as one text).
  std::function<void(const QString& failedKeys)> ShowHotkeyConflict;
};

}  // namespace quarv
