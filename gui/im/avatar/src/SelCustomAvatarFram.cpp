/*
 * Lets the user make an avatar from a picture file or a camera photo. Both sources put their
 * picture into the cutter and go through PreparePicture, which fits it and resets the frame; a
 * rotation goes straight to the reset. Each cut comes back through the cutter's Change signal to
 * CutterChange, which scales it to the avatar's size and emits AvatarChange. Until then the result
 * holds the user's present avatar, if there is a user.
 */
#include "quarv/SelCustomAvatarFram.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "quarv/AvatarCutter.h"
#include "quarv/FadexDevice.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/QuarvMathfn.h"
#include "quarv/QuarvOpenPictureDialog.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/UserVideoAvatarFrm.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Smooth scaling when the picture is fitted and when the cut is resized.
constexpr int kSmoothQuality = 2;

QToolButton* NewToolButton(QWidget* parent, QAction* action, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  // The button takes its text, checked state and enabled state from the action, so Translate sets
  // texts on the actions only.
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

}  // namespace

QUARV_REGISTER_FORM_CLASS(TSelCustomAvatarFrame,
                          [](QWidget* owner) { return CreateFrame<TSelCustomAvatarFrame>(owner); });

TSelCustomAvatarFrame::TSelCustomAvatarFrame(QWidget* owner) : TBaseFrame(owner) {
  setObjectName(QStringLiteral("SelCustomAvatarFrame"));
  btnOpenPicFile = new QPushButton(pnlFrameClient);
  btnOpenPicFile->setObjectName(QStringLiteral("btnOpenPicFile"));
  // Keeps Enter in a dialog from pressing this button merely because it has the focus.
  btnOpenPicFile->setAutoDefault(false);
  btnVideoAvatar = new QPushButton(pnlFrameClient);
  btnVideoAvatar->setObjectName(QStringLiteral("btnVideoAvatar"));
  btnVideoAvatar->setAutoDefault(false);

  pnlCutter = new QWidget(pnlFrameClient);
  pnlCutter->setObjectName(QStringLiteral("pnlCutter"));
  skinseam::Attach(pnlCutter, QStringLiteral("WHITEPANEL"));
  m_cutter = new TAvatarCutter(pnlCutter);
  // PreparePicture fits pictures to this size, and the cutter's frame is in widget coordinates, so
  // the size must not change with the window.
  m_cutter->setFixedSize(kCutterWidth, kCutterHeight);
  lblCutterHint = new QLabel(pnlCutter);
  lblCutterHint->setObjectName(QStringLiteral("lblCutterHint"));
  lblCutterHint->setAlignment(Qt::AlignCenter);
  lblCutterHint->setWordWrap(true);
  // The label shares the cutter's grid cell and lies over it; without this it would take the mouse
  // events meant for the frame.
  lblCutterHint->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* cutterLayout = new QGridLayout(pnlCutter);
  cutterLayout->setContentsMargins(0, 0, 0, 0);
  cutterLayout->addWidget(m_cutter, 0, 0, Qt::AlignCenter);
  cutterLayout->addWidget(lblCutterHint, 0, 0);

  pnlTools = new QWidget(pnlFrameClient);
  pnlTools->setObjectName(QStringLiteral("pnlTools"));
  acRotateLeft = new QAction(this);
  acRotateLeft->setObjectName(QStringLiteral("acRotateLeft"));
  acRotateRight = new QAction(this);
  acRotateRight->setObjectName(QStringLiteral("acRotateRight"));
  acShowGrid = new QAction(this);
  acShowGrid->setObjectName(QStringLiteral("acShowGrid"));
  acShowGrid->setCheckable(true);
  // Taken from the cutter before toggled is connected, so button and grid start out in agreement.
  acShowGrid->setChecked(m_cutter->ShowGrid());
  btnRotateLeft = NewToolButton(pnlTools, acRotateLeft, "btnRotateLeft");
  btnRotateRight = NewToolButton(pnlTools, acRotateRight, "btnRotateRight");
  btnShowGrid = NewToolButton(pnlTools, acShowGrid, "btnShowGrid");
  // The tool buttons centred as a group, without gaps.
  auto* tools = new QHBoxLayout(pnlTools);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(0);
  tools->addStretch(1);
  tools->addWidget(btnRotateLeft);
  tools->addWidget(btnRotateRight);
  tools->addWidget(btnShowGrid);
  tools->addStretch(1);
  // There is nothing to turn or to lay a grid over yet; PreparePicture shows the panel.
  pnlTools->hide();

  auto* top = new QHBoxLayout;
  top->addWidget(btnOpenPicFile);
  top->addWidget(btnVideoAvatar);
  top->addStretch(1);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addLayout(top);
  layout->addWidget(pnlCutter, 1);
  layout->addWidget(pnlTools);

  setTabOrder(btnOpenPicFile, btnVideoAvatar);
  setTabOrder(btnVideoAvatar, btnRotateLeft);
  setTabOrder(btnRotateLeft, btnRotateRight);
  setTabOrder(btnRotateRight, btnShowGrid);

  connect(btnOpenPicFile, &QPushButton::clicked, this, &TSelCustomAvatarFrame::btnOpenPicFileClick);
  connect(btnVideoAvatar, &QPushButton::clicked, this, &TSelCustomAvatarFrame::btnVideoAvatarClick);
  // Three quarter turns one way equal one the other way (270 degrees right is 90 left), so Rotate
  // needs no direction.
  connect(acRotateLeft, &QAction::triggered, this, [this] { Rotate(3); });
  connect(acRotateRight, &QAction::triggered, this, [this] { Rotate(1); });
  connect(acShowGrid, &QAction::toggled, m_cutter, &TAvatarCutter::SetShowGrid);
  connect(m_cutter, &TAvatarCutter::Change, this, &TSelCustomAvatarFrame::CutterChange);

  // My current avatar until a cut replaces it.
  if (TUser* me = WindowCtx().Me()) m_result.CopyFrom(me->GetBigAvatar());
}

