#pragma once

// Which optional modules the service offers, read once after the facade
// started. HasCrowds, HasVote, HasSip and HasEmail are always set;
// application sharing follows the video module.
//
// GUI thread only.

#include <functional>

namespace quarv {

class TModules {
 public:
  // Module types of the configuration query, 1 to 9.
  enum : int { kUpdate = 1, kConf, kVideo, kAudio, kChat, kWBoard, kFileTrans, kAvatars, kSMS };

  // Asks hasModule for the types 2, 3, 4, 6, 7, 1, 8, 5, 9 in this order.
  void Load(const std::function<bool(int type)>& hasModule);

  bool HasAppShare = false;
  bool HasAudio = false;
  bool HasAvatars = false;
  bool HasChat = false;
  bool HasConf = false;
  bool HasCrowds = false;
  bool HasFileTrans = false;
  bool HasSMS = false;
  bool HasUpdate = false;
  bool HasVideo = false;
  bool HasVote = false;
  bool HasWBoard = false;
  bool HasSip = false;
  bool HasEmail = false;
};

}  // namespace quarv
