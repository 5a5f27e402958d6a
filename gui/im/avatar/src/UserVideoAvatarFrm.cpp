/*
 * Takes a photo with the user's default camera in a window that switches between two states, held
 * in m_pictureShown. In the live state OK takes a snapshot and Cancel leaves; with a captured
 * picture OK accepts it and Cancel returns to the live view. TakePhoto runs the window modally and
 * hands the picture out. The camera is opened once the window is shown and closed in the
 * destructor.
 */
#include "quarv/UserVideoAvatarFrm.h"

#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "quarv/FadexDevice.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/User.h"
#include "quarv/VideoViewIntf.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kButtonPanelHeight = 40;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;

}  // namespace

QUARV_REGISTER_FORM_CLASS(TUserVideoAvatarForm,
                          [](QWidget* owner) { return CreateForm<TUserVideoAvatarForm>(owner); });

TUserVideoAvatarForm::TUserVideoAvatarForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("UserVideoAvatarForm"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);

  auto* videoArea = new QWidget(this);
  videoArea->setObjectName(QStringLiteral("pnlVideo"));
  m_view = TMediaViewFactory::NewVideoView(videoArea, kOwnCamera, 0, gtNone);
  m_view->setObjectName(QStringLiteral("VideoView"));
  const QString idle = TPalvofn::GetLocalizedImageFile(QStringLiteral("Video/Avatar.png"));
  // The file is optional; without it the view keeps whatever it shows when idle.
  if (QFile::exists(idle)) m_view->SetIdlePicture(QImage(idle));
  imgCaptured = new QLabel(videoArea);
  imgCaptured->setObjectName(QStringLiteral("imgCaptured"));
  imgCaptured->setAlignment(Qt::AlignCenter);
  imgCaptured->setStyleSheet(QStringLiteral("background-color: black;"));
  // The live view and the captured picture share one place, and only the current one is visible.
  m_stack = new QStackedLayout(videoArea);
  m_stack->addWidget(m_view);
  m_stack->addWidget(imgCaptured);
  m_stack->setCurrentWidget(m_view);

  pnlButtns = new QWidget(this);
  pnlButtns->setObjectName(QStringLiteral("pnlButtns"));
  pnlButtns->setFixedHeight(kButtonPanelHeight);
  btnOk = new QPushButton(pnlButtns);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setFixedSize(kButtonWidth, kButtonHeight);
  // There is nothing to photograph yet; UpdateOkButton enables it when the camera delivers.
  btnOk->setEnabled(false);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(pnlButtns);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setFixedSize(kButtonWidth, kButtonHeight);
  btnCancel->setAutoDefault(false);
  // The panel has no layout, so its resize events are watched to place the two buttons.
  pnlButtns->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(videoArea, 1);
  layout->addWidget(pnlButtns);
  setTabOrder(btnOk, btnCancel);
  resize(kVideoWidth, kButtonPanelHeight + kVideoHeight);

  connect(btnOk, &QPushButton::clicked, this, &TUserVideoAvatarForm::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TUserVideoAvatarForm::btnCancelClick);
  connect(m_view, &TVideoViewIntf::VideoWindowReport, this, &TUserVideoAvatarForm::UpdateOkButton);
  connect(m_view, &TVideoViewIntf::VideoSizeChange, this, &TUserVideoAvatarForm::FitToVideo);
}

TUserVideoAvatarForm::~TUserVideoAvatarForm() {
  // Closing the video, or deleting the view later as a child, may raise signals, and these must
  // not reach a form that is being destroyed.
  disconnect(m_view, nullptr, this, nullptr);
  m_view->CloseVideo();
}

void TUserVideoAvatarForm::Translate() {
  setWindowTitle(QStringLiteral("自拍头像"));
  ResSnapshot.SetText(QStringLiteral("拍照"));
  ResAgainSnapshot.SetText(QStringLiteral("重新拍照"));
  TBaseForm::Translate();
  // The captions depend on the state, so a change of language while a photo is shown must not
  // bring back the live captions.
  if (m_pictureShown) {
    btnOk->setText(AppStr().SaveText);
    btnCancel->setText(ResAgainSnapshot.Text());
  } else {
    btnOk->setText(ResSnapshot.Text());
    btnCancel->setText(AppStr().CancelBtnCaption);
  }
}

