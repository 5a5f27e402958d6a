/*
 * Keeps the signed-in user's settings as a tree of sub-objects that is read from and written to
 * one XML file. StaticClassInfo ties property names to members, the constructor fills each
 * sub-object with its defaults, and Load then reads the file over them. Save writes only for a
 * regular account. The factory at the end lets the login code create this class through
 * GuiServices knowing just IMyConfig, and CurrentMyConfig leads back from that interface to the
 * concrete type.
 */
#include "quarv/MyConfig.h"

#include <QFileInfo>

#include "quarv/GuiServices.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

// Built on the first call and shared by all instances afterwards. Each entry pairs a property name
// with a member pointer; the name is a separate literal, so renaming a C++ member does not change
// it. The parent's class info is passed in to link the two classes.
const TClassInfo& TMyConfig::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TMyConfig>(QStringLiteral("TMyConfig"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("AppShareWBDataRecall"), &TMyConfig::m_appShareWBDataRecall)
          .Field(QStringLiteral("CustomColorsText"), &TMyConfig::CustomColorsText)
          .Field(QStringLiteral("EmailDetectInfo"), &TMyConfig::m_emailDetectInfo)
          .Field(QStringLiteral("FileTransInfo"), &TMyConfig::m_fileTransInfo)
          .Field(QStringLiteral("FriendMgrInfo"), &TMyConfig::m_friendMgrInfo)
          .Field(QStringLiteral("HistorySecureInfo"), &TMyConfig::m_historySecureInfo)
          .Field(QStringLiteral("IMChatFormInfo"), &TMyConfig::m_imChatFormInfo)
          .Field(QStringLiteral("IMConfListFrameInfo"), &TMyConfig::m_imConfListFrameInfo)
          .Field(QStringLiteral("IMCrowdFrameInfo"), &TMyConfig::m_imCrowdFrameInfo)
          .Field(QStringLiteral("IMDiscussionFrameInfo"), &TMyConfig::m_imDiscussionFrameInfo)
          .Field(QStringLiteral("IMFriendsFrameInfo"), &TMyConfig::m_imFriendsFrameInfo)
          .Field(QStringLiteral("IMMainFormInfo"), &TMyConfig::m_imMainFormInfo)
          .Field(QStringLiteral("IMPubGroupFrameInfo"), &TMyConfig::m_imPubGroupFrameInfo)
          .Field(QStringLiteral("IMRecentFrameInfo"), &TMyConfig::m_imRecentFrameInfo)
          .Field(QStringLiteral("PhoneConfURL"), &TMyConfig::PhoneConfURL)
          .Field(QStringLiteral("SysHotkeyInfo"), &TMyConfig::m_sysHotkeyInfo)
          .Field(QStringLiteral("SysSoundInfo"), &TMyConfig::m_sysSoundInfo)
          .Field(QStringLiteral("UserConfInfo"), &TMyConfig::m_userConfInfo)
          .Field(QStringLiteral("UserReminderInfo"), &TMyConfig::m_userReminderInfo)
          .Field(QStringLiteral("UserReplyInfo"), &TMyConfig::m_userReplyInfo)
          .Field(QStringLiteral("UserShowInfo"), &TMyConfig::m_userShowInfo)
          .Field(QStringLiteral("UserSkinInfo"), &TMyConfig::m_userSkinInfo)
          .Field(QStringLiteral("UserStatusInfo"), &TMyConfig::m_userStatusInfo)
          .Field(QStringLiteral("VideoPollingInfo"), &TMyConfig::m_videoPollingInfo)
          .Field(QStringLiteral("ViewPictureInfo"), &TMyConfig::m_viewPictureInfo)
          .Field(QStringLiteral("WBoardWBDataRecall"), &TMyConfig::m_wboardWBDataRecall)
          .Build();
  return info;
}

