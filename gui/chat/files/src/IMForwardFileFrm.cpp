/*
 * Shows a modal dialog with one file's name, size and icon above a user picker, and sends that
 * file to the picked users on OK. Execute builds the form, hands it the path and waits in
 * ShowModal until the dialog closes. A click on the icon or name opens the file through the event
 * filter, while OK runs OkClick, which checks the selection, forwards and then sets the modal
 * result. Both ways read the path from m_fileName, so it is set before the dialog appears.
 */
#include "quarv/IMForwardFileFrm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"

namespace quarv {

namespace {

constexpr int kFileStripHeight = 72;
constexpr int kFileStripMargin = 8;

}  // namespace

TIMForwardFileForm::TIMForwardFileForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("IMForwardFileForm"));
  resize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);

  pnlFile = new TMvsPanel(pnlBkClient);
  pnlFile->setObjectName(QStringLiteral("pnlFile"));
  pnlFile->setFixedHeight(kFileStripHeight);
  auto* strip = new QHBoxLayout(pnlFile);
  strip->setContentsMargins(kFileStripMargin, kFileStripMargin, kFileStripMargin, kFileStripMargin);
  imgFileIcon = new QLabel(pnlFile);
  imgFileIcon->setObjectName(QStringLiteral("imgFileIcon"));
  imgFileIcon->setFixedSize(kIconSize, kIconSize);
  imgFileIcon->setAlignment(Qt::AlignCenter);
  imgFileIcon->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the form watches the events of both labels in eventFilter.
  imgFileIcon->installEventFilter(this);
  lblFileName = new QLabel(pnlFile);
  lblFileName->setObjectName(QStringLiteral("lblFileName"));
  // With the default format, a file name that looks like markup would be rendered as rich text.
  lblFileName->setTextFormat(Qt::PlainText);
  lblFileName->setCursor(Qt::PointingHandCursor);
  lblFileName->installEventFilter(this);
  strip->addWidget(imgFileIcon);
  strip->addWidget(lblFileName, 1);
  layout->addWidget(pnlFile);

  m_selUsers = CreateFrame<TSelUsersFrame>(pnlBkClient, nullptr, true, kPickerAccountTypes, true);
  m_selUsers->SetUserFilter(TSelUsersFrame::kFilterAnyUser);
  m_selUsers->MaxCount = kMaxUsers;
  layout->addWidget(m_selUsers, 1);

  // Connections from the button to this form made earlier are dropped, so a click cannot reach
  // another slot of the form and bypass the check in OkClick.
  disconnect(btnOk, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TIMForwardFileForm::OkClick);
}

void TIMForwardFileForm::Translate() {
  setWindowTitle(QStringLiteral("转发文件"));
  imgFileIcon->setAccessibleName(QStringLiteral("打开文件"));
  TBaseDialogForm::Translate();
}

void TIMForwardFileForm::Execute(QWidget* owner, const QString& fileName) {
  if (owner == nullptr) throw EInvalidOperation(QStringLiteral("TIMForwardFileForm.Execute: Owner <> nil"));
  TIMForwardFileForm* form = CreateForm<TIMForwardFileForm>(owner);
  form->SetFileName(fileName);
  form->ShowModal();
  delete form;
}

void TIMForwardFileForm::SetFileName(const QString& fileName) {
  m_fileName = fileName;
  const QString name = QFileInfo(fileName).fileName();
  // Both arguments go into one arg call, so a file name that itself contains "%2" is not filled
  // with the size.
  const QString text =
      QStringLiteral("%1  (%2)").arg(name, TQuarvFilefn::FormatFileSize(TQuarvFilefn::GetFileSize(fileName)));
  lblFileName->setText(text);
  lblFileName->setToolTip(text);
  imgFileIcon->setToolTip(text);
  TSystemImageList& icons = IconsForm().sil32;
  imgFileIcon->setPixmap(QPixmap::fromImage(icons.GetImage(icons.GetFileIconIndex(name))));
}

bool TIMForwardFileForm::eventFilter(QObject* watched, QEvent* event) {
  // A left release on either label is consumed here; other events go on to the base class.
  if ((watched == imgFileIcon || watched == lblFileName) && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OpenFile();
    return true;
  }
  return TBaseDialogForm::eventFilter(watched, event);
}

void TIMForwardFileForm::OpenFile() {
  // The user's own file, chosen by his click.
  if (!m_fileName.isEmpty()) TQuarvWinfn::ShellOpen(m_fileName);
}

bool TIMForwardFileForm::CanApply() {
  if (m_selUsers->GetSelCount() > 0) return true;
  SkinObject().ShowInfo(this, ResSelUsersZero.Text());
  return false;
}

void TIMForwardFileForm::OkClick() {
  // With nobody picked, CanApply shows a message and the dialog stays open with no modal result
  // set.
  if (!CanApply()) return;
  Forward();
  SetModalResult(mrOk);
}

void TIMForwardFileForm::Forward() {
  const QStringList files{m_fileName};
  QList<TListUser*> chosen;
  m_selUsers->GetSelUsers(chosen);
  for (TListUser* user : chosen) {
    // Picked entries that are not a TUser are passed over without a message.
    if (auto* known = dynamic_cast<TUser*>(user)) TPalvoFormfn::SendFilesToUser(known, files);
  }
}

QUARV_REGISTER_FORM_CLASS(TIMForwardFileForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TIMForwardFileForm>(owner); });

}  // namespace quarv
