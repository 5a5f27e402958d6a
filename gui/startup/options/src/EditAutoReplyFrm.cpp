/*
 * Edits one length-limited text in a modal dialog and serves as the base of the quick reply
 * editor. The constructor with a maximum length lets a derived form set its own limit, and
 * SetDefaultTexts holds the captions that differ between the forms. Text goes in through SetText,
 * which cuts it to the limit, and comes out through Text, which trims it.
 */
#include "quarv/EditAutoReplyFrm.h"

#include <QLabel>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/SkinObject.h"

namespace quarv {

TEditAutoReplyForm::TEditAutoReplyForm(QWidget* owner) : TEditAutoReplyForm(owner, kMaxContentLength) {}

TEditAutoReplyForm::TEditAutoReplyForm(QWidget* owner, int maxLength) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("EditAutoReplyForm"));
  SetBorderStyle(bsDialog);
  resize(330, 170 + kBarHeight);
  lblContent = new QLabel(pnlBkClient);
  lblContent->setObjectName(QStringLiteral("lblContent"));
  memContent = new TLimitLengthDemo(pnlBkClient);
  memContent->setObjectName(QStringLiteral("memContent"));
  memContent->SetLengthUnit(2);
  memContent->SetMaxLength(maxLength);
  memContent->setTabChangesFocus(true);
  lblContent->setBuddy(memContent);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(14, 12, 14, 8);
  layout->addWidget(lblContent);
  layout->addWidget(memContent, 1);
  memContent->setFocus();
}

TEditAutoReplyForm::~TEditAutoReplyForm() = default;

void TEditAutoReplyForm::Translate() {
  // The captions are set before the base class translates, so its pass finds them in place.
  SetDefaultTexts();
  TBaseDialogForm::Translate();
}

void TEditAutoReplyForm::SetDefaultTexts() {
  setWindowTitle(QStringLiteral("自动回复"));
  lblContent->setText(QStringLiteral("自动回复内容(100字以内):"));
  memContent->setAccessibleName(QStringLiteral("自动回复内容"));
}

bool TEditAutoReplyForm::CanApply() {
  // Tested on the trimmed text, as Text returns it: a text of spaces alone would reach the caller
  // as an empty string.
  if (memContent->toPlainText().trimmed().isEmpty()) {
    SkinObject().ShowInfo(this, EmptyMessage());
    memContent->setFocus();
    return false;
  }
  return TBaseDialogForm::CanApply();
}

void TEditAutoReplyForm::SetText(const QString& text) {
  memContent->setPlainText(text);
  // Stored text longer than the limit is shortened as soon as it is loaded.
  memContent->CutToLimit();
}

QString TEditAutoReplyForm::Text() const { return memContent->toPlainText().trimmed(); }

bool TEditAutoReplyForm::Execute(QWidget* owner, QString& text) {
  return ExecuteAs<TEditAutoReplyForm>(owner, text);
}

QUARV_REGISTER_FORM_CLASS(TEditAutoReplyForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TEditAutoReplyForm>(owner); });

}  // namespace quarv
