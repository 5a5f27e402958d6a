/*
 * Builds the dialog for changing the user's avatar, with a custom page, a system page and a
 * preview in two sizes. Both pages report a new picture by signal; SetPreview copies it, marks the
 * choice as changed and repaints the preview. CanApply then sends the choice, as PNG data from the
 * custom page or as a file name from the system page. The page last opened through ShowPage
 * decides which of the two is sent.
 */
#include "quarv/UserChangeAvatarFrm.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMargins>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SelCustomAvatarFram.h"
#include "quarv/SelSystemAvatarFram.h"
#include "quarv/SkinHooks.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

QToolButton* NewPreviewButton(QWidget* parent, const char* name, int side) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setFixedSize(side, side);
  button->setIconSize(QSize(side, side));
  // The preview only displays, so it is kept out of the tab order and takes no focus on a click.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QPushButton* NewPageButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setCheckable(true);
  button->setAutoDefault(false);
  skinseam::Attach(button, QStringLiteral("IMTABPAGEBTN"));
  return button;
}

}  // namespace

QUARV_REGISTER_FORM_CLASS(TUserChangeAvatarForm,
                          [](QWidget* owner) { return CreateForm<TUserChangeAvatarForm>(owner); });

TUserChangeAvatarForm::TUserChangeAvatarForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("UserChangeAvatarForm"));
  SetBorderStyle(bsSingle);
  SetBorderIcons(true, false, false);

  btnCustomAvatar = NewPageButton(pnlBkClient, "btnCustomAvatar");
  btnSysAvatar = NewPageButton(pnlBkClient, "btnSysAvatar");

  pnlFrames = new QWidget(pnlBkClient);
  pnlFrames->setObjectName(QStringLiteral("pnlFrames"));
  m_customFrame = CreateFrame<TSelCustomAvatarFrame>(pnlFrames);
  m_systemFrame = CreateFrame<TSelSystemAvatarFrame>(pnlFrames);
  // Both pages exist for the dialog's whole life and share one layout; they start hidden so that
  // ShowPage alone decides which is seen. Switching therefore keeps each page's picture and
  // choice.
  m_customFrame->hide();
  m_systemFrame->hide();
  auto* frames = new QVBoxLayout(pnlFrames);
  frames->setContentsMargins(0, 0, 0, 0);
  frames->addWidget(m_customFrame);
  frames->addWidget(m_systemFrame);

  pnlPreview = new QWidget(pnlBkClient);
  pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
  pnlPreview->setFixedWidth(kPreviewWidth);
  lblPreview = new QLabel(pnlPreview);
  lblPreview->setObjectName(QStringLiteral("lblPreview"));
  btnAvatarBig = NewPreviewButton(pnlPreview, "btnAvatarBig", kBigButtonSide);
  lblAvatarBig = new QLabel(pnlPreview);
  lblAvatarBig->setObjectName(QStringLiteral("lblAvatarBig"));
  btnAvatarLarge = NewPreviewButton(pnlPreview, "btnAvatarLarge", kLargeButtonSide);
  lblAvatarLarge = new QLabel(pnlPreview);
  lblAvatarLarge->setObjectName(QStringLiteral("lblAvatarLarge"));
  auto* preview = new QVBoxLayout(pnlPreview);
  preview->setContentsMargins(0, 8, 0, 0);
  preview->addWidget(lblPreview);
  preview->addWidget(btnAvatarBig, 0, Qt::AlignHCenter);
  preview->addWidget(lblAvatarBig, 0, Qt::AlignHCenter);
  preview->addSpacing(8);
  preview->addWidget(btnAvatarLarge, 0, Qt::AlignHCenter);
  preview->addWidget(lblAvatarLarge, 0, Qt::AlignHCenter);
  preview->addStretch(1);

  auto* pages = new QHBoxLayout;
  pages->setSpacing(2);
  pages->addWidget(btnCustomAvatar);
  pages->addWidget(btnSysAvatar);
  pages->addStretch(1);
  auto* body = new QHBoxLayout;
  body->addWidget(pnlFrames, 1);
  body->addWidget(pnlPreview);
  // Without the avatars module the choice stays on this computer: said
  // once, here.
  lblAvatarService = new QLabel(pnlBkClient);
  lblAvatarService->setObjectName(QStringLiteral("lblAvatarService"));
  lblAvatarService->setWordWrap(true);
  lblAvatarService->setVisible(!WindowCtx().Modules().HasAvatars);
  auto* client = new QVBoxLayout(pnlBkClient);
  client->setContentsMargins(kClientBorder, kClientBorder, kClientBorder, 0);
  client->addLayout(pages);
  client->addLayout(body, 1);
  client->addWidget(lblAvatarService);

  setTabOrder(btnCustomAvatar, btnSysAvatar);
  // Leads the focus from the page buttons into the custom page, whose own constructor chains the
  // rest of its controls.
  setTabOrder(btnSysAvatar, m_customFrame->btnOpenPicFile);

  connect(btnCustomAvatar, &QPushButton::clicked, this, [this] { ShowPage(kPageCustom); });
  connect(btnSysAvatar, &QPushButton::clicked, this, [this] { ShowPage(kPageSystem); });
  connect(m_systemFrame, &TSelSystemAvatarFrame::Select, this,
          [this] { SetPreview(m_systemFrame->SelectedPicture()); });
  connect(m_customFrame, &TSelCustomAvatarFrame::AvatarChange, this,
          [this] { SetPreview(m_customFrame->ResultPicture()); });

  // The custom page's picture (my avatar) until a page produces one.
  m_preview.CopyFrom(m_customFrame->ResultPicture());
  // Painted directly and not through SetPreview, which would mark the untouched avatar as a change
  // for CanApply to send.
  PaintPreview();
  resize(kClientWidth, kClientHeight);
  // Works only if m_page starts with another value than kPageCustom, since ShowPage ignores the
  // page that is already current.
  ShowPage(kPageCustom);
}

