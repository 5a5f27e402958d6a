#pragma once

// The media settings dialog: an audio and a video page, each made when its
// module is present, switched by two tab buttons. The pages work live; OK
// applies both, Cancel and every other way of closing revert both. One
// dialog at a time.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TAudioSettingsFrame;
class TIconButton;
class TVideoSettingsFrame;

class TMediaSettingsForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 383;
  static constexpr int kTabBarHeight = 30;
  static constexpr int kTabWidth = 80;

  explicit TMediaSettingsForm(QWidget* owner = nullptr);
  ~TMediaSettingsForm() override;

  // The open dialog, or a new modeless one, at the audio (false) or video
  // (true) page, brought forward.
  static TMediaSettingsForm* ShowSettings(bool videoPage);
  // A dialog that closed counts as gone even before it is freed.
  static bool IsOpen();

  void Translate() override;
  // OK: both pages apply (they never refuse).
  bool CanApply() override;

  int ActivePageIndex() const { return m_activePageIndex; }
  void SetActivePageIndex(int index);
  // Shows the active page, its button down.
  void ShowActivePage();

  TAudioSettingsFrame* AudioPage() const { return m_audioPage; }
  TVideoSettingsFrame* VideoPage() const { return m_videoPage; }
  bool ClosingByButton() const { return m_closingByButton; }

  TMvsPanel* pnlTabs;
  TIconButton* btnAudio;
  TIconButton* btnVideo;

 protected:
  void DoClose(TCloseAction& action) override;
  void WMAfterShow() override;

 private:
  void CreatePages();

  TAudioSettingsFrame* m_audioPage = nullptr;
  TVideoSettingsFrame* m_videoPage = nullptr;
  int m_activePageIndex = 0;
  bool m_pagesCreated = false;
  bool m_closingByButton = false;
  // Closed and waiting to be freed.
  bool m_closed = false;
};

}  // namespace quarv
