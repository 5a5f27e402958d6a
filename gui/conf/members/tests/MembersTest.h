#pragma once

// What the member list's tests share: a current conference chaired by me
// (Alice) with Bob and Carol entered, helpers that give members cameras,
// mixed videos and states, and the devices of the video cells.
//
// GUI thread only.

#include <functional>
#include <memory>

#include "ConfTest.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/FadexDevice.h"

namespace quarv::conftest {

class MembersTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    m_conf = std::make_unique<TConf>();
    m_conf->ConfID = kConfId;
    m_conf->ChairUserID = kMyId;
    m_conf->Subject = kSubject;
    m_app->Conf().SetConf(m_conf.get());
    Enter(m_app->Me());
    Enter(bob);
    Enter(carol);
  }

  void TearDown() override {
    ConfVideoFrames().CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_app->Conf().Clear();
    m_app->Conf().SetConf(nullptr);
    ConfTest::TearDown();
  }

  TConfObject& ConfObject() { return m_app->Conf(); }
  TUser* Me() { return m_app->Me(); }

  // A member of the conference (listed), entered unless told otherwise.
  void Enter(TUser* user, bool entered = true) {
    if (ConfObject().Members().IndexOf(user) < 0) ConfObject().Members().Add(user);
    if (entered && ConfObject().EnteredMembers().IndexOf(user) < 0) ConfObject().EnteredMembers().Add(user);
  }
  TUser* NewMember(int64_t id, const QString& name, int accountType = 1, bool entered = true) {
    TUser* user = appcoretest::NewRegisteredUser(*m_app, id, name);
    user->BaseInfo().AccountType = accountType;
    Enter(user, entered);
    return user;
  }
  static TFadexVideoDevice* AddCamera(TUser* user, const QString& name, int videoType = 1) {
    auto device = std::make_unique<TFadexVideoDevice>();
    device->id = QStringLiteral("%1:%2").arg(user->GetUserID()).arg(name);
    device->desc = name;
    device->videotype = videoType;
    return user->VideoDeviceIn().DeviceList().Add(std::move(device));
  }
  // A mixed video as the member list makes it: a type-6 member with one device.
  TUser* NewMixer(int64_t id, const QString& deviceId) {
    TUser* mixer = NewMember(id, QStringLiteral("Mixed video (2 x 2)"), 6);
    TFadexVideoDevice* device = AddCamera(mixer, deviceId, 4);
    device->id = deviceId;
    return mixer;
  }
  static void AddMixerEntry(TFadexVideoDevice* mixer, const TFadexVideoDevice* device, int64_t userId,
                            int position) {
    auto entry = std::make_unique<TFadexMixerDevice>();
    entry->id = device->id;
    entry->UserID = userId;
    entry->Position = position;
    mixer->MixerDevices().Add(std::move(entry));
  }
  // A video cell showing the device.
  static TConfVideoFrame* OpenCell(const TFadexVideoDevice& device, int64_t userId) {
    auto* cell = new TConfVideoFrame(nullptr, device.videotype);
    cell->AssignDevice(device, userId);
    return cell;
  }

  // The member list's requests an action made, by export name.
  QStringList Sent(const std::function<void()>& action) {
    static const char* const kNames[] = {
        "ConfKickUser",           "ConfGrantPermission", "ConfChangeChair",
        "VideoEnableDevice",      "VideoMixerDestroy",   "VideoMixerAddDevice",
        "VideoMixerRemoveDevice", "GroupModify",         "SipH323GroupDestroy"};
    QStringList made;
    for (const QString& line :
         appcoretest::RequestTexts(Recorder(), action,
                                   {"ConfKickUser", "ConfGrantPermission", "ConfChangeChair",
                                    "VideoEnableDevice", "VideoMixerDestroy", "VideoMixerAddDevice",
                                    "VideoMixerRemoveDevice", "GroupModify", "SipH323GroupDestroy"})) {
      for (const char* name : kNames)
        if (line.startsWith(QLatin1String(name) + QLatin1Char('('))) made << line;
    }
    return made;
  }

  std::unique_ptr<TConf> m_conf;
};

}  // namespace quarv::conftest
