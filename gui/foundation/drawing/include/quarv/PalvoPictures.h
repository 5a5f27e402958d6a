#pragma once

// The PNG pictures that owner-drawn controls paint (balloons, group arrows,
// default avatars, transfer buttons, SMS states, backgrounds), one accessor
// each, grouped in sets by window area. Everything is lazy: a picture's file
// is read the first time it is asked for and never again, also not after a
// skin change (skin pictures keep the skin of their first use). A missing
// file gives empty bitmaps; drawers test for emptiness.
//
// Pictures come from the localized images folder ("Images/" of the current
// language's folder, else of the shipped data) or from the current skin
// folder. Names use "\" or "/" between folders and are matched without
// regard to case.
//
// GUI thread only.

#include <QString>
#include <array>
#include <map>
#include <memory>

#include "quarv/State4Picture.h"

class QPainter;
class QRectF;

namespace quarv {

// A set creates its pictures on first use and frees them with itself.
class TPictureSet {
 public:
  virtual ~TPictureSet() = default;

 protected:
  TState4Picture& Get(const char* name, bool singleImage, uint8_t source);

 private:
  std::map<QString, std::unique_ptr<TState4Picture>> m_pictures;
};

class TAppPictures : public TPictureSet {
 public:
  TState4Picture& BalloonLeft() { return Get("App\\BalloonLeft", true, TState4Picture::kSourceImages); }
  TState4Picture& BalloonRight() { return Get("App\\BalloonRight", true, TState4Picture::kSourceImages); }
  TState4Picture& CrowdAdmin() { return Get("App\\CrowdAdmin", true, TState4Picture::kSourceImages); }
  TState4Picture& DropDownArrow() { return Get("App\\DropDownArrow", true, TState4Picture::kSourceImages); }
  TState4Picture& GroupClosedArrow() {
    return Get("App\\GroupClosedArrow", true, TState4Picture::kSourceImages);
  }
  TState4Picture& GroupOpenedArrow() {
    return Get("App\\GroupOpenedArrow", true, TState4Picture::kSourceImages);
  }
  TState4Picture& MsgBalloonLeft() { return Get("App\\MsgBalloonLeft", true, TState4Picture::kSourceImages); }
  TState4Picture& MsgBalloonLeftArrow() {
    return Get("App\\MsgBalloonLeftArrow", true, TState4Picture::kSourceImages);
  }
  TState4Picture& MsgBalloonRight() {
    return Get("App\\MsgBalloonRight", true, TState4Picture::kSourceImages);
  }
  TState4Picture& MsgBalloonRightArrow() {
    return Get("App\\MsgBalloonRightArrow", true, TState4Picture::kSourceImages);
  }
  TState4Picture& MsgError() { return Get("App\\MsgError", true, TState4Picture::kSourceImages); }
  TState4Picture& MsgOk() { return Get("App\\MsgOk", true, TState4Picture::kSourceImages); }
};

class TAudioPictures : public TPictureSet {
 public:
  TState4Picture& ChatLogo() { return Get("Audio\\ChatLogo", true, TState4Picture::kSourceImages); }
};

class TConfPictures : public TPictureSet {
 public:
  TState4Picture& ConfUserListBg() { return Get("ConfUserListBg", false, TState4Picture::kSourceSkin); }
  // The plate over an empty cell of a mixed video.
  TState4Picture& MixerCover() { return Get("MixerCover", true, TState4Picture::kSourceSkin); }
};

class TCrowdSharePictures : public TPictureSet {
 public:
  TState4Picture& DownloadBtn() {
    return Get("CrowdShare\\DownloadBtn", false, TState4Picture::kSourceImages);
  }
  TState4Picture& DownloadingArrow() {
    return Get("CrowdShare\\DownloadingArrow", true, TState4Picture::kSourceImages);
  }
  TState4Picture& MenuBtn() { return Get("CrowdShare\\MenuBtn", false, TState4Picture::kSourceImages); }
  TState4Picture& PauseBtn() { return Get("CrowdShare\\PauseBtn", true, TState4Picture::kSourceImages); }
  TState4Picture& ResumeBtn() { return Get("CrowdShare\\ResumeBtn", true, TState4Picture::kSourceImages); }
  TState4Picture& StopBtn() { return Get("CrowdShare\\StopBtn", true, TState4Picture::kSourceImages); }
  TState4Picture& UploadingArrow() {
    return Get("CrowdShare\\UploadingArrow", true, TState4Picture::kSourceImages);
  }
};

class TIMMainFormPictures : public TPictureSet {
 public:
  TState4Picture& ConfAvatarMine() {
    return Get("IMMain\\ConfAvatarMine", true, TState4Picture::kSourceImages);
  }
  TState4Picture& ConfAvatarThere() {
    return Get("IMMain\\ConfAvatarThere", true, TState4Picture::kSourceImages);
  }
  TState4Picture& CrowdAvatar() { return Get("IMMain\\CrowdAvatar", true, TState4Picture::kSourceImages); }
  TState4Picture& DiscussionAvatar() {
    return Get("IMMain\\DiscussionAvatar", true, TState4Picture::kSourceImages);
  }
  TState4Picture& FrozenGroupBg() { return Get("FrozenGroupBg", true, TState4Picture::kSourceSkin); }
  TState4Picture& GroupBk() { return Get("GroupBk", true, TState4Picture::kSourceSkin); }
};

class TPubGroupPictures : public TPictureSet {
 public:
  TState4Picture& DefAvatarBig() {
    return Get("PubGroup\\DefAvatarBig", true, TState4Picture::kSourceImages);
  }
  TState4Picture& DefAvatarSmall() {
    return Get("PubGroup\\DefAvatarSmall", true, TState4Picture::kSourceImages);
  }
};

class TSMSPictures : public TPictureSet {
 public:
  TState4Picture& MsgIcon() { return Get("SMS\\MsgIcon", true, TState4Picture::kSourceImages); }
  TState4Picture& MsgSendFailure() { return Get("SMS\\MsgSendFailure", true, TState4Picture::kSourceImages); }
  TState4Picture& MsgSendOK() { return Get("SMS\\MsgSendOK", true, TState4Picture::kSourceImages); }
};

class TVideoPictures : public TPictureSet {
 public:
  TState4Picture& ChatLogo() { return Get("Video\\ChatLogo", true, TState4Picture::kSourceImages); }
  TState4Picture& FrameBg() { return Get("Video\\FrameBg", true, TState4Picture::kSourceImages); }
  // The banner dialog's preview when no video shows.
  TState4Picture& Settings() { return Get("Video\\Settings", true, TState4Picture::kSourceImages); }
};

class TPalvoPictures {
 public:
  TAppPictures& App() { return Lazy(m_app); }
  TAudioPictures& Audio() { return Lazy(m_audio); }
  TConfPictures& Conf() { return Lazy(m_conf); }
  TCrowdSharePictures& CrowdShare() { return Lazy(m_crowdShare); }
  TIMMainFormPictures& IMMainForm() { return Lazy(m_imMainForm); }
  TPubGroupPictures& PubGroup() { return Lazy(m_pubGroup); }
  TSMSPictures& SMS() { return Lazy(m_sms); }
  TVideoPictures& Video() { return Lazy(m_video); }

  // The balloons as nine-grids: left margins 32, 13, 17, 51; right 17, 13,
  // 32, 51.
  void DrawBalloonLeft(QPainter& painter, const QRectF& rect);
  void DrawBalloonRight(QPainter& painter, const QRectF& rect);

 private:
  template <class T>
  static T& Lazy(std::unique_ptr<T>& set) {
    if (!set) set = std::make_unique<T>();
    return *set;
  }

  std::unique_ptr<TAppPictures> m_app;
  std::unique_ptr<TAudioPictures> m_audio;
  std::unique_ptr<TConfPictures> m_conf;
  std::unique_ptr<TCrowdSharePictures> m_crowdShare;
  std::unique_ptr<TIMMainFormPictures> m_imMainForm;
  std::unique_ptr<TPubGroupPictures> m_pubGroup;
  std::unique_ptr<TSMSPictures> m_sms;
  std::unique_ptr<TVideoPictures> m_video;
};

// The process's picture sets, created on first use and freed at exit.
TPalvoPictures& Pictures();

}  // namespace quarv
