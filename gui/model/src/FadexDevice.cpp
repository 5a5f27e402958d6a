/*
 * Models capture, mixer and audio devices, and the containers that pair a device list with a
 * default id. The StaticClassInfo tables name the fields that go through the shared persistence
 * code, and CreateItem in a list picks the item type for an XML element. What is not in a table is
 * carried by hand: the filter set of TFadexVideoDevice and the device list of TFadexVideoIn each
 * have their own steps in Assign, load and save. A new member needs either a table entry or the
 * same treatment in all of these.
 */
#include "quarv/FadexDevice.h"

#include <QLoggingCategory>

#include "ModelLogging.h"

namespace quarv {

namespace {

// The child element naming one switched-on filter.
constexpr const char* kPreprocess = "preprocess";

}  // namespace

// ---- TFadexDevice ----

const TClassInfo& TFadexDevice::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFadexDevice>(QStringLiteral("TFadexDevice"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("desc"), &TFadexDevice::desc)
          .Field(QStringLiteral("id"), &TFadexDevice::id)
          .Build();
  return info;
}

// Cuts desc at the first run of four underscores: "Cam____2" shows as "Cam". Without the marker
// the whole text is shown, and a desc that starts with it gives an empty name.
QString TFadexDevice::GetDisplayName() const {
  const qsizetype at = desc.indexOf(QStringLiteral("____"));
  return at < 0 ? desc : desc.left(at);
}

// ---- TFadexDeviceList ----

const TClassInfo& TFadexDeviceList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFadexDeviceList>(QStringLiteral("TFadexDeviceList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

// Makes a video device for any element name. The mixer, video and audio lists below override this
// with their own choice.
std::unique_ptr<TQuarvBase> TFadexDeviceList::CreateItem(const QString&) const {
  return New<TFadexVideoDevice>();
}

// Ids are compared exactly, including case. With duplicate ids the lowest index wins, and -1 means
// not found; FindByID turns that into null.
int TFadexDeviceList::IndexOfID(const QString& deviceId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->id == deviceId) return i;
  return -1;
}

TFadexDevice* TFadexDeviceList::FindByID(const QString& deviceId) const {
  const int i = IndexOfID(deviceId);
  return i < 0 ? nullptr : GetItem(i);
}

// ---- mixer ----

const TClassInfo& TFadexMixerDevice::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFadexMixerDevice>(QStringLiteral("TFadexMixerDevice"),
                                                                      &TFadexDevice::StaticClassInfo())
                                     .Field(QStringLiteral("UserID"), &TFadexMixerDevice::UserID)
                                     .Field(QStringLiteral("Position"), &TFadexMixerDevice::Position)
                                     .Build();
  return info;
}

const TClassInfo& TFadexMixerDeviceList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFadexMixerDeviceList>(QStringLiteral("TFadexMixerDeviceList"),
                                               &TFadexDeviceList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TFadexMixerDeviceList::CreateItem(const QString&) const {
  // Filled in code only.
  return nullptr;
}

// ---- TFadexVideoDevice ----

const TClassInfo& TFadexVideoDevice::StaticClassInfo() {
  // Filters has no entry here, so Assign, LoadFromXmlNode and SaveToXmlNode below handle it
  // themselves.
  static const TClassInfo info = TClassInfoBuilder<TFadexVideoDevice>(QStringLiteral("TFadexVideoDevice"),
                                                                      &TFadexDevice::StaticClassInfo())
                                     .Field(QStringLiteral("bps"), &TFadexVideoDevice::bps)
                                     .Field(QStringLiteral("camtype"), &TFadexVideoDevice::camtype)
                                     .Field(QStringLiteral("comm"), &TFadexVideoDevice::comm)
                                     .Field(QStringLiteral("fps"), &TFadexVideoDevice::fps)
                                     .Field(QStringLiteral("h"), &TFadexVideoDevice::h)
                                     .Field(QStringLiteral("inuse"), &TFadexVideoDevice::inuse)
                                     .Field(QStringLiteral("videotype"), &TFadexVideoDevice::videotype)
                                     .Field(QStringLiteral("w"), &TFadexVideoDevice::w)
                                     .Field(QStringLiteral("remoteptz"), &TFadexVideoDevice::remoteptz)
                                     .Build();
  return info;
}

// The position in this list is the TVideoFilter value, since load and save cast the index to the
// enum: index 3, "Mirror Filter", stands for the value 3. The texts are also what is written to
// XML. Reordering or rewording an entry therefore changes how existing data is read, and a new
// filter needs the same position in both places.
const QStringList& TFadexVideoDevice::FilterNames() {
  static const QStringList names = {QStringLiteral("DeInterLaceSmooth Filter"),
                                    QStringLiteral("Sharpness Filter"),
                                    QStringLiteral("UpDown Filter"),
                                    QStringLiteral("Mirror Filter"),
                                    QStringLiteral("Colour Inversion"),
                                    QStringLiteral("Black and White Filter")};
  return names;
}

TFadexVideoDevice::TFadexVideoDevice() : m_mixerDevices(New<TFadexMixerDeviceList>()) {}
TFadexVideoDevice::~TFadexVideoDevice() = default;

// A source of another type still goes through the base Assign, but leaves Filters as it was. The
// mixer devices are not copied here.
void TFadexVideoDevice::Assign(const TRttiObject* source) {
  TQuarvPersistent::Assign(source);
  if (const auto* device = dynamic_cast<const TFadexVideoDevice*>(source)) Filters = device->Filters;
}

// Goes through Assign, so the filter set comes along with the registered fields.
std::unique_ptr<TQuarvBase> TFadexVideoDevice::Clone() const {
  auto copy = New<TFadexVideoDevice>();
  copy->Assign(this);
  return copy;
}

// Each matching child element switches on one filter. The names are compared without regard to
// case, so a preprocess child holding "mirror filter" sets the value 3, and a repeated child
// changes nothing further. A child that cannot be read or is unknown is logged and passed over, so
// one bad entry does not lose the others.
void TFadexVideoDevice::LoadFromXmlNode(const TXmlNode* node) {
  TQuarvPersistent::LoadFromXmlNode(node);
  // Cleared before the null check: filters from an earlier load do not survive, even when there is
  // no node.
  Filters = {};
  if (!node) return;
  const QStringList& names = FilterNames();
  for (const auto& child : node->Nodes()) {
    if (child->GetName().compare(QLatin1String(kPreprocess), Qt::CaseInsensitive) != 0) continue;
    QString text;
    try {
      text = child->GetValue();
    } catch (const EXmlException&) {
      qCWarning(lcModel) << "unreadable preprocess text skipped";
      continue;
    }
    bool found = false;
    for (int i = 0; i < names.size(); ++i) {
      if (text.compare(names[i], Qt::CaseInsensitive) == 0) {
        Filters.Include(static_cast<TVideoFilter>(i));
        found = true;
        break;
      }
    }
    if (!found) qCWarning(lcModel) << "unknown video filter" << text << "skipped";
  }
}

// Adds one child per switched-on filter, in table order and with the spelling of FilterNames,
// which is the form LoadFromXmlNode reads back. Children already under the node are not removed
// here.
void TFadexVideoDevice::SaveToXmlNode(TXmlNode* node) const {
  TQuarvPersistent::SaveToXmlNode(node);
  const QStringList& names = FilterNames();
  for (int i = 0; i < names.size(); ++i)
    if (Filters.Contains(static_cast<TVideoFilter>(i)))
      node->AddChild(QLatin1String(kPreprocess))->SetValue(names[i]);
}

const TClassInfo& TFadexVideoDeviceList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFadexVideoDeviceList>(QStringLiteral("TFadexVideoDeviceList"),
                                               &TFadexDeviceList::StaticClassInfo())
          .Build();
  return info;
}

// Only elements named exactly "video" become devices; any other name, also "Video", gives null.
std::unique_ptr<TQuarvBase> TFadexVideoDeviceList::CreateItem(const QString& nodeName) const {
  if (nodeName != QLatin1String("video")) return nullptr;
  return New<TFadexVideoDevice>();
}

// ---- TFadexVideoIn ----

const TClassInfo& TFadexVideoIn::StaticClassInfo() {
  // The device list is not registered, which is why Assign, LoadFromXmlNode and SaveToXmlNode of
  // this class each pass it on.
  static const TClassInfo info =
      TClassInfoBuilder<TFadexVideoIn>(QStringLiteral("TFadexVideoIn"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("defaultid"), &TFadexVideoIn::defaultid)
          .Build();
  return info;
}

TFadexVideoIn::TFadexVideoIn() : m_deviceList(New<TFadexVideoDeviceList>()) {}
TFadexVideoIn::~TFadexVideoIn() = default;

// Two passes: the device with the default id wins if its inuse is not 0, otherwise the first one
// in list order with a nonzero inuse is taken. With defaultid "b", b at inuse 0 and a at inuse 1,
// the result is a. Null means that no device is in use. The list keeps ownership of the result.
TFadexVideoDevice* TFadexVideoIn::GetDefaultDevice() const {
  for (int i = 0; i < m_deviceList->GetCount(); ++i) {
    TFadexVideoDevice* device = m_deviceList->GetItem(i);
    if (device->id == defaultid && device->inuse != 0) return device;
  }
  for (int i = 0; i < m_deviceList->GetCount(); ++i)
    if (m_deviceList->GetItem(i)->inuse != 0) return m_deviceList->GetItem(i);
  return nullptr;
}

void TFadexVideoIn::Assign(const TRttiObject* source) {
  TQuarvPersistent::Assign(source);
  // Assigning an object to itself must stop here, because Clear would empty the very list that is
  // to be copied.
  if (const auto* in = dynamic_cast<const TFadexVideoIn*>(source); in && in != this) {
    m_deviceList->Clear();
    // Clones are added, so the two lists never share a device and either can be changed or
    // destroyed alone.
    for (int i = 0; i < in->DeviceList().GetCount(); ++i)
      m_deviceList->Add(in->DeviceList().GetItem(i)->CloneAs<TFadexVideoDevice>());
  }
}

void TFadexVideoIn::LoadFromXmlNode(const TXmlNode* node) {
  TQuarvPersistent::LoadFromXmlNode(node);
  // The list reads the same node, so the video elements lie directly beside the attributes of this
  // object and not under an element of their own. SaveToXmlNode keeps the same shape.
  m_deviceList->LoadFromXmlNode(node);
}

void TFadexVideoIn::SaveToXmlNode(TXmlNode* node) const {
  TQuarvPersistent::SaveToXmlNode(node);
  m_deviceList->SaveToXmlNode(node);
}

// ---- audio ----

const TClassInfo& TFadexAudioDevice::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFadexAudioDevice>(QStringLiteral("TFadexAudioDevice"),
                                                                      &TFadexDevice::StaticClassInfo())
                                     .Build();
  return info;
}

const TClassInfo& TFadexAudioDeviceList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFadexAudioDeviceList>(QStringLiteral("TFadexAudioDeviceList"),
                                               &TFadexDeviceList::StaticClassInfo())
          .Build();
  return info;
}

