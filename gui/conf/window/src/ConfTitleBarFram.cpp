/*
 * Shows the conference's subject in the title bar, with a notice beside it while the user is not
 * logged in. The constructor lays out both labels with the notice hidden and without text.
 * Translate supplies that text, and SetSubject then switches only its visibility.
 */
#include "quarv/ConfTitleBarFram.h"

#include <QHBoxLayout>

#include "quarv/BaseFrm.h"

namespace quarv {

namespace {
// The subject starts beside the title bar's logo place.
constexpr int kSubjectLeft = 56;
}  // namespace

TConfTitleBarFrame::TConfTitleBarFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfTitleBarFrame"));
  lblConfSubject = new TMvsLabel(pnlFrameClient);
  lblConfSubject->setObjectName(QStringLiteral("lblConfSubject"));
  // Keeps a subject such as <b>x</b> literal; Qt's automatic format could take it for rich text.
  lblConfSubject->setTextFormat(Qt::PlainText);
  formfn::SetBold(lblConfSubject);
  lblDisconnected = new TMvsLabel(pnlFrameClient);
  lblDisconnected->setObjectName(QStringLiteral("lblDisconnected"));
  lblDisconnected->setVisible(false);
  auto* row = new QHBoxLayout(pnlFrameClient);
  row->setContentsMargins(kSubjectLeft, 0, 8, 0);
  row->setSpacing(8);
  row->addWidget(lblConfSubject);
  row->addWidget(lblDisconnected);
  row->addStretch(1);
}

TConfTitleBarFrame::~TConfTitleBarFrame() = default;

void TConfTitleBarFrame::Translate() {
  lblDisconnected->setText(QStringLiteral("[连接已断开]"));
  TBaseConfMainFrame::Translate();
}

void TConfTitleBarFrame::SetSubject(const QString& subject, bool loggedIn) {
  lblConfSubject->setText(subject);
  lblDisconnected->setVisible(!loggedIn);
}

}  // namespace quarv
