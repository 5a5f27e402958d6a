#include "quarv/IconsForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include "Logging.h"
#include "quarv/PalvoPictures.h"
#include "quarv/QuarvPaths.h"

namespace quarv {

namespace {

// The status colours of the menu pictures.
constexpr QRgb kOffline = 0xFF9E9E9E;
constexpr QRgb kOnline = 0xFF3CB043;
constexpr QRgb kAway = 0xFFF5A623;
constexpr QRgb kBusy = 0xFFE53935;
constexpr QRgb kQuiet = 0xFF8E24AA;
constexpr QRgb kHidden = 0xFF78909C;

// Menu pictures with no art of their own (three placeholders).
constexpr int kMenuPlaceholderFirst = 6;
constexpr int kMenuPlaceholderLast = 8;

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(0);
  return image;
}

QImage StatusDot(int size, int status) {
  QImage image = Blank(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF dot(size * 0.15, size * 0.15, size * 0.7, size * 0.7);
  const QRgb colours[] = {kOffline, kOnline, kAway, kBusy, kQuiet, kHidden};
  const QColor colour = QColor::fromRgba(colours[status]);
  if (status == usHidden) {
    p.setPen(QPen(colour, size * 0.12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(dot.adjusted(1, 1, -1, -1));
    return image;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(dot);
  p.setPen(QPen(Qt::white, size * 0.1, Qt::SolidLine, Qt::RoundCap));
  const QPointF c = dot.center();
  const double r = dot.width() / 2;
  switch (status) {
    case usAway:
      p.drawLine(c, c - QPointF(0, r * 0.6));
      p.drawLine(c, c + QPointF(r * 0.45, 0));
      break;
    case usBuzy:
      p.drawLine(c - QPointF(r * 0.5, 0), c + QPointF(r * 0.5, 0));
      break;
    case usQuiet:
      p.drawLine(c - QPointF(r * 0.35, r * 0.35), c + QPointF(r * 0.35, r * 0.35));
      break;
    default:
      break;
  }
  return image;
}

QImage Mobile(int size) {
  QImage image = Blank(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body(size * 0.3, size * 0.08, size * 0.4, size * 0.84);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x37, 0x47, 0x4F));
  p.drawRoundedRect(body, 2, 2);
  p.setBrush(QColor::fromRgba(kOnline));
  p.drawRect(body.adjusted(size * 0.06, size * 0.1, -size * 0.06, -size * 0.2));
  return image;
}

// A neutral picture that still tells its neighbours apart: a rounded tile
// of a hue and one of four white marks, both chosen by the index.
QImage Glyph(int w, int h, int index, int seed) {
  QImage image = Blank(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(1, 1, w - 2, h - 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromHsv((index * 37 + seed * 71) % 360, 140, 200));
  p.drawRoundedRect(tile, 3, 3);
  p.setBrush(Qt::white);
  const QPointF c = tile.center();
  const double r = std::min(tile.width(), tile.height()) * 0.25;
  switch (index % 4) {
    case 0:
      p.drawEllipse(c, r, r);
      break;
    case 1:
      p.drawPolygon(QPolygonF{c + QPointF(0, -r), c + QPointF(r, r), c + QPointF(-r, r)});
      break;
    case 2:
      p.drawRect(QRectF(c.x() - r, c.y() - r / 3, 2 * r, 2 * r / 3));
      break;
    default:
      p.drawRect(QRectF(c.x() - r, c.y() - r / 4, 2 * r, r / 2));
      p.drawRect(QRectF(c.x() - r / 4, c.y() - r, r / 2, 2 * r));
  }
  return image;
}

QImage CheckBox(int size, bool checked, bool enabled) {
  QImage image = Blank(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor frame = enabled ? QColor(0x60, 0x7D, 0x8B) : QColor(0xB0, 0xBE, 0xC5);
  p.setPen(QPen(frame, 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 2, 2);
  if (checked) {
    p.setPen(QPen(enabled ? QColor(0x1E, 0x88, 0xE5) : frame, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(size * 0.25, size * 0.5), QPointF(size * 0.43, size * 0.7),
                             QPointF(size * 0.75, size * 0.3)});
  }
  return image;
}

// Two states side by side: normal on the left, hot on the right.
QImage TwoStateButton(int w, int h, int index) {
  QImage image = Blank(w, h);
  QPainter p(&image);
  const QImage normal = Glyph(w / 2, h, index, 5);
  QImage hot = Glyph(w / 2, h, index, 5);
  QPainter hp(&hot);
  hp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  hp.fillRect(hot.rect(), QColor(255, 255, 255, 90));
  hp.end();
  p.drawImage(0, 0, normal);
  p.drawImage(w / 2, 0, hot);
  return image;
}

QImage Grayed(const QImage& image) {
  TQuarvBitmap bitmap;
  bitmap.LoadFromGPImage(image);
  bitmap.MakeGray(40);
  return bitmap.GetGPImage();
}

void CopyOverlay(TQuarvBitmap& target, const TImageList& list, int index) {
  target.LoadFromGPImage(list.GetImage(index));
}

}  // namespace

// ---- TIconsForm ----

TIconsForm::TIconsForm() {
  sil16.SetBkColor(Qt::white);
  sil32.SetBkColor(Qt::white);
  FillGenerated();
  LoadStripFiles();
  CopyOverlay(m_away, pilMenus18X18, usAway);
  CopyOverlay(m_busy, pilMenus18X18, usBuzy);
  CopyOverlay(m_quiet, pilMenus18X18, usQuiet);
  CopyOverlay(m_hidden, pilMenus18X18, usHidden);
  CopyOverlay(m_mobile, pilMenus18X18, kMenuMobile);
}

void TIconsForm::FillGenerated() {
  for (int i = 0; i < 6; ++i) pilSearchUsers.Add(Glyph(25, 25, i / 3, 1));
  for (int i = 0; i < kMenuCount; ++i) {
    if (i <= usHidden) {
      pilMenus18X18.Add(StatusDot(18, i));
    } else if (i >= kMenuPlaceholderFirst && i <= kMenuPlaceholderLast) {
      pilMenus18X18.Add(Blank(18, 18));
    } else if (i == kMenuMobile) {
      pilMenus18X18.Add(Mobile(18));
    } else {
      pilMenus18X18.Add(Glyph(18, 18, i, 2));
    }
  }
  for (int i = 0; i < 6; ++i) {
    pilIMFrameTabsUp.Add(Glyph(23, 23, i, 3));
    pilIMFrameTabsDown.Add(Grayed(Glyph(23, 23, i, 3)));
  }
  pil21x21.Add(Glyph(21, 21, 0, 4));
  for (int i = 0; i < 15; ++i) pil30x30.Add(Glyph(30, 30, i, 6));
  for (int i = 0; i < 11; ++i) pil16x16.Add(Glyph(16, 16, i, 7));
  for (int i = 0; i < 17; ++i) pilConfUserIcons.Add(Glyph(20, 20, i, 8));
  for (int i = 0; i < 34; ++i) pilWBCanvas.Add(Glyph(18, 18, i, 9));
  for (int i = 0; i < 3; ++i) pilConfFileTrans.Add(Glyph(20, 20, i, 10));
  pilCheckBox.Add(CheckBox(17, false, true));
  pilCheckBox.Add(CheckBox(17, true, true));
  pilCheckBox.Add(CheckBox(17, false, false));
  pilCheckBox.Add(CheckBox(17, true, false));
  pilDataOpAdd.Add(Glyph(24, 27, 3, 11));
  for (int i = 0; i < 4; ++i) pilHistory.Add(Glyph(16, 16, i, 12));
  for (int i = 0; i < 7; ++i) pilDestObjectButtons.Add(TwoStateButton(36, 18, i));
}

void TIconsForm::LoadStripFiles() {
  const struct {
    const char* name;
    TImageList* list;
  } lists[] = {{"pilSearchUsers", &pilSearchUsers},
               {"pilMenus18X18", &pilMenus18X18},
               {"pilIMFrameTabsUp", &pilIMFrameTabsUp},
               {"pilIMFrameTabsDown", &pilIMFrameTabsDown},
               {"pil21x21", &pil21x21},
               {"pil30x30", &pil30x30},
               {"pil16x16", &pil16x16},
               {"pilConfUserIcons", &pilConfUserIcons},
               {"pilWBCanvas", &pilWBCanvas},
               {"pilConfFileTrans", &pilConfFileTrans},
               {"pilCheckBox", &pilCheckBox},
               {"pilDataOpAdd", &pilDataOpAdd},
               {"pilHistory", &pilHistory},
               {"pilDestObjectButtons", &pilDestObjectButtons}};
  for (const auto& entry : lists) {
    const QString file =
        paths::ShippedPath(QStringLiteral("ImageList/TIconsForm_%1.png").arg(QLatin1String(entry.name)));
    if (QFileInfo(file).isFile()) entry.list->LoadStrip(file, entry.list->Count());
  }
}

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
  if (!QFileInfo(file).isFile()) return;
  try {
    bitmap.LoadFromFile(file);
  } catch (const EQuarvError& e) {
    qCWarning(lcSys) << "picture unreadable:" << file << e.Message();
  }
}

}  // namespace

const TQuarvBitmap& TIconsForm::GetDefaultAvatar() {
  if (!m_defaultAvatar) {
    m_defaultAvatar = std::make_unique<TQuarvBitmap>();
    LoadIfPresent(*m_defaultAvatar, paths::ShippedPath(QStringLiteral("Avatars/Default.png")));
  }
  return *m_defaultAvatar;
}

const TQuarvBitmap& TIconsForm::GetPhoneFriendAvatar() {
  if (!m_phoneFriendAvatar) {
    m_phoneFriendAvatar = std::make_unique<TQuarvBitmap>();
    LoadIfPresent(*m_phoneFriendAvatar, GetLocalizedImageFile(QStringLiteral("Phone/PhoneFriend.png")));
  }
  return *m_phoneFriendAvatar;
}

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

TIconsForm& IconsForm() {
  static TIconsForm form;
  return form;
}

}  // namespace quarv