// Creates all sub-objects up front, so the getters have something to refer to even when no file is
// ever loaded. The two TWBDataRecall objects are separate, one for application sharing and one for
// the whiteboard.
TMyConfig::TMyConfig()
    : m_appShareWBDataRecall(New<TWBDataRecall>()),
      m_emailDetectInfo(New<TEmailDetectInfo>()),
      m_fileTransInfo(New<TFileTransInfo>()),
      m_friendMgrInfo(New<TFriendMgrInfo>()),
      m_historySecureInfo(New<THistorySecureInfo>()),
      m_imChatFormInfo(New<TIMChatFormInfo>()),
      m_imConfListFrameInfo(New<TIMConfListFrameInfo>()),
      m_imCrowdFrameInfo(New<TIMCrowdFrameInfo>()),
      m_imDiscussionFrameInfo(New<TIMDiscussionFrameInfo>()),
      m_imFriendsFrameInfo(New<TIMFriendsFrameInfo>()),
      m_imMainFormInfo(New<TIMMainFormInfo>()),
      m_imPubGroupFrameInfo(New<TIMPubGroupFrameInfo>()),
      m_imRecentFrameInfo(New<TIMRecentFrameInfo>()),
      m_sysHotkeyInfo(New<TSysHotkeyInfo>()),
      m_sysSoundInfo(New<TSysSoundInfo>()),
      m_userConfInfo(New<TUserConfInfo>()),
      m_userReminderInfo(New<TUserReminderInfo>()),
      m_userReplyInfo(New<TUserReplyInfo>()),
      m_userShowInfo(New<TUserShowInfo>()),
      m_userSkinInfo(New<TUserSkinInfo>()),
      m_userStatusInfo(New<TUserStatusInfo>()),
      m_videoPollingInfo(New<TVideoPollingInfo>()),
      m_viewPictureInfo(New<TViewPictureInfo>()),
      m_wboardWBDataRecall(New<TWBDataRecall>()) {}

TMyConfig::~TMyConfig() = default;

// Load and Save both ask for the path here at the time of the call, so they agree on the file;
// either gives up when the path is empty.
QString TMyConfig::FileName() { return TPalvofn::GetUserConfigFile(); }

void TMyConfig::Load() {
  const QString fileName = FileName();
  // A user without a file yet is no error: the constructor's defaults stay and nothing is logged.
  if (fileName.isEmpty() || !QFileInfo::exists(fileName)) return;
  try {
    // The fault is caught here because Load runs in the middle of the login setup, which has to go
    // on to open the user database.
    LoadFromXmlFile(fileName);
  } catch (const std::exception& e) {
    // What was read before the fault stays.
    PalvoLog().Log(this, QStringLiteral("Load"), lmtError, QString::fromUtf8(e.what()));
  }
}

void TMyConfig::Save() {
  const ModelContext* context = GuiServices().Get<ModelContext>();
  // Without a model context there is no user to ask, and the test below then ends the call.
  const TUser* me = context != nullptr ? context->Me() : nullptr;
  // Guests keep their changes in memory only.
  if (me == nullptr || me->BaseInfo().AccountType != 1 || context->LoginMode() != 0) return;
  const QString fileName = FileName();
  if (fileName.isEmpty()) return;
  try {
    SaveToXmlFile(fileName);
  } catch (const std::exception& e) {
    // A failed write is only logged; the caller gets no sign of it and the settings in memory are
    // unchanged.
    PalvoLog().Log(this, QStringLiteral("Save"), lmtError, QString::fromUtf8(e.what()));
  }
}

// Returns a pointer the caller does not own, or null when there is no context, nobody is signed
// in, or the current settings object is not a TMyConfig. Callers have to test it, as
// TMyStatusSource::StatusEntries does.
TMyConfig* CurrentMyConfig() {
  const ModelContext* context = GuiServices().Get<ModelContext>();
  if (context == nullptr || context->Me() == nullptr) return nullptr;
  return dynamic_cast<TMyConfig*>(&WindowCtx().MyConfig());
}

namespace {

class TMyConfigFactory : public IMyConfigFactory {
 public:
  std::unique_ptr<IMyConfig> Create() override { return std::make_unique<TMyConfig>(); }
};

}  // namespace

// Has to run on GuiServices() before the first login: SetupAfterFirstLogin looks the factory up
// there, and without it keeps the plain IMyConfig.
void InstallMyConfigFactory(TGuiServices& services) {
  services.Provide<IMyConfigFactory>(std::make_shared<TMyConfigFactory>());
}

}  // namespace quarv