TUserChangeAvatarForm::~TUserChangeAvatarForm() = default;

void TUserChangeAvatarForm::Translate() {
  setWindowTitle(QStringLiteral("更换头像"));
  btnCustomAvatar->setText(QStringLiteral("自定义头像"));
  btnSysAvatar->setText(QStringLiteral("系统头像"));
  lblPreview->setText(QStringLiteral("预览:"));
  lblAvatarBig->setText(QStringLiteral("74 X 74"));
  lblAvatarLarge->setText(QStringLiteral("116 X 116"));
  lblAvatarService->setText(QStringLiteral("您选择的头像会立即在本机显示；头像服务可用后其他人才能看到。"));
  btnAvatarBig->setAccessibleName(QStringLiteral("预览 74 X 74"));
  btnAvatarLarge->setAccessibleName(QStringLiteral("预览 116 X 116"));
  TBaseDialogForm::Translate();
}

// The owner is not used. The form is shown modeless, so the call returns while the dialog is still
// open.
TUserChangeAvatarForm* TUserChangeAvatarForm::ShowAvatarDialog(QWidget*) {
  TUserChangeAvatarForm* form = ShowModeless<TUserChangeAvatarForm>(true, true);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TUserChangeAvatarForm::ShowPage(int page) {
  // Asking for the current page or an unknown number changes nothing, neither the frames nor the
  // buttons' marks.
  if (page == m_page || (page != kPageCustom && page != kPageSystem)) return;
  m_page = page;
  // Painting is held back while one page goes and the other comes, so the state between them is
  // not drawn.
  setUpdatesEnabled(false);
  m_systemFrame->setVisible(page == kPageSystem);
  btnSysAvatar->setChecked(page == kPageSystem);
  m_customFrame->setVisible(page == kPageCustom);
  btnCustomAvatar->setChecked(page == kPageCustom);
  setUpdatesEnabled(true);
  // Has to come after setVisible, because RefreshButtons passes over buttons that are not visible.
  if (page == kPageSystem) m_systemFrame->RefreshButtons();
}

// Answers the picture as a PNG of exactly kCustomAvatarSide each way, or an empty array when the
// picture is null or cannot be written. A picture that is not square is stretched, not cropped.
QByteArray TUserChangeAvatarForm::CustomAvatarPng(const QImage& picture) {
  QImage avatar = picture;
  if (avatar.size() != QSize(kCustomAvatarSide, kCustomAvatarSide))
    avatar =
        avatar.scaled(kCustomAvatarSide, kCustomAvatarSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Scaling a null image gives a null image, so this one test covers an empty input and a failed
  // scaling.
  if (avatar.isNull() || !avatar.save(&buffer, "PNG")) return {};
  return bytes;
}

// Does the sending as well as the check. False comes back only when the online check fails; a
// choice that cannot be sent is passed over and still answers true.
bool TUserChangeAvatarForm::CanApply() {
  if (!TPalvoFormfn::CheckOnline(this)) return false;
  // Nothing was picked since the dialog opened, so there is nothing to send and the dialog may go
  // on.
  if (!m_changed) return true;
  WindowContext& app = WindowCtx();
  if (m_page == kPageCustom) {
    const QByteArray png = CustomAvatarPng(m_preview.GetGPImage());
    // An empty array means the picture could not be encoded; sending it would pass on an avatar
    // without data.
    if (!png.isEmpty()) app.ChangeMyCustomAvatar(png);
  } else {
    const int index = m_systemFrame->SelectedIndex();
    // The range test covers the case that no avatar has been chosen. Only the bare file name is
    // sent, without the local folder.
    if (index >= 0 && index < m_systemFrame->Avatars().GetCount())
      app.ChangeMySystemAvatar(QFileInfo(m_systemFrame->Avatars().Avatar(index)->FileName).fileName());
  }
  return true;
}

void TUserChangeAvatarForm::SetPreview(const TQuarvBitmap& picture) {
  m_preview.CopyFrom(picture);
  // Both pages' signals end here, so this flag tells CanApply that the user produced or picked a
  // picture.
  m_changed = true;
  PaintPreview();
}

void TUserChangeAvatarForm::PaintPreview() {
  for (QToolButton* button : {btnAvatarBig, btnAvatarLarge}) {
    // The width is already right in the constructor, before any layout has run, because
    // NewPreviewButton fixes the size.
    const int side = button->width();
    QImage face(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new image's pixels are undefined until filled. The clear ground shows in the margin, and
    // all over when there is no preview picture.
    face.fill(Qt::transparent);
    if (!m_preview.IsEmpty())
      TPalvofn::DrawAvatarOnBitmap(m_preview.GetGPImage(), face,
                                   QMargins(kPreviewMargin, kPreviewMargin, kPreviewMargin, kPreviewMargin));
    button->setIcon(QIcon(QPixmap::fromImage(face)));
  }
}

}  // namespace quarv
