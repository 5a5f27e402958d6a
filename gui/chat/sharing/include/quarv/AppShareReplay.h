#pragma once

// TAppShareReplay: the host's replay of accepted remote-control records,
// registered in the services object by RegisterChatWindows. Each record
// goes to TAppShareView::ReplayControlData with this session's injector;
// when control ends, whatever the injector holds pressed goes up. Without
// an X11 display (a Wayland session) records are dropped, logged once per
// grant.
//
// GUI thread only.

#include <memory>

#include "quarv/IAppShareReplay.h"

namespace palvo::desktop {
class InputInjector;
}

namespace quarv {

class TAppShareReplay : public IAppShareReplay {
 public:
  // Null: the session's own injector, opened at the first record.
  explicit TAppShareReplay(std::shared_ptr<palvo::desktop::InputInjector> injector = nullptr);
  ~TAppShareReplay() override;

  void PlayControlData(const TFadexAppShareControlData& data) override;
  void ControlEnded() override;

 private:
  std::shared_ptr<palvo::desktop::InputInjector> m_injector;
  bool m_unavailableLogged = false;
};

}  // namespace quarv
