/*
 * Keeps a page's drawing objects in painting order, creates them by element name and draws them.
 * Eraser strokes are hooked as they enter the list, so their request for a pen passes through the
 * list to its own OnQueryErasePen. DrawTo paints in two passes, with hands above everything else.
 * An object that fails to draw is logged and the rest are still painted.
 */
#include "quarv/MetaList.h"

#include <QPainter>
#include <cmath>

#include "quarv/HandMeta.h"
#include "quarv/LaserMeta.h"
#include "quarv/MetaClassList.h"
#include "quarv/PalvoLog.h"

namespace quarv {

const TClassInfo& TMetaList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TMetaList>(QStringLiteral("TMetaList"), &TQuarvObjectList::StaticClassInfo())
          .Event(QStringLiteral("OnQueryErasePen"))
          .Build();
  return info;
}

TMetaList::TMetaList() = default;

std::unique_ptr<TQuarvBase> TMetaList::CreateItem(const QString& nodeName) const {
  const TClassInfo* metaClass = MetaClassList().FindClass(nodeName);
  if (!metaClass) return nullptr;
  std::unique_ptr<TRttiObject> created = metaClass->Create();
  auto* meta = dynamic_cast<TBaseMeta*>(created.get());
  if (!meta) return nullptr;
  // Released only once the cast has succeeded; until then the first pointer frees an object of the
  // wrong class.
  created.release();
  return std::unique_ptr<TQuarvBase>(meta);
}

void TMetaList::Assign(const TRttiObject* source) {
  TQuarvObjectList::Assign(source);
  // After the base call, so that the eraser strokes now in the list ask this list for their pen.
  HookEraseLines();
}

void TMetaList::LoadFromXmlNode(const TXmlNode* node) {
  TQuarvObjectList::LoadFromXmlNode(node);
  HookEraseLines();
}

int TMetaList::Add(TBaseMeta* meta) {
  const int index = TQuarvObjectList::Add(meta);
  HookEraseLine(meta);
  return index;
}

void TMetaList::HookEraseLine(TBaseMeta* meta) {
  auto* eraseLine = dynamic_cast<TEraseLineMeta*>(meta);
  if (!eraseLine) return;
  // The list owns the stroke, so the stroke never asks a list that has gone.
  eraseLine->OnQueryErasePen = [this](TBaseMeta* sender, QPen*& erasePen) {
    // Cleared first, so without an outer handler the stroke gets null and draws nothing.
    erasePen = nullptr;
    if (OnQueryErasePen) OnQueryErasePen(sender, erasePen);
  };
}

void TMetaList::HookEraseLines() {
  for (int i = 0; i < GetCount(); ++i) HookEraseLine(GetItem(i));
}

int TMetaList::IndexOfID(const QString& id) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i)->ID == id) return i;
  }
  return -1;
}

int TMetaList::IndexOfMeta(const TClassInfo& metaClass, const QString& id) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TBaseMeta* meta = GetItem(i);
    // The class must match exactly: a highlighter is not found as a freehand line, even with the
    // same ID.
    if (&meta->ClassInfo() == &metaClass && meta->ID == id) return i;
  }
  return -1;
}

bool TMetaList::HasLaser() const {
  for (int i = 0; i < GetCount(); ++i) {
    if (dynamic_cast<const TLaserMeta*>(GetItem(i))) return true;
  }
  return false;
}

void TMetaList::LogDrawFailure(const TBaseMeta& meta, const QString& reason) {
  QString xml;
  try {
    // On one line, so that the entry stays one line of the log.
    TXmlDocument doc(meta.GetXmlNodeName());
    doc.SetFormatted(false);
    meta.SaveToXmlNode(doc.Root());
    xml = doc.SaveToText().left(kLoggedXmlChars);
  } catch (const EQuarvError& e) {
    // Saving can fail as well, and its message then takes the place of the XML so that the draw
    // failure is still logged.
    xml = e.Message();
  }
  PalvoLog().Log(this, QStringLiteral("DrawTo"), lmtError, reason + QLatin1Char(' ') + xml);
}

bool TMetaList::DrawMeta(QPainter& g, TBaseMeta& meta) {
  try {
    meta.Draw(g);
    return true;
  } catch (const std::exception& e) {
    LogDrawFailure(meta, QString::fromUtf8(e.what()));
  }
  return false;
}

bool TMetaList::DrawHand(QPainter& g, TBaseMeta& hand, double zoom) {
  try {
    // The cast is unchecked: callers must pass a THandMeta, as DrawTo does after its own test.
    auto& picture = static_cast<THandMeta&>(hand);
    picture.DrawInto(g, picture.ScreenSizeRect(zoom));
    return true;
  } catch (const std::exception& e) {
    LogDrawFailure(hand, QString::fromUtf8(e.what()));
  }
  return false;
}

bool TMetaList::HasHand() const {
  for (int i = 0; i < GetCount(); ++i) {
    if (dynamic_cast<const THandMeta*>(GetItem(i))) return true;
  }
  return false;
}

void TMetaList::DrawTo(QPainter& g, TLaserFilter laserFilter, double zoom, bool withHands) {
  const bool scaled = zoom > 0 && std::isfinite(zoom);
  for (int i = 0; i < GetCount(); ++i) {
    TBaseMeta* meta = GetItem(i);
    // Left for the second pass, so a hand is never covered by an object later in the list.
    if (dynamic_cast<THandMeta*>(meta)) continue;
    auto* laser = dynamic_cast<TLaserMeta*>(meta);
    if (laserFilter == lfLasersOnly && !laser) continue;
    if (laserFilter == lfNoLasers && laser) continue;
    if (!laser) {
      DrawMeta(g, *meta);
      continue;
    }
    // The same size on screen at every zoom: the width is set back even
    // when the draw fails.
    const float width = laser->Pen().Width();
    // With a painter scaled by the zoom, width 8 at zoom 2 is set to 4 and covers 8 pixels again.
    if (width != 0 && scaled) laser->Pen().SetWidth(static_cast<float>(width / zoom));
    DrawMeta(g, *laser);
    laser->Pen().SetWidth(width);
  }
  // The laser filter does not apply to hands, so lfLasersOnly still paints them unless withHands
  // is false.
  if (!withHands) return;
  for (int i = 0; i < GetCount(); ++i) {
    TBaseMeta* meta = GetItem(i);
    if (dynamic_cast<THandMeta*>(meta)) DrawHand(g, *meta, zoom);
  }
}

}  // namespace quarv
