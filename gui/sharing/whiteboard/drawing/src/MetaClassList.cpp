/*
 * Holds the drawing classes that can be created from an element name. Both TMetaList and
 * TMetaPayload look names up here and create nothing for a name they do not find, so a new class
 * that is to be loaded needs its own Add.
 */
#include "quarv/MetaClassList.h"

#include "quarv/BeelineMeta.h"
#include "quarv/EllipseMeta.h"
#include "quarv/EraseLineMeta.h"
#include "quarv/FreedomLineMeta.h"
#include "quarv/HandMeta.h"
#include "quarv/HighlightLineMeta.h"
#include "quarv/LaserMeta.h"
#include "quarv/RectEraserMeta.h"
#include "quarv/RectangleMeta.h"
#include "quarv/RoundRectMeta.h"
#include "quarv/TextMeta.h"
#include "quarv/WBRichTextMeta.h"

namespace quarv {

TMetaClassList::TMetaClassList() {
  Add(TRectEraserMeta::StaticClassInfo());
  Add(TBeelineMeta::StaticClassInfo());
  Add(TFreedomLineMeta::StaticClassInfo());
  Add(THighlightLineMeta::StaticClassInfo());
  Add(TEraseLineMeta::StaticClassInfo());
  Add(TRectangleMeta::StaticClassInfo());
  Add(TRoundRectMeta::StaticClassInfo());
  Add(TEllipseMeta::StaticClassInfo());
  Add(TTextMeta::StaticClassInfo());
  Add(TWBRichTextMeta::StaticClassInfo());
  Add(TLaserMeta::StaticClassInfo());
  Add(THandMeta::StaticClassInfo());
}

const TMetaClassList& MetaClassList() {
  // Built on the first call and constant from then on, so callers share one list.
  static const TMetaClassList classes;
  return classes;
}

}  // namespace quarv
