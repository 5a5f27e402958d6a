/*
 * Reuses the auto reply editor for quick replies: the controls, the layout and the refusal of
 * blank text come from the base form, and only the length limit, the captions and the form class
 * run by Execute are given here.
 */
#include "quarv/EditFastReplyFrm.h"

#include <QLabel>

#include "quarv/FormClassRegistry.h"
#include "quarv/LimitLengthDemo.h"

namespace quarv {

TEditFastReplyForm::TEditFastReplyForm(QWidget* owner) : TEditAutoReplyForm(owner, kMaxContentLength) {
  // Replaces the object name that the base constructor has already set.
  setObjectName(QStringLiteral("EditFastReplyForm"));
}

TEditFastReplyForm::~TEditFastReplyForm() = default;

void TEditFastReplyForm::SetDefaultTexts() {
  setWindowTitle(QStringLiteral("快捷回复"));
  lblContent->setText(QStringLiteral("快捷回复内容(50字以内):"));
  memContent->setAccessibleName(QStringLiteral("快捷回复内容"));
}

bool TEditFastReplyForm::Execute(QWidget* owner, QString& text) {
  return ExecuteAs<TEditFastReplyForm>(owner, text);
}

QUARV_REGISTER_FORM_CLASS(TEditFastReplyForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TEditFastReplyForm>(owner); });

}  // namespace quarv
