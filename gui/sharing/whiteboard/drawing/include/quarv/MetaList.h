#pragma once

// The drawing objects of one page in z-order: the first is drawn first
// (bottom), the last on top. Owns them. Eraser strokes added to the list ask
// it for the erase pen, and it asks its own OnQueryErasePen (the page).
//
// Drawing one object never stops the others: an object that cannot be
// drawn is logged ("<class>.DrawTo: <reason> <its XML, cut>") and skipped.

#include "quarv/EraseLineMeta.h"
#include "quarv/QuarvPersistent.h"

namespace quarv {

// Which objects DrawTo draws besides the hands, which it always draws.
enum TLaserFilter { lfLasersOnly, lfNoLasers, lfEverything };

class TMetaList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  // The detail of a drawing failure holds at most this much of the
  // object's XML, so that a flood of bad objects cannot fill the log.
  static constexpr int kLoggedXmlChars = 1024;

  TMetaList();

  // Not saved; the page answers it.
  TQueryErasePenEvent OnQueryErasePen;

  // An object of the readable class of that name (MetaClassList), or null,
  // so that unknown elements of a stored list are skipped.
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  void Assign(const TRttiObject* source) override;
  void LoadFromXmlNode(const TXmlNode* node) override;

  // Appends on top and answers the index; an eraser stroke asks this list
  // for its pen from now on.
  int Add(TBaseMeta* meta);
  template <class T>
  T* Add(std::unique_ptr<T> meta) {
    T* raw = meta.release();
    Add(static_cast<TBaseMeta*>(raw));
    return raw;
  }
  // A negative index counts from the end.
  TBaseMeta* GetItem(int index) const { return static_cast<TBaseMeta*>(TQuarvObjectList::GetItem(index)); }
  // The first object with the id; -1 when none.
  int IndexOfID(const QString& id) const;
  // The first object of exactly the class with the id; -1 when none.
  int IndexOfMeta(const TClassInfo& metaClass, const QString& id) const;
  bool HasLaser() const;
  bool HasHand() const;

  // The objects in z-order, then (unless left out) the hands at a constant
  // screen size above them all. Lasers are drawn with their pen width
  // divided by the zoom, so that they keep their screen size too (a zoom of
  // 0 leaves both as they are).
  void DrawTo(QPainter& g, TLaserFilter laserFilter, double zoom, bool withHands = true);
  // One object; false (and logged) when it could not be drawn.
  bool DrawMeta(QPainter& g, TBaseMeta& meta);

 private:
  void HookEraseLine(TBaseMeta* meta);
  void HookEraseLines();
  bool DrawHand(QPainter& g, TBaseMeta& hand, double zoom);
  void LogDrawFailure(const TBaseMeta& meta, const QString& reason);
};

}  // namespace quarv
