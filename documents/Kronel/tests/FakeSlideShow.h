#pragma once

// A slide show without LibreOffice: slides with a number of animation steps
// each, stepped as LibreOffice's show steps them, and captures that tell
// where the show stands. A slide may be animated: its picture then changes at
// every capture, repeating after `period` captures (0: never repeats).

#include <vector>

#include "SlideShowController.h"

namespace palvo::kronel {

class FakeSlideShow : public SlideShowController {
 public:
  explicit FakeSlideShow(std::vector<int> effects) : m_effects(std::move(effects)) {}

  void Animate(int slide, int period) {
    m_animated = slide;
    m_period = period;
  }
  int EffectsShown() const { return m_effect; }
  bool Paused() const { return m_paused; }
  int Repaints() const { return m_repaints; }

  int SlideCount() override { return static_cast<int>(m_effects.size()); }
  int CurrentSlide() override { return m_slide; }
  bool AtEnd() override { return m_atEnd; }
  void NextEffect() override {
    if (m_atEnd) return;
    if (m_effect < m_effects[m_slide]) {
      ++m_effect;
    } else if (m_slide + 1 < SlideCount()) {
      ++m_slide;
      m_effect = 0;
    } else {
      m_atEnd = true;
    }
  }
  void PreviousEffect() override {
    if (m_atEnd) {
      m_atEnd = false;
    } else if (m_effect > 0) {
      --m_effect;
    } else if (m_slide > 0) {
      --m_slide;
      m_effect = m_effects[m_slide];
    }
  }
  void GotoSlide(int index) override {
    m_slide = index;
    m_effect = 0;
    m_atEnd = false;
  }
  void TogglePause() override { m_paused = !m_paused; }
  void Repaint() override { ++m_repaints; }
  Capture CaptureShow() override {
    Capture c{4, 1, {static_cast<std::uint8_t>(m_slide), static_cast<std::uint8_t>(m_effect), m_atEnd, 0}};
    if (m_slide == m_animated && !m_atEnd && !m_paused) {
      const int frame = m_frame++;
      c.pixels[3] = static_cast<std::uint8_t>(1 + (m_period > 0 ? frame % m_period : frame % 250));
    }
    return c;
  }
  void SlideSize(int& width, int& height) override {
    width = 16;
    height = 9;
  }

 private:
  std::vector<int> m_effects;
  int m_slide = 0;
  int m_effect = 0;
  bool m_atEnd = false;
  bool m_paused = false;
  int m_repaints = 0;
  int m_animated = -1;
  int m_period = 0;
  int m_frame = 0;
};

}  // namespace palvo::kronel
