/*
 * Owns the interface's shared image lists, status overlays and avatars, and fills them from
 * shipped files. One table drives the loading: each list comes from a strip picture or a name file
 * and is padded to its fixed count, after which the status overlays are copied out of the menu
 * list, so the lists must be loaded first. Avatars and button bitmaps are made on first request; a
 * reload drops the buttons and keeps the avatars. IconsForm() gives the shared instance.
 */
#include "quarv/IconsForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include "Logging.h"
#include "quarv/IconSet.h"
#include "quarv/PalvoPictures.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

namespace {

// The image lists: name, list, number of pictures.
struct ListEntry {
  const char* name;
  // A pointer to member, so one constant table can be applied to the form that runs LoadLists.
  TImageList TIconsForm::*list;
  // Used both as the number a strip or name file must supply and as the number LoadLists pads up
  // to.
  int count;
};

const ListEntry kLists[] = {{"pilSearchUsers", &TIconsForm::pilSearchUsers, 6},
                            {"pilMenus18X18", &TIconsForm::pilMenus18X18, TIconsForm::kMenuCount},
                            {"pilIMFrameTabsUp", &TIconsForm::pilIMFrameTabsUp, 6},
                            {"pilIMFrameTabsDown", &TIconsForm::pilIMFrameTabsDown, 6},
                            {"pil21x21", &TIconsForm::pil21x21, 1},
                            {"pil30x30", &TIconsForm::pil30x30, 15},
                            {"pil16x16", &TIconsForm::pil16x16, 11},
                            {"pilConfUserIcons", &TIconsForm::pilConfUserIcons, 17},
                            {"pilWBCanvas", &TIconsForm::pilWBCanvas, 34},
                            {"pilConfFileTrans", &TIconsForm::pilConfFileTrans, 3},
                            {"pilCheckBox", &TIconsForm::pilCheckBox, 4},
                            {"pilDataOpAdd", &TIconsForm::pilDataOpAdd, 1},
                            {"pilHistory", &TIconsForm::pilHistory, 4},
                            {"pilDestObjectButtons", &TIconsForm::pilDestObjectButtons, 7}};

void CopyOverlay(TQuarvBitmap& target, const TImageList& list, int index) {
  target.LoadFromGPImage(list.GetImage(index));
}

}  // namespace

// ---- TIconsForm ----

TIconsForm::TIconsForm() {
  // TImageList::Add paints this colour behind a picture as it takes it in, so it is set before
  // these lists receive any.
  sil16.SetBkColor(Qt::white);
  sil32.SetBkColor(Qt::white);
  LoadLists();
  CopyOverlays();
}

// The overlays are refilled in place, so pointers from GetStatusIcon stay valid. The button list
// is destroyed, so a reference from GetDestObjectButtons must not be kept across this call.
void TIconsForm::ReloadIcons() {
  LoadLists();
  CopyOverlays();
  m_destObjectButtons.reset();
}

void TIconsForm::CopyOverlays() {
  // Status values serve directly as positions in the menu list, so its pictures must keep the
  // order of those values.
  CopyOverlay(m_away, pilMenus18X18, usAway);
  CopyOverlay(m_busy, pilMenus18X18, usBuzy);
  CopyOverlay(m_quiet, pilMenus18X18, usQuiet);
  CopyOverlay(m_hidden, pilMenus18X18, usHidden);
  CopyOverlay(m_mobile, pilMenus18X18, kMenuMobile);
  CopyOverlay(m_muted, pilMenus18X18, kMenuMuted);
}

void TIconsForm::LoadLists() {
  // Read once per load: a denser screen connected later counts only after ReloadIcons.
  const qreal ratio = TIconSet::DevicePixelRatio();
  for (const ListEntry& entry : kLists) {
    TImageList& list = this->*entry.list;
    const QString base = QStringLiteral("ImageList/TIconsForm_%1").arg(QLatin1String(entry.name));
    // A strip picture replaces the list; else the icons its name file lists.
    const QString strip = paths::ShippedPath(base + QStringLiteral(".png"));
    // A strip of the wrong size makes LoadStrip return false, and the name file gets its turn.
    const bool loaded =
        (QFileInfo(strip).isFile() && list.LoadStrip(strip, entry.count)) ||
        TIconSet::LoadList(list, paths::ShippedPath(base + QStringLiteral(".lst")), entry.count, ratio);
    if (!loaded) qCWarning(lcSys) << "image list without pictures:" << entry.name;
    // The forms index into the lists: missing pictures stay empty.
    while (list.Count() < entry.count) list.Add(QImage());
  }
}

// The terminal type goes before the status: an away user with type 2 gets the mobile overlay. Null
// means no overlay; otherwise the pointer refers to a bitmap this form owns.
const TQuarvBitmap* TIconsForm::GetStatusIcon(int ueType, TUserStatusEnum status) const {
  // Android and iOS terminals.
  if (ueType == 2 || ueType == 3) return &m_mobile;
  switch (status) {
    case usAway:
      return &m_away;
    case usBuzy:
      return &m_busy;
    case usQuiet:
      return &m_quiet;
    case usHidden:
      return &m_hidden;
    default:
      return nullptr;
  }
}

namespace {

// A missing or broken shipped picture leaves the bitmap empty: drawers skip
// empty bitmaps, and a paint must not fail over it.
void LoadIfPresent(TQuarvBitmap& bitmap, const QString& file) {
  // A missing file is passed over silently; only one that exists and fails to load is logged.
  if (!QFileInfo(file).isFile()) return;
  try {
    bitmap.LoadFromFile(file);
  } catch (const EQuarvError& e) {
    qCWarning(lcSys) << "picture unreadable:" << file << e.Message();
  }
}

}  // namespace

const TQuarvBitmap& TIconsForm::GetDefaultAvatar() {
  // The test is for the object, not for a picture in it, so a failed load is not repeated at every
  // paint.
  if (!m_defaultAvatar) {
    m_defaultAvatar = std::make_unique<TQuarvBitmap>();
    LoadIfPresent(*m_defaultAvatar, paths::ShippedPath(QStringLiteral("Avatars/Default.png")));
  }
  return *m_defaultAvatar;
}

const TQuarvBitmap& TIconsForm::GetPhoneFriendAvatar() {
  if (!m_phoneFriendAvatar) {
    m_phoneFriendAvatar = std::make_unique<TQuarvBitmap>();
    // The path is asked for only on the first call; a later change of language does not replace
    // the picture.
    LoadIfPresent(*m_phoneFriendAvatar, GetLocalizedImageFile(QStringLiteral("Phone/PhoneFriend.png")));
  }
  return *m_phoneFriendAvatar;
}

// Copies the list's pictures into bitmaps under the same indexes. After ReloadIcons the next call
// builds them anew from the fresh list.
const TQuarvBitmapList& TIconsForm::GetDestObjectButtons() {
  if (!m_destObjectButtons) {
    m_destObjectButtons = std::make_unique<TQuarvBitmapList>();
    for (int i = 0; i < pilDestObjectButtons.Count(); ++i) {
      auto bitmap = New<TQuarvBitmap>();
      bitmap->LoadFromGPImage(pilDestObjectButtons.GetImage(i));
      m_destObjectButtons->Add(std::move(bitmap));
    }
  }
  return *m_destObjectButtons;
}

// The first call loads the lists. It belongs after the QGuiApplication is created, since without
// one the icons are rendered at ratio 1.0.
TIconsForm& IconsForm() {
  static TIconsForm form;
  return form;
}

}  // namespace quarv