TSelCustomAvatarFrame::~TSelCustomAvatarFrame() = default;

void TSelCustomAvatarFrame::Translate() {
  btnOpenPicFile->setText(QStringLiteral("本地照片"));
  btnVideoAvatar->setText(QStringLiteral("自拍头像"));
  lblCutterHint->setText(m_cutter->Picture().IsEmpty()
                             ? QStringLiteral("您可以选一张本地照片或用摄像头拍照后制作头像。")
                             : QString());
  acRotateLeft->setText(QStringLiteral("左旋90度"));
  acRotateRight->setText(QStringLiteral("右旋90度"));
  acShowGrid->setText(QStringLiteral("显示网格"));
  m_cutter->setAccessibleName(QStringLiteral("头像裁剪"));
  TBaseFrame::Translate();
  // Done again after the base's pass, so the hint is empty over a picture whatever that pass did
  // to the label.
  if (!m_cutter->Picture().IsEmpty()) lblCutterHint->clear();
}

void TSelCustomAvatarFrame::btnOpenPicFileClick() {
  TQuarvOpenPictureDialog dialog;
  dialog.AllowMultiSelect = true;
  if (!dialog.Execute(this)) return;
  // Only the first chosen file is used.
  const QString file = dialog.Files.isEmpty() ? dialog.FileName : dialog.Files.first();
  // Lets waiting events, such as the repaint where the dialog stood, run before the load blocks
  // the thread.
  QCoreApplication::processEvents();
  LoadPictureFile(file);
}

// On failure the user is told, false comes back, and the picture in the cutter, its frame and the
// result stay as they were.
bool TSelCustomAvatarFrame::LoadPictureFile(const QString& fileName) {
  std::unique_ptr<TGraphic> graphic;
  {
    // Override cursors are stacked, so each one set needs its restore. The catch below makes a
    // failed load pass through that restore as well.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      graphic = TQuarvPicfn::LoadGraphicFile(fileName);
    } catch (const std::exception&) {
      graphic.reset();
    }
    QApplication::restoreOverrideCursor();
  }
  if (!graphic || graphic->IsEmpty()) {
    SkinObject().ShowInfo(this, ResCannotViewPicCheckSourceFile.Text());
    return false;
  }
  m_cutter->Picture().Assign(graphic.get());
  PreparePicture();
  return true;
}

// Does no check of its own for an empty picture; the camera path calls it only after TakePhoto has
// answered true, which it does only for a non-null image.
void TSelCustomAvatarFrame::SetPicture(const QImage& picture) {
  m_cutter->Picture().LoadFromGPImage(picture);
  PreparePicture();
}

// Checks in order that there is a user, that a camera is listed and that one is chosen as default.
// Only then is the photo window opened.
void TSelCustomAvatarFrame::btnVideoAvatarClick() {
  TUser* me = WindowCtx().Me();
  if (me == nullptr) return;
  const TFadexVideoIn& cameras = me->VideoDeviceIn();
  if (cameras.DeviceList().GetCount() == 0) {
    SkinObject().ShowInfo(this, ResNoInstallCamCannotSnapshot.Text());
    return;
  }
  if (cameras.defaultid.isEmpty()) {
    // Cameras are listed but none is the default. After a yes the media settings open, if an
    // opener is registered, and the click ends there: the user has to press the button again to
    // take a photo.
    if (!SkinObject().Confirm(this, ResAlreadyOffCamCannotSnapshot.Text())) return;
    if (TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
        openers != nullptr && openers->ShowMediaSettings)
      openers->ShowMediaSettings(window(), true);
    return;
  }
  QImage photo;
  if (TUserVideoAvatarForm::TakePhoto(this, photo)) SetPicture(photo);
}

void TSelCustomAvatarFrame::PreparePicture() {
  pnlTools->show();
  TQuarvBitmap& picture = m_cutter->Picture();
  const QSize fitted =
      TQuarvMathfn::ScaleToFit(QSize(picture.GetWidth(), picture.GetHeight()), m_cutter->size());
  // The cutter's own picture is resized, so later cuts come from the fitted copy and not from the
  // file's full resolution.
  picture.SetSize(fitted.width(), fitted.height(), kSmoothQuality, true);
  // Has to follow the resize, because both the frame and the first cut are worked out from the
  // picture's size. It also brings about CutterChange, so the preview follows at once.
  m_cutter->ResetCrop();
  if (!picture.IsEmpty()) lblCutterHint->clear();
}

void TSelCustomAvatarFrame::Rotate(int quarterTurns) {
  if (m_cutter->Picture().IsEmpty()) return;
  m_cutter->Picture().RotateFlip(quarterTurns, false);
  // A quarter turn swaps the sides, say 300 x 200 to 200 x 300, so the old frame no longer fits.
  // The reset places a new one and makes a new cut.
  m_cutter->ResetCrop();
}

void TSelCustomAvatarFrame::CutterChange() {
  m_result.CopyFrom(m_cutter->Cut());
  // The copy is scaled, not the cutter's cut, and before the signal, since listeners read
  // ResultPicture when it arrives.
  m_result.SetSize(kAvatarSide, kAvatarSide, kSmoothQuality, true);
  Q_EMIT AvatarChange();
}

}  // namespace quarv
