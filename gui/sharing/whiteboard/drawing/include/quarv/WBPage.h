#pragma once

// One page of a whiteboard or shared document: an optional background
// picture (a converted page image), the drawing objects on it, and a cache
// picture of the background with every object but the lasers and hands
// drawn on it, kept up to date step by step so that long strokes stay
// smooth. Lasers and hands are painted above the cache at their screen size,
// so a hand shows once, above everything, at every zoom.
//
// The page's size is its picture's once that is loaded, else its blank
// size. A missing or unreadable picture leaves it blank; with no size at all
// it has no cache and shows only lasers and hands.
//
// GUI thread only.

#include <QImage>
#include <QPen>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "quarv/Hook.h"
#include "quarv/MetaList.h"
#include "quarv/PageBackground.h"

class QPainter;

namespace quarv {

class TDesignData;
class TFreedomLineMeta;
class TLaserMeta;

class TWBPage : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  static constexpr int kDefaultBlankWidth = 800;
  static constexpr int kDefaultBlankHeight = 600;

  explicit TWBPage(int pageId = -1, int blankWidth = kDefaultBlankWidth,
                   int blankHeight = kDefaultBlankHeight);
  ~TWBPage() override;
  TWBPage(const TWBPage&) = delete;
  TWBPage& operator=(const TWBPage&) = delete;

  // Asked when the picture is loaded: whether every page of the canvas
  // takes one size, and which. Set by the page list for its canvas.
  THook<void(TWBPage* sender, bool& needSameSize, int& sameWidth, int& sameHeight)> OnQueryPageSameSize;

  // Given by the whiteboard module; -1 for a page made by a list.
  int PageID;
  // Whether the page picture was downloaded (the view offers to download it again).
  bool DownloadSucceeded = false;

  // The blank size, used while there is no picture.
  void SetPageSize(int width, int height);
  int BlankWidth() const { return m_blankWidth; }
  int BlankHeight() const { return m_blankHeight; }
  // Empties the picture and the cache; the picture loads again at its next use.
  void ReleasePicture();
  // A new name releases the picture.
  void SetBackgroundFile(const QString& fileName);
  const QString& BackgroundFile() const { return m_backgroundFile; }
  // Loads the picture when it is due (fitted into the canvas's page size
  // when the canvas wants one size and neither side matches), then
  // rebuilds the cache. Run before every use of the picture.
  void EnsureBackground();
  const TPageBackground& Background() const { return *m_background; }
  int GetWidth() const;
  int GetHeight() const;

  int MetaCount() const { return m_metas->GetCount(); }
  TBaseMeta* GetMeta(int index) const { return m_metas->GetItem(index); }
  TMetaList& Metas() const { return *m_metas; }
  // Every object's id, bottom to top, appended.
  void GetMetaIDs(QStringList& ids) const;
  // The object of exactly the class with the id, or null.
  TBaseMeta* FindMeta(const TClassInfo& metaClass, const QString& id) const;
  // The first laser of the user, or null.
  TLaserMeta* FindUserLaser(int64_t userId) const;
  bool HasLaser() const { return m_hasLaser; }
  bool HasHand() const { return m_hasHand; }

  // On top, drawn into the cache unless it is a laser or a hand. The page owns it.
  void AddMeta(std::unique_ptr<TBaseMeta> meta);
  // The next piece of a stroke drawn in pieces: its points join the object
  // of the same class and id (a copy of it is added when the page has
  // none), and the new part, from the stroke's last point on, is drawn
  // into the cache (the whole object again for a pen whose pieces would
  // show where they meet); a highlighter only where it did not paint before.
  void AppendMeta(const TBaseMeta& meta);
  // The object of the same class and id takes the given one's properties
  // (a copy is added when there is none); the cache is rebuilt unless it is
  // a laser or a hand, which the cache never holds.
  void ChangeMeta(const TBaseMeta& meta);
  // The user's own laser dot, made with the design data's laser pen when
  // there is none, moved to (x, y) with the current laser pen.
  void SetUserLaser(const TDesignData& designData, double x, double y, int64_t userId);
  // The first object of each id; the cache is rebuilt unless only lasers,
  // hands and eraser strokes went.
  void RemoveMetas(const QStringList& ids);
  // Every laser of the user; the cache stays.
  void RemoveUserLasers(int64_t userId);
  // Every object, and the cache rebuilt.
  void Clear();
  // Eraser strokes at the bottom erase nothing: they go.
  void TrimLeadingEraseLines();

  // The background (opaque white for a blank page) with every object but
  // the lasers and hands, at zoom 1.
  void RebuildCache();
  // The cache stretched into the rectangle, then the lasers and the hands
  // above them at their screen size.
  void PaintTo(QPainter& g, const QRectF& displayRect, double zoom);
  // The lasers and the hands alone, for a view that keeps its own scaled
  // copy of the cache.
  void PaintOverlays(QPainter& g, const QRectF& displayRect, double zoom);
  // The page as a picture of its size: background, and every object but
  // the lasers at the zoom.
  void RenderTo(TQuarvBitmap& bitmap, double zoom);
  // The pen eraser strokes paint with: the page picture as a texture in
  // page coordinates (opaque white for a blank page), round caps and joins.
  // Built at the first request and kept until the picture is released;
  // each stroke sets its own width.
  QPen* QueryErasePen();

  // The cache picture (null while the page has no size).
  const QImage& Cache() const { return m_cache; }
  // Whether the cache covers every pixel of its rectangle: a blank page's
  // white, whose view then needs no white under it.
  bool CacheIsOpaque() const { return !m_cache.isNull() && m_background->IsEmpty(); }
  // Every change of the cache counts; a view that drew it at one count asks
  // which areas (cache pixels) changed since. False when the whole cache
  // changed, or when the changes go back further than the page remembers.
  uint64_t CacheChangeCount() const { return m_cacheChanges; }
  bool CacheChangesSince(uint64_t count, std::vector<QRect>& areas) const;
  // Different for every page made, so that a view never takes a new page
  // at an old one's address for the old one.
  uint64_t Serial() const { return m_serial; }
  // How often the cache was rebuilt whole (tests).
  int CacheRebuildCount() const { return m_cacheRebuilds; }

 private:
  // Draws one object into the cache with the smoothing it needs.
  void DrawIntoCache(TBaseMeta& meta);
  // The part of a stroke that the next piece adds, from the stroke's last
  // point on, with the stroke's pen; null when the whole stroke must be drawn.
  std::unique_ptr<TFreedomLineMeta> NewStrokePiece(const TBaseMeta& stroke, const TBaseMeta& next);
  void LoadBackground();
  void CacheChangedWhole();
  void CacheChanged(const QRect& area);

  int m_blankWidth;
  int m_blankHeight;
  QString m_backgroundFile;
  std::unique_ptr<TPageBackground> m_background;
  bool m_needLoad = true;
  bool m_hasLaser = false;
  bool m_hasHand = false;
  std::unique_ptr<TMetaList> m_metas;
  std::optional<QPen> m_erasePen;
  int m_cacheRebuilds = 0;
  const uint64_t m_serial;
  uint64_t m_cacheChanges = 0;
  uint64_t m_wholeChange = 0;
  std::vector<std::pair<uint64_t, QRect>> m_changedAreas;
  // The painter works on the cache: declared after it, so it ends first.
  QImage m_cache;
  std::unique_ptr<QPainter> m_cachePainter;
};

}  // namespace quarv
