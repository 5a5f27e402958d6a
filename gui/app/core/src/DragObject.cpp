/*
 * Starts drags of a user's video, a video picture or a list of users, with a replaceable
 * TDragRunner doing the waiting and the drag itself. Each drag carries MIME data and also
 * publishes its source and objects in members of this class. Those members are filled just before
 * Run and cleared right after it, so drop code can use them only while the drag is running.
 */
#include "quarv/DragObject.h"

#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>

#include "quarv/CmdSenderContext.h"
#include "quarv/ConfObject.h"
#include "quarv/FadexDevice.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/User.h"

namespace quarv {

namespace {

// The margin around the text of a video drag's image, on each side.
constexpr int kTextImageMargin = 8;

QPixmap TextImage(const QString& text, const QFont& font) {
  const QFontMetrics metrics(font);
  // The margin counts twice per direction: text 100 wide and 16 high gives an image of 116 by 32.
  const QSize size(metrics.horizontalAdvance(text) + 2 * kTextImageMargin,
                   metrics.height() + 2 * kTextImageMargin);
  QPixmap image(size);
  image.fill(Qt::white);
  QPainter g(&image);
  g.setFont(font);
  g.setPen(Qt::black);
  g.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextSingleLine, text);
  return image;
}

}  // namespace

TDragObject::TDragObject(CmdSenderContext& app, std::unique_ptr<TDragRunner> runner)
    : m_app(app), m_users(std::make_unique<TRefUserList>()) {
  SetDragRunner(std::move(runner));
}

TDragObject::~TDragObject() = default;

void TDragObject::SetDragRunner(std::unique_ptr<TDragRunner> runner) {
  // A null runner selects the Qt one, so m_runner can be called without a check.
  m_runner = runner ? std::move(runner) : std::make_unique<TQtDragRunner>();
}

bool TDragObject::DragUserVideo(QWidget* source, const QPoint& pos, const TFadexDevice* device, TUser* user) {
  if (source == nullptr || device == nullptr || !m_app.Conf().HasEntered(user)) return false;
  if (!m_runner->WaitForDragStart(source, pos)) return false;
  const QPixmap image = TextImage(
      QStringLiteral("%1 - %2").arg(user->GetDisplayName(), device->GetDisplayName()), source->font());
  auto data = std::make_unique<QMimeData>();
  // The payload is the user id, a newline and the device id, so user 42 with device "7" gives
  // "42\n7".
  data->setData(kUserVideoMimeType,
                (QString::number(user->GetUserID()) + QLatin1Char('\n') + device->id).toUtf8());
  SourceControl = source;
  UserID = user->GetUserID();
  DeviceID = device->id;
  m_runner->Run(source, std::move(data), image);
  SourceControl = nullptr;
  UserID = 0;
  DeviceID.clear();
  // True means that the drag ran, not that it was dropped anywhere; the action returned by Run is
  // ignored.
  return true;
}

bool TDragObject::DragVideoPicture(QWidget* source, QObject* data, const QPixmap& picture) {
  if (source == nullptr || picture.isNull()) return false;
  auto mime = std::make_unique<QMimeData>();
  // The empty entry only marks the kind of drag; the pixels travel as image data and the object
  // through DragData.
  mime->setData(kVideoPictureMimeType, QByteArray());
  mime->setImageData(picture.toImage());
  SourceControl = source;
  DragData = data;
  m_runner->Run(source, std::move(mime), picture);
  SourceControl = nullptr;
  DragData = nullptr;
  return true;
}

bool TDragObject::DragUsers(QWidget* source, const QPoint& pos, const QList<TUser*>& users) {
  if (source == nullptr || users.isEmpty() || users.first() == nullptr) return false;
  if (!m_runner->WaitForDragStart(source, pos)) return false;
  const QImage& avatar = users.first()->GetAvatarBitmap(true).GetGPImage();
  // The first user's avatar is the drag image for the whole list. Without one there is no drag,
  // and this is decided before m_users is touched.
  if (avatar.isNull()) return false;
  QByteArray ids;
  m_users->Clear();
  for (TUser* user : users) {
    if (user == nullptr) continue;
    m_users->Add(user);
    // Every id ends with a newline, the last one too: users 5 and 9 give "5\n9\n".
    ids += QByteArray::number(static_cast<qlonglong>(user->GetUserID())) + '\n';
  }
  auto data = std::make_unique<QMimeData>();
  data->setData(kUsersMimeType, ids);
  SourceControl = source;
  m_runner->Run(source, std::move(data), QPixmap::fromImage(avatar));
  m_users->Clear();
  SourceControl = nullptr;
  return true;
}

bool TDragObject::DragUsers(QWidget* source, int x, int y, const QList<TListUser*>& users) {
  QList<TUser*> models;
  for (TListUser* user : users) {
    // Entries that are not TUser objects are dropped. If none remain, the other overload gets an
    // empty list and returns false.
    if (auto* model = dynamic_cast<TUser*>(user)) models.append(model);
  }
  return DragUsers(source, QPoint(x, y), models);
}

}  // namespace quarv
