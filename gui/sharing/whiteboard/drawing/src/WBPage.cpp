#include "quarv/WBPage.h"

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "quarv/EraseLineMeta.h"
#include "quarv/FreedomLineMeta.h"
#include "quarv/HandMeta.h"
#include "quarv/HighlightLineMeta.h"
#include "quarv/LaserMeta.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/WBDataRecall.h"

namespace quarv {

namespace {

// The modes every drawing into a page picture uses.
void SetPageRenderHints(QPainter& g) {
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setRenderHint(QPainter::TextAntialiasing, true);
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// A page picture needs more memory than Qt's image limit allows, or no
// memory was left: the page stays blank.
bool IsUsable(const QImage& image) { return !image.isNull(); }

// Areas a page remembers before it counts its changes as one whole change.
constexpr size_t kRememberedAreas = 256;

uint64_t NextPageSerial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

constexpr QImage::Format kCacheFormat = QImage::Format_ARGB32_Premultiplied;

// Lasers and hands are painted above the cache, never into it.
bool OutsideCache(const TBaseMeta* meta) {
  return dynamic_cast<const TLaserMeta*>(meta) || dynamic_cast<const THandMeta*>(meta);
}

}  // namespace

const TClassInfo& TWBPage::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TWBPage>(QStringLiteral("TWBPage"), &TQuarvPersistent::StaticClassInfo())
          .Event(QStringLiteral("OnQueryPageSameSize"))
          .Build();
  return info;
}

TWBPage::TWBPage(int pageId, int blankWidth, int blankHeight)
    : PageID(pageId),
      m_blankWidth(blankWidth),
      m_blankHeight(blankHeight),
      m_background(New<TPageBackground>()),
      m_metas(New<TMetaList>()),
      m_serial(NextPageSerial()) {
  // The list belongs to the page: its strokes never ask a page that has gone.
  m_metas->OnQueryErasePen = [this](TBaseMeta*, QPen*& erasePen) { erasePen = QueryErasePen(); };
}

TWBPage::~TWBPage() = default;

void TWBPage::SetPageSize(int width, int height) {
  m_blankWidth = width;
  m_blankHeight = height;
}

void TWBPage::ReleasePicture() {
  m_cachePainter.reset();
  m_cache = QImage();
  CacheChangedWhole();
  m_background->Clear();
  m_erasePen.reset();
  m_needLoad = true;
}

void TWBPage::SetBackgroundFile(const QString& fileName) {
  if (fileName == m_backgroundFile) return;
  m_backgroundFile = fileName;
  ReleasePicture();
}

void TWBPage::LoadBackground() {
  if (m_backgroundFile.isEmpty() || !QFileInfo(m_backgroundFile).isFile()) return;
  m_background->LoadFromFile(m_backgroundFile);
  bool needSameSize = false;
  int sameWidth = 0;
  int sameHeight = 0;
  if (OnQueryPageSameSize) OnQueryPageSameSize(this, needSameSize, sameWidth, sameHeight);
  const QImage& picture = m_background->GetGPImage();
  // A picture with one side of the common size already stays as it is.
  if (!needSameSize || sameWidth <= 0 || sameHeight <= 0 || picture.width() == sameWidth ||
      picture.height() == sameHeight) {
    return;
  }
  QImage fitted(sameWidth, sameHeight, QImage::Format_ARGB32);
  if (!IsUsable(fitted)) throw EQuarvError(QStringLiteral("no memory for the page picture"));
  fitted.fill(Qt::transparent);
  QPainter g(&fitted);
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  g.drawImage(TQuarvGpfn::CenterFitRect(QRectF(picture.rect()), QRectF(0, 0, sameWidth, sameHeight)),
              picture);
  g.end();
  m_background->LoadFromGPImage(fitted);
}

void TWBPage::EnsureBackground() {
  if (!m_needLoad) return;
  // Cleared first: the cache's eraser strokes ask for the erase pen, which
  // asks for the picture.
  m_needLoad = false;
  try {
    LoadBackground();
  } catch (const std::exception&) {
    // An unreadable picture (or one beyond the image limit) leaves the page blank.
    m_background->Clear();
  }
  RebuildCache();
}

int TWBPage::GetWidth() const { return m_background->IsEmpty() ? m_blankWidth : m_background->GetWidth(); }

int TWBPage::GetHeight() const { return m_background->IsEmpty() ? m_blankHeight : m_background->GetHeight(); }

void TWBPage::GetMetaIDs(QStringList& ids) const {
  for (int i = 0; i < m_metas->GetCount(); ++i) ids.append(m_metas->GetItem(i)->ID);
}

TBaseMeta* TWBPage::FindMeta(const TClassInfo& metaClass, const QString& id) const {
  const int index = m_metas->IndexOfMeta(metaClass, id);
  return index >= 0 ? m_metas->GetItem(index) : nullptr;
}

TLaserMeta* TWBPage::FindUserLaser(int64_t userId) const {
  for (int i = 0; i < m_metas->GetCount(); ++i) {
    auto* laser = dynamic_cast<TLaserMeta*>(m_metas->GetItem(i));
    if (laser && laser->UserID == userId) return laser;
  }
  return nullptr;
}

void TWBPage::CacheChangedWhole() {
  m_wholeChange = ++m_cacheChanges;
  m_changedAreas.clear();
}

void TWBPage::CacheChanged(const QRect& area) {
  if (m_changedAreas.size() >= kRememberedAreas) {
    CacheChangedWhole();
    return;
  }
  m_changedAreas.emplace_back(++m_cacheChanges, area);
}

bool TWBPage::CacheChangesSince(uint64_t count, std::vector<QRect>& areas) const {
  areas.clear();
  if (count < m_wholeChange || count > m_cacheChanges) return false;
  for (const auto& [change, area] : m_changedAreas)
    if (change > count) areas.push_back(area);
  return true;
}

void TWBPage::DrawIntoCache(TBaseMeta& meta) {
  // A stroke changes the pixels near its points; anything else counts as
  // the whole page.
  if (dynamic_cast<TFreedomLineMeta*>(&meta)) {
    const double reach = 3.0 * std::max(0.0f, static_cast<TFreedomLineMeta&>(meta).Pen().Width()) + 2;
    const QRectF bounds = meta.GetBounds().adjusted(-reach, -reach, reach, reach);
    if (std::isfinite(bounds.left()) && std::isfinite(bounds.right()) && std::isfinite(bounds.top()) &&
        std::isfinite(bounds.bottom())) {
      CacheChanged(bounds.toAlignedRect().intersected(m_cache.rect()));
    } else {
      CacheChangedWhole();
    }
  } else {
    CacheChangedWhole();
  }
  QPainter& g = *m_cachePainter;
  const bool smooth = g.testRenderHint(QPainter::Antialiasing);
  // A translucent highlighter antialiased would darken where its edges meet.
  if (dynamic_cast<THighlightLineMeta*>(&meta)) g.setRenderHint(QPainter::Antialiasing, false);
  m_metas->DrawMeta(g, meta);
  g.setRenderHint(QPainter::Antialiasing, smooth);
}

void TWBPage::AddMeta(std::unique_ptr<TBaseMeta> meta) {
  TBaseMeta* added = m_metas->Add(std::move(meta));
  if (dynamic_cast<TLaserMeta*>(added)) m_hasLaser = true;
  if (dynamic_cast<THandMeta*>(added)) m_hasHand = true;
  if (OutsideCache(added) || !m_cachePainter) return;
  if (auto* pathMeta = dynamic_cast<TBasePathMeta*>(added)) pathMeta->ClearPath();
  DrawIntoCache(*added);
}

void TWBPage::AppendMeta(const TBaseMeta& meta) {
  TBaseMeta* found = FindMeta(meta.ClassInfo(), meta.ID);
  if (!found) {
    AddMeta(meta.CloneAs<TBaseMeta>());
    return;
  }
  bool clipped = false;
  if (m_cachePainter && dynamic_cast<THighlightLineMeta*>(found)) {
    // Only outside what the stroke painted already, so it does not darken
    // where the new piece overlaps the old.
    try {
      QPainterPath outside;
      outside.addRect(QRectF(m_cache.rect()));
      m_cachePainter->setClipPath(outside.subtracted(found->GetRegion()));
      clipped = true;
    } catch (const EQuarvError&) {
      // A stroke without a region is drawn unclipped; its draw reports it.
    }
  }
  std::unique_ptr<TFreedomLineMeta> piece = m_cachePainter ? NewStrokePiece(*found, meta) : nullptr;
  AppendPointCopies(found->Points(), meta.Points());
  if (auto* pathMeta = dynamic_cast<TBasePathMeta*>(found)) pathMeta->ClearPath();
  if (m_cachePainter) DrawIntoCache(piece ? *piece : *found);
  if (clipped) m_cachePainter->setClipping(false);
}

std::unique_ptr<TFreedomLineMeta> TWBPage::NewStrokePiece(const TBaseMeta& stroke, const TBaseMeta& next) {
  const auto* line = dynamic_cast<const TFreedomLineMeta*>(&stroke);
  if (!line || line->Points().GetCount() == 0 || next.Points().GetCount() == 0) return nullptr;
  // Round caps and joins cover the joint the same either way; dashes,
  // other caps and joins would show where the pieces meet.
  const TQuarvPen& pen = line->Pen();
  const bool eraser = dynamic_cast<const TEraseLineMeta*>(line) != nullptr;
  if (!eraser && (pen.DashStyle() != DashStyleSolid || pen.StartCap() != lcdRound ||
                  pen.EndCap() != lcdRound || pen.LineJoin() != LineJoinRound)) {
    return nullptr;
  }
  auto piece = next.CloneAs<TFreedomLineMeta>();
  piece->Pen().Assign(&pen);
  piece->Points().Clear();
  const TQuarvPointF* joint = line->Points().GetItem(-1);
  piece->Points().AddPoint(joint->X(), joint->Y());
  AppendPointCopies(piece->Points(), next.Points());
  if (auto* erasePiece = dynamic_cast<TEraseLineMeta*>(piece.get()))
    erasePiece->OnQueryErasePen = [this](TBaseMeta*, QPen*& erasePen) { erasePen = QueryErasePen(); };
  return piece;
}

void TWBPage::ChangeMeta(const TBaseMeta& meta) {
  TBaseMeta* found = FindMeta(meta.ClassInfo(), meta.ID);
  if (!found) {
    AddMeta(meta.CloneAs<TBaseMeta>());
    return;
  }
  found->Assign(&meta);
  if (auto* pathMeta = dynamic_cast<TBasePathMeta*>(found)) pathMeta->ClearPath();
  // A laser moves often; neither it nor a hand lies in the cache.
  if (!OutsideCache(found) && m_cachePainter) RebuildCache();
}

void TWBPage::SetUserLaser(const TDesignData& designData, double x, double y, int64_t userId) {
  TLaserMeta* laser = FindUserLaser(userId);
  if (!laser) {
    auto made = New<TLaserMeta>();
    made->UserID = userId;
    made->ApplyDesignData(designData);
    laser = made.get();
    AddMeta(std::move(made));
  }
  laser->Points().Clear();
  laser->Points().AddPoint(static_cast<float>(x), static_cast<float>(y));
  laser->ClearPath();
  laser->Pen().Assign(&designData.LaserPen());
}

void TWBPage::RemoveMetas(const QStringList& ids) {
  bool cacheChanged = false;
  for (const QString& id : ids) {
    const int index = m_metas->IndexOfID(id);
    if (index < 0) continue;
    const TBaseMeta* meta = m_metas->GetItem(index);
    if (!OutsideCache(meta) && !dynamic_cast<const TEraseLineMeta*>(meta)) cacheChanged = true;
    m_metas->Delete(index);
  }
  m_hasLaser = m_metas->HasLaser();
  m_hasHand = m_metas->HasHand();
  if (cacheChanged) RebuildCache();
}

void TWBPage::RemoveUserLasers(int64_t userId) {
  bool removed = false;
  for (int i = m_metas->GetCount() - 1; i >= 0; --i) {
    const auto* laser = dynamic_cast<const TLaserMeta*>(m_metas->GetItem(i));
    if (!laser || laser->UserID != userId) continue;
    m_metas->Delete(i);
    removed = true;
  }
  if (removed) m_hasLaser = m_metas->HasLaser();
}

void TWBPage::Clear() {
  if (m_metas->GetCount() == 0) return;
  m_metas->Clear();
  m_hasLaser = false;
  m_hasHand = false;
  RebuildCache();
}

void TWBPage::TrimLeadingEraseLines() {
  while (m_metas->GetCount() > 0 && dynamic_cast<TEraseLineMeta*>(m_metas->GetItem(0))) m_metas->Delete(0);
}

void TWBPage::RebuildCache() {
  // The picture first when it is due: loading it rebuilds the cache. So a
  // cache painter exists only while nothing is due, and no eraser stroke
  // asking for its pen starts a load under the painter.
  if (m_needLoad) {
    EnsureBackground();
    return;
  }
  m_cachePainter.reset();
  ++m_cacheRebuilds;
  CacheChangedWhole();
  const QImage& picture = m_background->GetGPImage();
  const QSize size = m_background->IsEmpty() ? QSize(m_blankWidth, m_blankHeight) : picture.size();
  if (size.width() <= 0 || size.height() <= 0) {
    m_cache = QImage();
    return;
  }
  // Premultiplied: the raster engine draws into it and scales it to the
  // screen without converting every span.
  if (m_background->IsEmpty()) {
    if (m_cache.size() != size || m_cache.format() != kCacheFormat) m_cache = QImage(size, kCacheFormat);
    if (!IsUsable(m_cache)) return;
    m_cache.fill(Qt::white);
  } else {
    // The cache is the picture's size: its copy, transparent margins and all,
    // is what drawing it onto a transparent cache gives.
    m_cache = picture.convertToFormat(kCacheFormat);
    if (!IsUsable(m_cache)) return;
  }
  m_cachePainter = std::make_unique<QPainter>(&m_cache);
  QPainter& g = *m_cachePainter;
  SetPageRenderHints(g);
  m_metas->DrawTo(g, lfNoLasers, 1, false);
}

void TWBPage::PaintTo(QPainter& g, const QRectF& displayRect, double zoom) {
  EnsureBackground();
  if (!m_cache.isNull()) g.drawImage(displayRect, m_cache, QRectF(m_cache.rect()));
  PaintOverlays(g, displayRect, zoom);
}

void TWBPage::PaintOverlays(QPainter& g, const QRectF& displayRect, double zoom) {
  if (!m_hasLaser && !m_hasHand) return;
  g.save();
  g.translate(displayRect.left(), displayRect.top());
  g.scale(zoom, zoom);
  m_metas->DrawTo(g, lfLasersOnly, zoom);
  g.restore();
}

void TWBPage::RenderTo(TQuarvBitmap& bitmap, double zoom) {
  EnsureBackground();
  QImage picture(GetWidth(), GetHeight(), QImage::Format_ARGB32);
  if (!IsUsable(picture)) {
    bitmap.Clear();
    return;
  }
  picture.fill(m_background->IsEmpty() ? Qt::white : Qt::transparent);
  QPainter g(&picture);
  SetPageRenderHints(g);
  if (!m_background->IsEmpty()) g.drawImage(QPointF(0, 0), m_background->GetGPImage());
  m_metas->DrawTo(g, lfNoLasers, zoom);
  g.end();
  bitmap.LoadFromGPImage(picture);
}

QPen* TWBPage::QueryErasePen() {
  if (!m_erasePen) {
    EnsureBackground();
    QPen pen =
        m_background->IsEmpty() ? QPen(QColor(Qt::white), 1) : QPen(QBrush(m_background->GetGPImage()), 1);
    pen.setStyle(Qt::SolidLine);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    m_erasePen = pen;
  }
  return &*m_erasePen;
}

}  // namespace quarv
