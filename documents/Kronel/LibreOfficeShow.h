#pragma once

// The slide show of a private LibreOffice, reached over UNO: soffice is
// started with a profile of its own and a private pipe, the presentation is
// loaded read-only with macros off into a frame made on a system child window
// of the host's X11 window, and its show runs in window mode there.
//
// The viewer's main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "SlideShowController.h"
#include "ViewerProtocol.h"

namespace palvo::kronel {

class LibreOfficeShow : public SlideShowController {
 public:
  LibreOfficeShow();
  ~LibreOfficeShow() override;  // ends the show and its LibreOffice

  // Starts LibreOffice and the show of path in the block's area of the host
  // window. stillThere is asked while LibreOffice starts: false gives up.
  // False, with why, when there is no show.
  bool Start(const viewer::ShareBlock& block, const std::string& path,
             const std::function<bool()>& stillThere, std::string& why);
  // After a failed Start: LibreOffice itself went away (a new one may work).
  bool Retryable() const;
  // The X11 window the show draws in.
  std::uint64_t ShowWindow() const;

  int SlideCount() override;
  int CurrentSlide() override;
  bool AtEnd() override;
  void NextEffect() override;
  void PreviousEffect() override;
  void GotoSlide(int index) override;
  void TogglePause() override;
  void Repaint() override;
  Capture CaptureShow() override;
  void SlideSize(int& width, int& height) override;

  // Keeps the keyboard focus off the show; call now and then.
  void GuardFocus();

 private:
  void Step(const std::function<void()>& step, bool forward);

  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace palvo::kronel
