#pragma once

// TConfKickedReminderForm: the corner notice that I was removed from the
// conference, with the reason. One per conference; it closes by itself
// like every notice. A guest, whose program ends with the conference, gets
// an information box on the conference window instead.
//
// GUI thread only.

#include <cstdint>

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TConfKickedReminderForm : public TBaseReminderForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 234;
  static constexpr int kClientHeight = 112;

  explicit TConfKickedReminderForm(QWidget* owner = nullptr);

  // The toast of the conference (an open one reused), or for a guest the
  // box on the window; null then.
  static TConfKickedReminderForm* ShowKicked(QWidget* confWindow, int reason, int64_t confId);

  void Translate() override;
  int64_t ConfID() const { return m_confId; }

  TMvsLabel* lblPrompt = nullptr;

 private:
  int64_t m_confId = 0;
};

}  // namespace quarv
