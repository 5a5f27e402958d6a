#pragma once

// Payloads of device lists: the cameras of a user or of this machine, the
// audio inputs and outputs, the members of a mixed video. Read from the
// modules' XML documents in the object-XML form (QuarvPersistent.h); the
// fields are the attribute names.
//
// GUI thread only.

#include <memory>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TFadexDevice : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString desc;
  QString id;

  // desc up to the first "____"; the whole desc when it holds none.
  QString GetDisplayName() const;
};

class TFadexDeviceList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexDevice* GetItem(int index) const {
    return static_cast<TFadexDevice*>(TQuarvObjectList::GetItem(index));
  }
  // The first device whose id equals the text (case-sensitive); -1 when none.
  int IndexOfID(const QString& deviceId) const;
  TFadexDevice* FindByID(const QString& deviceId) const;
};

// The members of a mixed video, filled in code.
class TFadexMixerDevice : public TFadexDevice {
  QUARV_RTTI_CLASS()

 public:
  int64_t UserID = 0;
  int Position = 0;
};

class TFadexMixerDeviceList : public TFadexDeviceList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexMixerDevice* GetItem(int index) const {
    return static_cast<TFadexMixerDevice*>(TQuarvObjectList::GetItem(index));
  }
};

QUARV_ENUM(TVideoFilter, vfDeInterLaceSmooth, vfSharpness, vfUpDown, vfMirror, vfColourInversion,
           vfBlackAndWhite)
using TVideoFilterSet = TSet<TVideoFilter>;

class TFadexVideoDevice : public TFadexDevice {
  QUARV_RTTI_CLASS()

 public:
  // The "preprocess" texts of the filters, by TVideoFilter.
  static const QStringList& FilterNames();

  TFadexVideoDevice();
  ~TFadexVideoDevice() override;

  int bps = 0;
  int camtype = 0;
  int comm = 0;
  int fps = 0;
  int h = 0;
  int inuse = 1;
  int videotype = 0;
  int w = 0;
  int remoteptz = 0;

  TVideoFilterSet Filters;
  // A mixed video (videotype 4): its layout, size and members.
  int MixerLayout = 0;
  int MixerWidth = 0;
  int MixerHeight = 0;
  TFadexMixerDeviceList& MixerDevices() { return *m_mixerDevices; }

  // Copies the published fields and the filters, not the mixer data.
  void Assign(const TRttiObject* source) override;
  std::unique_ptr<TQuarvBase> Clone() const override;
  QString GetXmlNodeName() const override { return QStringLiteral("video"); }
  // A "preprocess" text that names no filter is skipped with a warning.
  void LoadFromXmlNode(const TXmlNode* node) override;
  void SaveToXmlNode(TXmlNode* node) const override;

 private:
  std::unique_ptr<TFadexMixerDeviceList> m_mixerDevices;
};

// Any child is a video device (TFadexDeviceList); this list takes "video" only.
class TFadexVideoDeviceList : public TFadexDeviceList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexVideoDevice* GetItem(int index) const {
    return static_cast<TFadexVideoDevice*>(TQuarvObjectList::GetItem(index));
  }
};

// A user's cameras: the default id and, as children of the same element,
// one "video" per camera.
class TFadexVideoIn : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TFadexVideoIn();
  ~TFadexVideoIn() override;

  QString defaultid;
  TFadexVideoDeviceList& DeviceList() const { return *m_deviceList; }

  // The default device when it is in use, else the first device in use; null.
  TFadexVideoDevice* GetDefaultDevice() const;
  void Assign(const TRttiObject* source) override;
  void LoadFromXmlNode(const TXmlNode* node) override;
  void SaveToXmlNode(TXmlNode* node) const override;

 private:
  std::unique_ptr<TFadexVideoDeviceList> m_deviceList;
};

class TFadexAudioDevice : public TFadexDevice {
  QUARV_RTTI_CLASS()

 public:
  QString GetXmlNodeName() const override { return QStringLiteral("device"); }
};

class TFadexAudioDeviceList : public TFadexDeviceList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TFadexAudioDevice* GetItem(int index) const {
    return static_cast<TFadexAudioDevice*>(TQuarvObjectList::GetItem(index));
  }
};

class TFadexAudioInOut : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TFadexAudioInOut();
  ~TFadexAudioInOut() override;

  QString defaultid;
  TFadexAudioDeviceList& DeviceList() const { return *m_devicelist; }

 private:
  std::unique_ptr<TFadexAudioDeviceList> m_devicelist;
};

class TFadexAudioDevices : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TFadexAudioDevices();
  ~TFadexAudioDevices() override;

  TFadexAudioInOut& AudioIn() const { return *m_audioin; }
  TFadexAudioInOut& AudioOut() const { return *m_audioout; }

 private:
  std::unique_ptr<TFadexAudioInOut> m_audioin;
  std::unique_ptr<TFadexAudioInOut> m_audioout;
};

}  // namespace quarv
