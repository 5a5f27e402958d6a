#pragma once

// What Kronel steers: a running slide show. The viewer program drives
// LibreOffice's show through it; tests drive a fake.
//
// The viewer's main thread only.

#include <cstdint>
#include <vector>

namespace palvo::kronel {

// One picture of the show's window.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool operator==(const Capture&) const = default;
};

class SlideShowController {
 public:
  virtual ~SlideShowController() = default;

  virtual int SlideCount() = 0;
  // Index from 0 of the slide on screen.
  virtual int CurrentSlide() = 0;
  // The show has run past its last slide (its end screen is shown).
  virtual bool AtEnd() = 0;
  // The next or previous animation step, or slide when the slide has none left.
  virtual void NextEffect() = 0;
  virtual void PreviousEffect() = 0;
  virtual void GotoSlide(int index) = 0;
  // Pauses the running animation, or resumes a paused one.
  virtual void TogglePause() = 0;
  virtual void Repaint() = 0;
  virtual Capture CaptureShow() = 0;
  // The slide's page size in any unit; only its ratio counts.
  virtual void SlideSize(int& width, int& height) = 0;
};

}  // namespace palvo::kronel