// Answers true only when the user accepted a photo that is not null. After a cancel the caller's
// image is left untouched.
bool TUserVideoAvatarForm::TakePhoto(QWidget* owner, QImage& photo) {
  Q_ASSERT(owner != nullptr);
  QPointer<TUserVideoAvatarForm> form = CreateForm<TUserVideoAvatarForm>(owner);
  const bool saved = form->ShowModal() == mrOk;
  // The owner may be destroyed during the modal loop and take the form with it. The QPointer is
  // then null, and neither m_captured nor the delete may be reached.
  if (form.isNull()) return false;
  if (saved) photo = form->m_captured;
  delete form.data();
  return saved && !photo.isNull();
}

void TUserVideoAvatarForm::WMAfterShow() {
  TBaseForm::WMAfterShow();
  activateWindow();
  OpenMyCamera();
}

void TUserVideoAvatarForm::OpenMyCamera() {
  TUser* me = WindowCtx().Me();
  if (me == nullptr) return;
  const TFadexVideoIn& cameras = me->VideoDeviceIn();
  const auto* device =
      dynamic_cast<const TFadexVideoDevice*>(cameras.DeviceList().FindByID(cameras.defaultid));
  // Reached as null when the default camera is no longer listed or is of another type;
  // dynamic_cast passes a null on. The window then stays open with OK disabled.
  if (device == nullptr) return;
  m_view->OpenVideo(device->id, device->videotype, me->UserID());
  UpdateOkButton();
}

void TUserVideoAvatarForm::UpdateOkButton() {
  // A captured picture can be saved whatever the camera does meanwhile; a snapshot needs an open
  // view that has a video window.
  btnOk->setEnabled(m_pictureShown || (m_view->IsOpen() && m_view->HasVideoWindow()));
}

void TUserVideoAvatarForm::FitToVideo() {
  if (m_view->VideoWidth() <= 0 || m_view->VideoHeight() <= 0) return;
  // Fits the video into the space without distorting it: in a space of, say, 400 x 300, a 1280 x
  // 720 video gets 400 x 225. The button panel's height is added to that below.
  const QSize fitted = QSize(m_view->VideoWidth(), m_view->VideoHeight())
                           .scaled(kVideoWidth, kVideoHeight, Qt::KeepAspectRatio);
  resize(fitted.width(), fitted.height() + kButtonPanelHeight);
  // A resize keeps the top left corner in place, so the window has to be centred again.
  formfn::CenterForm(this, screen());
}

void TUserVideoAvatarForm::btnOkClick() {
  if (m_pictureShown) {
    SetModalResult(mrOk);
    return;
  }
  QImage frame;
  // A failed snapshot changes nothing: the live view stays and the user can press again.
  if (!m_view->Snapshot(frame) || frame.isNull()) return;
  // Kept at full size for TakePhoto; only the copy on the label is scaled.
  m_captured = frame;
  // Shown as the live picture was: fitted into the view's place.
  imgCaptured->setPixmap(
      QPixmap::fromImage(frame.scaled(m_view->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  m_stack->setCurrentWidget(imgCaptured);
  m_pictureShown = true;
  btnOk->setText(AppStr().SaveText);
  btnCancel->setText(ResAgainSnapshot.Text());
  UpdateOkButton();
}

void TUserVideoAvatarForm::btnCancelClick() {
  if (m_pictureShown) {
    ShowLive();
    return;
  }
  // The modal result ends the loop TakePhoto waits in; outside such a loop the window is simply
  // closed.
  if (InModalLoop())
    SetModalResult(mrCancel);
  else
    Close();
}

void TUserVideoAvatarForm::ShowLive() {
  m_pictureShown = false;
  m_captured = QImage();
  imgCaptured->clear();
  // Taking the snapshot did not close the camera, so bringing the view to the front is enough to
  // go on.
  m_stack->setCurrentWidget(m_view);
  btnOk->setText(ResSnapshot.Text());
  btnCancel->setText(AppStr().CancelBtnCaption);
  UpdateOkButton();
}

bool TUserVideoAvatarForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlButtns && event->type() == QEvent::Resize) SpreadButtons();
  return TBaseForm::eventFilter(watched, event);
}

void TUserVideoAvatarForm::SpreadButtons() {
  // The free width is split into three equal gaps. A panel 300 wide with two buttons of 90 has
  // gaps of 40, so OK stands at 40 and Cancel at 170.
  const int gap = (pnlButtns->width() - btnOk->width() - btnCancel->width()) / 3;
  const int top = (pnlButtns->height() - kButtonHeight) / 2;
  btnOk->move(gap, top);
  btnCancel->move(gap + btnOk->width() + gap, top);
}

}  // namespace quarv
