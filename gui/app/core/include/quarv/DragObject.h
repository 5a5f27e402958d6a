#pragma once

// What a running drag between the GUI's windows carries: dragged users,
// a user's video device or a video picture. Drop targets read it while the
// drag runs (the mime data only names the kind, see the k...MimeType
// constants); everything is cleared when the drag ends. The drags run
// through a TDragRunner (QDrag in the program, a recording runner in tests).
//
// GUI thread only.

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "quarv/DragRunner.h"
#include "quarv/UserList.h"

namespace quarv {

class CmdSenderContext;
class TFadexDevice;
class TListUser;
class TUser;

class TDragObject {
 public:
  // The dragged users' ids, one a line.
  static inline const QString kUsersMimeType = QStringLiteral("application/x-palvo-users");
  // The user's id, a line feed, the device id.
  static inline const QString kUserVideoMimeType = QStringLiteral("application/x-palvo-user-video");
  // The picture also as image data.
  static inline const QString kVideoPictureMimeType = QStringLiteral("application/x-palvo-video-picture");

  // A null runner: the program's (TQtDragRunner).
  explicit TDragObject(CmdSenderContext& app, std::unique_ptr<TDragRunner> runner = nullptr);
  ~TDragObject();
  TDragObject(const TDragObject&) = delete;
  TDragObject& operator=(const TDragObject&) = delete;

  void SetDragRunner(std::unique_ptr<TDragRunner> runner);
  TDragRunner& DragRunner() const { return *m_runner; }

  // A user's video device, from a press at pos in source: only for a device
  // of a user who entered the conference, once the pointer leaves the drag
  // distance. Image: "<user> - <device>" on white. True when a drag ran.
  bool DragUserVideo(QWidget* source, const QPoint& pos, const TFadexDevice* device, TUser* user);
  // A video picture (also the drag image) with the data of its source cell,
  // at once. False without a picture.
  bool DragVideoPicture(QWidget* source, QObject* data, const QPixmap& picture);
  // Users pressed at pos in source, once the pointer leaves the drag
  // distance; the first user's avatar is the image. False for no users, no
  // avatar or a press that ended inside the distance.
  bool DragUsers(QWidget* source, const QPoint& pos, const QList<TUser*>& users);
  // The list boxes' form: entries that are no model users are left out.
  bool DragUsers(QWidget* source, int x, int y, const QList<TListUser*>& users);

  // ---- set only while a drag runs ----
  QPointer<QWidget> SourceControl;
  int64_t UserID = 0;
  QString DeviceID;
  QPointer<QObject> DragData;
  // References to the dragged users.
  TRefUserList& Users() { return *m_users; }

 private:
  CmdSenderContext& m_app;
  std::unique_ptr<TDragRunner> m_runner;
  std::unique_ptr<TRefUserList> m_users;
};

}  // namespace quarv
