/*
 * Shows the media settings dialog with an audio and a video page behind two tab buttons. The pages
 * are built after the dialog has appeared, and only for the modules present, so either page
 * pointer may be null at any time. The chosen page index is kept separately and takes effect once
 * the pages exist. OK applies both pages through CanApply, while another way of closing reverts
 * both in DoClose.
 */
#include "quarv/MediaSettingsFrm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "quarv/AudioSettingsFram.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/IconButton.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinHooks.h"
#include "quarv/VideoSettingsFram.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

TIconButton* NewTabButton(QWidget* parent, const char* name) {
  auto* button = new TIconButton(parent);
  button->setObjectName(QLatin1String(name));
  button->SetSkinSection(QStringLiteral("MediaSettingsTabButton"));
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoDefault(false);
  // The 4 taken off equals the top margin of the tab row, so the buttons end flush with the bottom
  // of the bar.
  button->setFixedSize(TMediaSettingsForm::kTabWidth, TMediaSettingsForm::kTabBarHeight - 4);
  button->hide();
  return button;
}

}  // namespace

TMediaSettingsForm::TMediaSettingsForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("MediaSettingsForm"));
  resize(kWidth, kHeight);
  pnlTabs = new TMvsPanel(pnlBkClient);
  pnlTabs->setObjectName(QStringLiteral("pnlTabs"));
  pnlTabs->setFixedHeight(kTabBarHeight);
  btnAudio = NewTabButton(pnlTabs, "btnAudio");
  btnVideo = NewTabButton(pnlTabs, "btnVideo");
  auto* tabs = new QHBoxLayout(pnlTabs);
  tabs->setContentsMargins(0, 4, 0, 0);
  tabs->setSpacing(2);
  tabs->addWidget(btnAudio);
  tabs->addWidget(btnVideo);
  tabs->addStretch(1);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlTabs);
  connect(btnAudio, &QPushButton::clicked, this, [this] { SetActivePageIndex(0); });
  connect(btnVideo, &QPushButton::clicked, this, [this] { SetActivePageIndex(1); });
}

TMediaSettingsForm::~TMediaSettingsForm() = default;

TMediaSettingsForm* TMediaSettingsForm::ShowSettings(bool videoPage) {
  // A dialog that closed but is not freed yet is not reused.
  auto* form = ShowModeless<TMediaSettingsForm>(IsOpen(), false);
  // On a new dialog this may only record the index; CreatePages shows that page later.
  form->SetActivePageIndex(videoPage ? 1 : 0);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

// A closed form can still be found until it is freed, so finding one is not enough.
bool TMediaSettingsForm::IsOpen() {
  const auto* form = TQuarvVclfn::FindForm<TMediaSettingsForm>();
  return form != nullptr && !form->m_closed;
}

void TMediaSettingsForm::Translate() {
  setWindowTitle(QStringLiteral("语音视频"));
  btnAudio->setText(QStringLiteral("语音"));
  btnVideo->setText(QStringLiteral("视频"));
  TBaseDialogForm::Translate();
  if (m_audioPage != nullptr) m_audioPage->Translate();
  if (m_videoPage != nullptr) m_videoPage->Translate();
}

void TMediaSettingsForm::WMAfterShow() {
  TBaseDialogForm::WMAfterShow();
  // Nothing is built for a dialog that already has a result, nor a second time when the dialog is
  // shown again.
  if (ModalResult() != mrNone || m_pagesCreated) return;
  CreatePages();
}

// The pages come after the dialog shows: the audio test and the camera
// start only once the user sees the dialog.
void TMediaSettingsForm::CreatePages() {
  m_pagesCreated = true;
  TPalvofn::BeginUpdate(this);
  // The cast relies on the constructor having given this panel a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(pnlBkClient->layout());
  const TModules& modules = WindowCtx().Modules();
  if (modules.HasAudio) {
    btnAudio->show();
    m_audioPage = CreateFrame<TAudioSettingsFrame>(pnlBkClient);
    // Both pages start hidden; ShowActivePage at the end reveals the chosen one.
    m_audioPage->hide();
    layout->addWidget(m_audioPage, 1);
  }
  if (modules.HasVideo) {
    btnVideo->show();
    m_videoPage = CreateFrame<TVideoSettingsFrame>(pnlBkClient);
    m_videoPage->hide();
    layout->addWidget(m_videoPage, 1);
  }
  // Tab order: the tab buttons, the page shown, then the button bar.
  setTabOrder(btnAudio, btnVideo);
  TPalvofn::EndUpdate();
  ShowActivePage();
}

void TMediaSettingsForm::SetActivePageIndex(int index) {
  // Any index other than 1 selects the audio page.
  m_activePageIndex = index == 1 ? 1 : 0;
  ShowActivePage();
}

void TMediaSettingsForm::ShowActivePage() {
  if (!m_pagesCreated) return;
  TPalvofn::BeginUpdate(this);
  const bool video = m_activePageIndex == 1;
  btnVideo->SetDown(video);
  if (m_videoPage != nullptr) m_videoPage->setVisible(video);
  btnAudio->SetDown(!video);
  if (m_audioPage != nullptr) m_audioPage->setVisible(!video);
  TPalvofn::EndUpdate();
  if (!video && m_audioPage != nullptr) {
    // The skinned lists and sliders redraw after a page change.
    resize(width() + 1, height());
    // The width returns to its old value, so the pair of calls leaves the size unchanged.
    resize(width() - 1, height());
    m_audioPage->RepaintControls();
  }
  update();
}

// Agreeing also applies. Both pages are asked before either is applied, so a refusal by one leaves
// the other unapplied too. The flag set at the end tells DoClose not to revert.
bool TMediaSettingsForm::CanApply() {
  const bool audioAgrees = m_audioPage == nullptr || m_audioPage->CanApply();
  const bool videoAgrees = m_videoPage == nullptr || m_videoPage->CanApply();
  if (!audioAgrees || !videoAgrees) return false;
  if (m_audioPage != nullptr) m_audioPage->Apply();
  if (m_videoPage != nullptr) m_videoPage->Apply();
  m_closingByButton = true;
  return true;
}

// Every close but OK gives back what was in force when the dialog opened.
void TMediaSettingsForm::DoClose(TCloseAction& action) {
  if (!m_closingByButton) {
    // Set before the reverts so that a repeated close does not send them twice.
    m_closingByButton = true;
    if (m_audioPage != nullptr) m_audioPage->Revert();
    if (m_videoPage != nullptr) m_videoPage->Revert();
  }
  TBaseDialogForm::DoClose(action);
  // Read after the base class has run, since it may change the action; IsOpen depends on this
  // flag.
  m_closed = action == caFree;
}

QUARV_REGISTER_FORM_CLASS(TMediaSettingsForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TMediaSettingsForm>(owner); });

}  // namespace quarv