// Audio entries are elements named exactly "device"; other names give null.
std::unique_ptr<TQuarvBase> TFadexAudioDeviceList::CreateItem(const QString& nodeName) const {
  if (nodeName != QLatin1String("device")) return nullptr;
  return New<TFadexAudioDevice>();
}

const TClassInfo& TFadexAudioInOut::StaticClassInfo() {
  // Unlike the list in TFadexVideoIn, this one is a registered field, so the class defines no load
  // or save of its own here.
  static const TClassInfo info = TClassInfoBuilder<TFadexAudioInOut>(QStringLiteral("TFadexAudioInOut"),
                                                                     &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("defaultid"), &TFadexAudioInOut::defaultid)
                                     .Field(QStringLiteral("devicelist"), &TFadexAudioInOut::m_devicelist)
                                     .Build();
  return info;
}

TFadexAudioInOut::TFadexAudioInOut() : m_devicelist(New<TFadexAudioDeviceList>()) {}
TFadexAudioInOut::~TFadexAudioInOut() = default;

const TClassInfo& TFadexAudioDevices::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFadexAudioDevices>(QStringLiteral("TFadexAudioDevices"),
                                                                       &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("audioin"), &TFadexAudioDevices::m_audioin)
                                     .Field(QStringLiteral("audioout"), &TFadexAudioDevices::m_audioout)
                                     .Build();
  return info;
}

// Input and output are two separate objects of one type, both created here, so each has its own
// default id and device list.
TFadexAudioDevices::TFadexAudioDevices()
    : m_audioin(New<TFadexAudioInOut>()), m_audioout(New<TFadexAudioInOut>()) {}
TFadexAudioDevices::~TFadexAudioDevices() = default;

}  // namespace quarv
