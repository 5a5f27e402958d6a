/*
 * Page with an audio and a video section, each a hint and a button that opens the media settings
 * window at the matching page. The constructor builds both sections through MediaGroup and hides
 * those whose module is absent. Both buttons end in OpenSettings, whose flag picks the page; no
 * option value is read or stored here.
 */
#include "quarv/SysOptionsMediaFram.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/FormOpeners.h"
#include "quarv/Modules.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Builds one section and hands back its label and button through the reference arguments, which
// the constructor binds to the frame's own fields. Qt's parent links own the widgets: the group
// belongs to parent, the label and button to the group.
QGroupBox* MediaGroup(QWidget* parent, const QString& name, QLabel*& label, QPushButton*& button,
                      const QString& labelName, const QString& buttonName) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(name);
  label = new QLabel(group);
  label->setObjectName(labelName);
  label->setWordWrap(true);
  button = new QPushButton(group);
  button->setObjectName(buttonName);
  button->setAutoDefault(false);
  auto* layout = new QHBoxLayout(group);
  layout->addWidget(label, 1);
  layout->addWidget(button, 0, Qt::AlignBottom);
  return group;
}

}  // namespace

TSysOptionsMediaFrame::TSysOptionsMediaFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsMediaFrame"));
  gbxAudio = MediaGroup(pnlFrameClient, QStringLiteral("gbxAudio"), lblAudio, btnAudioSettings,
                        QStringLiteral("lblAudio"), QStringLiteral("btnAudioSettings"));
  pnlSpace = new QWidget(pnlFrameClient);
  pnlSpace->setObjectName(QStringLiteral("pnlSpace"));
  pnlSpace->setFixedHeight(12);
  gbxVideo = MediaGroup(pnlFrameClient, QStringLiteral("gbxVideo"), lblVideo, btnVideoSettings,
                        QStringLiteral("lblVideo"), QStringLiteral("btnVideoSettings"));
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  // Layout spacing is zero so that the gap between the sections comes from pnlSpace alone and
  // disappears along with it.
  layout->setSpacing(0);
  layout->addWidget(gbxAudio);
  layout->addWidget(pnlSpace);
  layout->addWidget(gbxVideo);
  layout->addStretch(1);

  const TModules& modules = WindowCtx().Modules();
  gbxAudio->setVisible(modules.HasAudio);
  gbxVideo->setVisible(modules.HasVideo);
  // The gap is wanted only between two visible sections. With audio alone, for example, gbxVideo
  // and pnlSpace are both hidden and no empty strip remains.
  pnlSpace->setVisible(modules.HasAudio && modules.HasVideo);
  connect(btnAudioSettings, &QPushButton::clicked, this, [this] { OpenSettings(false); });
  connect(btnVideoSettings, &QPushButton::clicked, this, [this] { OpenSettings(true); });
}

TSysOptionsMediaFrame::~TSysOptionsMediaFrame() = default;

QString TSysOptionsMediaFrame::GetTitle() { return AppStr().MediaTitle; }

void TSysOptionsMediaFrame::Translate() {
  gbxAudio->setTitle(QStringLiteral("语  音"));
  lblAudio->setText(QStringLiteral("调整您的音频设置，使其能达到最好的效果，使您的语音通话更加顺畅。"));
  btnAudioSettings->setText(QStringLiteral("语音设置"));
  gbxVideo->setTitle(QStringLiteral("视  频"));
  lblVideo->setText(QStringLiteral("设置视频的画面及流畅性，使您的视频聊天更加顺畅。"));
  btnVideoSettings->setText(QStringLiteral("视频设置"));
  TBaseOptionsFrame::Translate();
}

// False opens the audio page, true the video page. CanOpenMediaSettings is asked first and can
// stop the call.
void TSysOptionsMediaFrame::OpenSettings(bool videoPage) {
  if (!TPalvofn::CanOpenMediaSettings(window())) return;
  TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
  // Both the opener service and its ShowMediaSettings callback may be unset; the click then does
  // nothing.
  if (openers != nullptr && openers->ShowMediaSettings) openers->ShowMediaSettings(window(), videoPage);
}

}  // namespace quarv
