/*
 * Narrows the member list to entered members who still have a camera to open. Rebuild lets the
 * base class fill the rows and then drops those failing Eligible, while UpdateCursor asks the same
 * Choosable about the line under the pointer. Excluded is read on each call, but a change to it
 * reaches the rows only at the next Rebuild.
 */
#include "quarv/OpenNewVideoListBox.h"

#include "quarv/FadexDevice.h"
#include "quarv/User.h"

namespace quarv {

TOpenNewVideoListBox::TOpenNewVideoListBox(QWidget* parent) : TConfUserListBox(parent) {
  setObjectName(QStringLiteral("VideoList"));
  // What is shown already counts as open.
  OnQueryVideoOpen.Set(this, [this](const QString& id, bool& opened) { opened = Excluded.contains(id); });
}

bool TOpenNewVideoListBox::Choosable(const TUser& user, const TFadexVideoDevice* device) const {
  if (device == nullptr || device->inuse == 0 || Excluded.contains(device->id)) return false;
  return !(MixerMode && user.AccountType() == 6);
}

bool TOpenNewVideoListBox::Eligible(const TUser& user) const {
  if (!HasEntered(&user)) return false;
  const TFadexVideoDeviceList& devices = user.VideoDeviceIn().DeviceList();
  for (int i = 0; i < devices.GetCount(); ++i) {
    const TFadexVideoDevice* device = devices.GetItem(i);
    if (device->inuse == 1 && Choosable(user, device)) return true;
  }
  return false;
}

void TOpenNewVideoListBox::Rebuild(bool sort) {
  TConfUserListBox::Rebuild(sort);
  bool removed = false;
  // Walks from the end, so removing a row leaves the indexes still to visit unchanged.
  for (int i = static_cast<int>(m_users.size()) - 1; i >= 0; --i) {
    if (Eligible(*m_users.at(i))) continue;
    m_users.removeAt(i);
    removed = true;
  }
  if (removed) UpdateRowCount();
  Refresh();
}

void TOpenNewVideoListBox::UpdateCursor(const QPoint& pos) {
  TFadexVideoDevice* device = nullptr;
  TUser* user = nullptr;
  HitTest(pos.x(), pos.y(), device, user);
  Qt::CursorShape shape = Qt::ArrowCursor;
  // A line without a device passes null, which Choosable refuses, hence the forbidden cursor.
  if (user != nullptr) shape = Choosable(*user, device) ? Qt::PointingHandCursor : Qt::ForbiddenCursor;
  viewport()->setCursor(shape);
}

}  // namespace quarv
