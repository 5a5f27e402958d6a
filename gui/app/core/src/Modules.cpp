/*
 * Fills the feature flags, partly from the hasModule callback and partly with fixed values.
 */
#include "quarv/Modules.h"

namespace quarv {

void TModules::Load(const std::function<bool(int type)>& hasModule) {
  HasConf = hasModule(kConf);
  HasVideo = hasModule(kVideo);
  HasAudio = hasModule(kAudio);
  HasWBoard = hasModule(kWBoard);
  HasFileTrans = hasModule(kFileTrans);
  HasUpdate = hasModule(kUpdate);
  HasAvatars = hasModule(kAvatars);
  HasChat = hasModule(kChat);
  HasSMS = hasModule(kSMS);
  HasCrowds = true;
  HasVote = true;
  // Copies the answer stored above, so it must stay after the HasVideo line.
  HasAppShare = HasVideo;
  HasSip = true;
  HasEmail = true;
}

}  // namespace quarv
