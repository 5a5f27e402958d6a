#pragma once

// The base of every frame: a client panel filling the frame, the form font
// (set by the base constructor, so what a subclass constructor changes
// stays), translation from the frame's own section of the language file,
// and a skin adapter while the frame is skinned. Creation runs in two steps
// as for forms (CreateFrame); a frame is named after its class and its
// identity, so that any number of frames of one class live in one form.
// Pressing a frame that nothing listens to for clicks drags its form.
//
// GUI thread only.

#include <QFrame>
#include <utility>

#include "quarv/MovableCtrls.h"

namespace quarv {

class TBaseFrame : public QFrame {
  Q_OBJECT

 public:
  // The owner becomes the parent.
  explicit TBaseFrame(QWidget* owner = nullptr);
  ~TBaseFrame() override;

  // The name and the translation; once.
  void AfterConstruction();
  virtual void Translate();

  // Creates the skin adapter with the skin section, or frees it.
  void SetSkinned(bool skinned);
  bool IsSkinned() const { return m_skinned; }
  QString SkinSection() const { return m_skinSection; }

  TMvsPanel* pnlFrameClient;

 Q_SIGNALS:
  void Click();

 protected:
  // Shows the frame from a constructor. A show event then comes before the
  // subclass is built, so it must not use up the one translation: that is
  // left to CreateFrame, or to the next pass of the event loop.
  void ShowWhileBuilding();

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool m_constructed = false;
  bool m_building = false;
  bool m_skinned = false;
  bool m_pressed = false;
  QString m_skinSection;
};

// Creates a frame and runs its AfterConstruction.
template <class T, class... Args>
T* CreateFrame(Args&&... args) {
  T* frame = new T(std::forward<Args>(args)...);
  frame->AfterConstruction();
  return frame;
}

}  // namespace quarv
