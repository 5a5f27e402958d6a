#pragma once

// Payloads of phones, SMS recipients, camera presets, video captions and
// recording settings, synchronised video positions and application-share
// remote control.
//
// GUI thread only.

#include "quarv/FadexFile.h"

namespace quarv {

class TFadexPhone : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int64_t userid = 0;
  int64_t groupid = 0;
  QString mobilephone;
  QString telephone;
  QString username;
  QString GetXmlNodeName() const override { return QStringLiteral("phone"); }
};

class TFadexMobilePhone : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString mobileno;
  QString GetXmlNodeName() const override { return QStringLiteral("mobilephone"); }
};

class TFadexMobilePhoneList : public TFadexListOf<TFadexMobilePhone> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, nullptr);
  }
};

class TFadexCamCtrlPosition : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString name;
  int num = 0;
  QString GetXmlNodeName() const override { return QStringLiteral("position"); }
};

class TFadexCamCtrlPositionList : public TFadexListOf<TFadexCamCtrlPosition> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, nullptr);
  }
  TFadexCamCtrlPosition* FindByNum(int number) const;
};

class TFadexVideoTextParam : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int align = 0;
  int bgclear = 0;
  QString bgcolor;
  int direction = 0;
  int ftchset = 0;
  QString ftcolor;
  int fth = 0;
  int ftita = 0;
  QString ftname;
  int ftstrik = 0;
  int ftunder = 0;
  int ftwei = 0;
  double h = 0;
  int roll = 0;
  int speed = 0;
  double y = 0;
};

class TFadexVideoRecordParam : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int recbps = 0;
  int recfps = 0;
  QString recpath;
  QString rtmpurl;
  int recdisplay = 0;
};

class TFadexSyncVideo : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString DstDeviceID;
  int64_t DstUserID = 0;
  QString Pos;
  QString GetXmlNodeName() const override { return QStringLiteral("video"); }
};

class TFadexSyncVideoList : public TFadexListOf<TFadexSyncVideo> {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override {
    return MakeItem(nodeName, nullptr);
  }
  QString GetXmlNodeName() const override { return QStringLiteral("xml"); }
  int IndexOfDstDeviceID(const QString& deviceId) const;
  TFadexSyncVideo* FindByDstDeviceID(const QString& deviceId) const;
};

class TFadexVideoPosition : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // The place kinds a position names: 0 (none) to 6 (floating full screen).
  static constexpr int kLastPosition = 6;

  int HeightRate = 0;
  bool InConfMonitor = false;
  bool Polling = false;
  int Position = 0;
  int WidthRate = 0;
  int XRate = 0;
  int YRate = 0;
};

// Reads the chair's synchronised position of a video: all zero for an empty
// text, false for a text that is not a position or names an unknown kind;
// the rates are clamped to 0 .. 100, since the text comes from another client.
bool ReadSyncPosition(const QString& xml, TFadexVideoPosition& position);

class TFadexAppShareControlData : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  int Msg = 0;
  int WParam = 0;
  int LParam = 0;
};

}  // namespace quarv
