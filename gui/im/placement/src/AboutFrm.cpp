#include "quarv/AboutFrm.h"

#include <QGridLayout>
#include <QPixmap>
#include <QPointer>

#include "LinkLabel.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvWinfn.h"

#ifndef PALVO_VERSION_TEXT
#error "PALVO_VERSION_TEXT: the build names the program's version"
#endif

namespace quarv {

TAboutForm::TAboutForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("关于"));
  SetButtons(kButtonsOk);
  SetBorderStyle(bsDialog);

  imgAbout = new QLabel(pnlBkClient);
  imgAbout->setObjectName(QStringLiteral("imgAbout"));
  // The picture is stretched to the label, whose height stays at 57 pixels; when the image can't
  // be loaded the pixmap is null and the label keeps that height.
  imgAbout->setScaledContents(true);
  imgAbout->setFixedHeight(kPictureHeight);
  imgAbout->setPixmap(QPixmap(TPalvofn::GetLocalizedImageFile(QStringLiteral("About.png"))));
  lblAppTitle = new QLabel(pnlBkClient);
  lblAppTitle->setObjectName(QStringLiteral("lblAppTitle"));
  formfn::SetBold(lblAppTitle);
  lblCopyright = new QLabel(pnlBkClient);
  lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
  lblUrl = new TLinkLabel(QString(), pnlBkClient);
  lblUrl->setObjectName(QStringLiteral("lblUrl"));
  memCopyright = new QPlainTextEdit(pnlBkClient);
  memCopyright->setObjectName(QStringLiteral("memCopyright"));
  memCopyright->setReadOnly(true);
  memCopyright->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lblLicense = new TLinkLabel(QStringLiteral("查看用户协议"), pnlBkClient);
  lblLicense->setObjectName(QStringLiteral("lblLicense"));
  lblLicense->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* layout = new QGridLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, kClientBorder);
  layout->setVerticalSpacing(4);
  layout->addWidget(imgAbout, 0, 0);
  const QMargins inner(kClientBorder + 4, 0, kClientBorder + 4, 0);
  for (QWidget* widget : {static_cast<QWidget*>(lblAppTitle), static_cast<QWidget*>(lblCopyright),
                          static_cast<QWidget*>(lblUrl), static_cast<QWidget*>(memCopyright),
                          static_cast<QWidget*>(lblLicense)}) {
    auto* row = new QGridLayout;
    row->setContentsMargins(inner);
    row->addWidget(widget);
    layout->addLayout(row, layout->rowCount(), 0);
  }
  layout->setRowStretch(4, 1);
  connect(lblUrl, &TLinkLabel::Clicked, this, [this] { UrlClick(); });
  connect(lblLicense, &TLinkLabel::Clicked, this, &TAboutForm::LicenseClick);

  // The rights text is the operator's: only a file of the language folder.
  memCopyright->setPlainText(
      ReadShownTextFile(paths::ResolveCaseInsensitive(GetLanguageDir(), QStringLiteral("Copyright.txt"))));
  resize(kClientWidth, kClientHeight + kBarHeight);
}

QString TAboutForm::VersionText() { return QStringLiteral(PALVO_VERSION_TEXT); }

void TAboutForm::Execute(QWidget* owner) {
  auto* form = CreateForm<TAboutForm>(owner);
  // ShowModal runs an event loop in which the form may be destroyed, for instance together with
  // its owner. The guard is then null and the delete does nothing, where a bare pointer would be
  // deleted twice.
  const QPointer<TAboutForm> guard(form);
  form->ShowModal();
  delete guard.data();
}

void TAboutForm::Translate() {
  TBaseDialogForm::Translate();
  ShowTexts();
}

void TAboutForm::showEvent(QShowEvent* event) {
  ShowTexts();
  TBaseDialogForm::showEvent(event);
}

void TAboutForm::ShowTexts() {
  const QString title = AppStr().AppTitle;
  // The two-string arg fills both places in one pass, so a "%2" inside the title would stay as it
  // is.
  lblAppTitle->setText(QStringLiteral("%1 (%2)").arg(title, VersionText()));
  lblCopyright->setText(AppStr().AppCopyright);
  lblUrl->setText(AppStr().AppHomePageUrl);
  setWindowTitle(WideFormat(ResAboutTitleFmt.Text(), title));
  setAccessibleName(windowTitle());
  lblUrl->setAccessibleName(lblUrl->text());
  lblLicense->setAccessibleName(lblLicense->text());
  memCopyright->setAccessibleName(lblCopyright->text());
}

bool TAboutForm::UrlClick() {
  // The shell's rule opens web and mail addresses only.
  return TQuarvWinfn::OpenUrl(lblUrl->text().trimmed()) == kShellOk;
}

void TAboutForm::LicenseClick() { TLicenseForm::Execute(this); }

QUARV_REGISTER_FORM_CLASS(TAboutForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TAboutForm>(owner); });

}  // namespace quarv
