/*
 * Field tables for phone entries, camera positions, video text and recording settings,
 * synchronised videos and window placement, plus a few lookups on the lists. The one piece with
 * real logic is ReadSyncPosition, which turns a text into a TFadexVideoPosition and checks it
 * before and after the model's own loader runs.
 */
#include "quarv/FadexMisc.h"

#include <algorithm>

#include "quarv/QuarvErrors.h"
#include "quarv/XmlDocument.h"

namespace quarv {

// Used as a bracket with PALVO_MISC_END: only PALVO_MISC_FIELD lines may stand between, because
// the builder expression stays open.
#define PALVO_MISC_INFO(Class, Parent)         \
  const TClassInfo& Class::StaticClassInfo() { \
    static const TClassInfo info =             \
        TClassInfoBuilder<Class>(QStringLiteral(#Class), &Parent::StaticClassInfo())
// The text name is taken from the member name, so ReadSyncPosition below has to spell "XRate" and
// the others exactly as the members are spelt.
#define PALVO_MISC_FIELD(Class, Name) .Field(QStringLiteral(#Name), &Class::Name)
#define PALVO_MISC_END \
  .Build();            \
  return info;         \
  }

PALVO_MISC_INFO(TFadexPhone, TQuarvPersistent)
PALVO_MISC_FIELD(TFadexPhone, userid)
PALVO_MISC_FIELD(TFadexPhone, groupid)
PALVO_MISC_FIELD(TFadexPhone, mobilephone)
PALVO_MISC_FIELD(TFadexPhone, telephone)
PALVO_MISC_FIELD(TFadexPhone, username)
PALVO_MISC_END

PALVO_MISC_INFO(TFadexMobilePhone, TQuarvPersistent)
PALVO_MISC_FIELD(TFadexMobilePhone, mobileno)
PALVO_MISC_END
PALVO_MISC_INFO(TFadexMobilePhoneList, TQuarvObjectList)
PALVO_MISC_END

PALVO_MISC_INFO(TFadexCamCtrlPosition, TQuarvPersistent)
PALVO_MISC_FIELD(TFadexCamCtrlPosition, name)
PALVO_MISC_FIELD(TFadexCamCtrlPosition, num)
PALVO_MISC_END
PALVO_MISC_INFO(TFadexCamCtrlPositionList, TQuarvObjectList)
PALVO_MISC_END

TFadexCamCtrlPosition* TFadexCamCtrlPositionList::FindByNum(int number) const {
  // The first match wins if a number occurs twice; null if there is none.
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->num == number) return GetItem(i);
  return nullptr;
}

PALVO_MISC_INFO(TFadexVideoTextParam, TQuarvPersistent)
PALVO_MISC_FIELD(TFadexVideoTextParam, align)
PALVO_MISC_FIELD(TFadexVideoTextParam, bgclear)
PALVO_MISC_FIELD(TFadexVideoTextParam, bgcolor)
PALVO_MISC_FIELD(TFadexVideoTextParam, direction)
PALVO_MISC_FIELD(TFadexVideoTextParam, ftchset)
PALVO_MISC_FIELD(TFadexVideoTextParam, ftcolor)
PALVO_MISC_FIELD(TFadexVideoTextParam, fth)
PALVO_MISC_FIELD(TFadexVideoTextParam, ftita)
PALVO_MISC_FIELD(TFadexVideoTextParam, ftname)
PALVO_MISC_FIELD(TFadexVideoTextParam, ftstrik)
PALVO_MISC_FIELD(TFadexVideoTextParam, ftunder)
PALVO_MISC_FIELD(TFadexVideoTextParam, ftwei)
PALVO_MISC_FIELD(TFadexVideoTextParam, h)
PALVO_MISC_FIELD(TFadexVideoTextParam, roll)
PALVO_MISC_FIELD(TFadexVideoTextParam, speed)
PALVO_MISC_FIELD(TFadexVideoTextParam, y)
PALVO_MISC_END

PALVO_MISC_INFO(TFadexVideoRecordParam, TQuarvPersistent)
PALVO_MISC_FIELD(TFadexVideoRecordParam, recbps)
PALVO_MISC_FIELD(TFadexVideoRecordParam, recfps)
PALVO_MISC_FIELD(TFadexVideoRecordParam, recpath)
PALVO_MISC_FIELD(TFadexVideoRecordParam, rtmpurl)
PALVO_MISC_FIELD(TFadexVideoRecordParam, recdisplay)
PALVO_MISC_END

PALVO_MISC_INFO(TFadexSyncVideo, TQuarvPersistent)
PALVO_MISC_FIELD(TFadexSyncVideo, DstDeviceID)
PALVO_MISC_FIELD(TFadexSyncVideo, DstUserID)
PALVO_MISC_FIELD(TFadexSyncVideo, Pos)
PALVO_MISC_END
PALVO_MISC_INFO(TFadexSyncVideoList, TQuarvObjectList)
PALVO_MISC_END

int TFadexSyncVideoList::IndexOfDstDeviceID(const QString& deviceId) const {
  // An exact, case-sensitive comparison that returns the lowest matching index or -1, which
  // FindByDstDeviceID maps to null.
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->DstDeviceID == deviceId) return i;
  return -1;
}

TFadexSyncVideo* TFadexSyncVideoList::FindByDstDeviceID(const QString& deviceId) const {
  const int i = IndexOfDstDeviceID(deviceId);
  return i < 0 ? nullptr : GetItem(i);
}

PALVO_MISC_INFO(TFadexVideoPosition, TQuarvPersistent)
PALVO_MISC_FIELD(TFadexVideoPosition, HeightRate)
PALVO_MISC_FIELD(TFadexVideoPosition, InConfMonitor)
PALVO_MISC_FIELD(TFadexVideoPosition, Polling)
PALVO_MISC_FIELD(TFadexVideoPosition, Position)
PALVO_MISC_FIELD(TFadexVideoPosition, WidthRate)
PALVO_MISC_FIELD(TFadexVideoPosition, XRate)
PALVO_MISC_FIELD(TFadexVideoPosition, YRate)
PALVO_MISC_END

PALVO_MISC_INFO(TFadexAppShareControlData, TQuarvPersistent)
PALVO_MISC_FIELD(TFadexAppShareControlData, Msg)
PALVO_MISC_FIELD(TFadexAppShareControlData, WParam)
PALVO_MISC_FIELD(TFadexAppShareControlData, LParam)
PALVO_MISC_END

bool ReadSyncPosition(const QString& xml, TFadexVideoPosition& position) {
  // Reset first, so that nothing from an earlier use of the object shows through. Blank text is
  // valid input and returns true with exactly these values.
  position.Position = 0;
  position.XRate = position.YRate = position.WidthRate = position.HeightRate = 0;
  position.InConfMonitor = false;
  position.Polling = false;
  if (xml.trimmed().isEmpty()) return true;
  try {
    TXmlDocument doc;
    doc.LoadFromText(xml);
    // The root name has to match exactly; a well-formed document of another kind is refused.
    if (doc.Root() == nullptr || doc.Root()->GetName() != QStringLiteral("TFadexVideoPosition")) return false;
    // The model reads a number it cannot parse as 0, which would be a place.
    for (const char* name : {"Position", "XRate", "YRate", "WidthRate", "HeightRate"}) {
      const TXmlAttribute* attribute = doc.Root()->FindAttribute(QLatin1String(name));
      // Starts as true so that an absent attribute passes. One that is present must be a whole
      // number within int: " 7 " passes after trimming, while "", "7.5" and "abc" make the
      // function return false.
      bool number = true;
      if (attribute != nullptr) attribute->GetValue().trimmed().toInt(&number);
      if (!number) return false;
    }
    position.LoadFromXmlNode(doc.Root());
  } catch (const EQuarvError&) {
    return false;
  }
  // Both ends are allowed. By now position already holds the loaded values, so a caller must not
  // use it after a false return.
  if (position.Position < 0 || position.Position > TFadexVideoPosition::kLastPosition) return false;
  // The list comes from the chair's client: a window never leaves its monitor.
  for (int* rate : {&position.XRate, &position.YRate, &position.WidthRate, &position.HeightRate})
    *rate = std::clamp(*rate, 0, 100);
  return true;
}

}  // namespace quarv
