/*
 * Shows a call window whose video view displays a still picture, with the call's uri in the title.
 * ShowVideoCall is the way in: it reuses a form that is already open or creates and centres a new
 * one, then activates it. Closing the window frees it, so a later call builds a fresh one.
 */
#include "quarv/PhoneVideoCallFrm.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/VideoViewIntf.h"

namespace quarv {

TPhoneVideoCallForm::TPhoneVideoCallForm(QWidget* owner, const QString& uri) : TBaseForm(owner), m_uri(uri) {
  setObjectName(QStringLiteral("PhoneVideoCallForm"));
  resize(kClientWidth, kClientHeight);
  VideoView = TMediaViewFactory::NewVideoView(this, kVideoType, 0, gtNone);
  VideoView->setObjectName(QStringLiteral("VideoView"));
  // No video is opened: the view shows the call's picture, small in its middle.
  QImage idle(kClientWidth, kClientHeight, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it is filled before the small picture is drawn over it.
  idle.fill(Qt::black);
  {
    const QPixmap picture = TPalvofn::LocalizedPictureOrIcon(QStringLiteral("Phone/VideoCall.png"),
                                                             QStringLiteral("call-start"), kIdlePictureSize);
    // The enclosing block ends the painter before the image is handed to the view.
    QPainter g(&idle);
    // Half the leftover space goes on each side: a 100 wide picture in a 400 wide area starts at
    // 150.
    g.drawPixmap((kClientWidth - picture.width()) / 2, (kClientHeight - picture.height()) / 2, picture);
  }
  VideoView->SetIdlePicture(idle);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(VideoView);
}

TPhoneVideoCallForm::~TPhoneVideoCallForm() = default;

void TPhoneVideoCallForm::Translate() {
  setWindowTitle(QStringLiteral("视频电话"));
  VideoView->setAccessibleName(QStringLiteral("视频"));
  TBaseForm::Translate();
  // Set last, so this title with the uri replaces the plain one above.
  setWindowTitle(WideFormat(ResCaptionFmt.Text(), m_uri));
}

TPhoneVideoCallForm* TPhoneVideoCallForm::ShowVideoCall(const QString& uri) {
  auto* form = TQuarvVclfn::FindForm<TPhoneVideoCallForm>();
  if (form == nullptr) {
    form = CreateForm<TPhoneVideoCallForm>(nullptr, uri);
    TPalvoFormfn::CenterForm(form);
  }
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TPhoneVideoCallForm::DoClose(TCloseAction& action) {
  TBaseForm::DoClose(action);
  // Assigned after the base call so that caFree is the action that stands.
  action = caFree;
}

void TPhoneVideoCallForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    Close();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

QUARV_REGISTER_FORM_CLASS(TPhoneVideoCallForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TPhoneVideoCallForm>(owner); });

}  // namespace quarv
