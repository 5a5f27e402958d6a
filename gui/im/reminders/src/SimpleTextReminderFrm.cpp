/*
 * Shows a short plain text in a corner notice and avoids showing the same text twice. Show first
 * searches the open top-level windows for a visible notice with an equal text and raises that one;
 * otherwise it creates, fills, places and shows a new form. The windows themselves are the only
 * record of what is open.
 */
#include "quarv/SimpleTextReminderFrm.h"

#include <QApplication>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"

namespace quarv {

TSimpleTextReminderForm::TSimpleTextReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("SimpleTextReminderForm"));
  setWindowTitle(QStringLiteral("提醒"));
  pnlText = new TMvsPanel(this);
  pnlText->setObjectName(QStringLiteral("pnlText"));
  lblSimpleText = new TMvsLabel(pnlText);
  lblSimpleText->setObjectName(QStringLiteral("lblSimpleText"));
  lblSimpleText->setWordWrap(true);
  lblSimpleText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Keeps Qt from guessing that a text with tags is rich text.
  lblSimpleText->setTextFormat(Qt::PlainText);
  auto* inner = new QVBoxLayout(pnlText);
  inner->setContentsMargins(12, 12, 12, 12);
  inner->addWidget(lblSimpleText);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pnlText);
  setAccessibleName(windowTitle());
  resize(kWidth, kHeight);
}

void TSimpleTextReminderForm::ShowText(const QString& text) { Show(text); }

TSimpleTextReminderForm* TSimpleTextReminderForm::Show(const QString& text) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* open = qobject_cast<TSimpleTextReminderForm*>(widget);
    // A hidden form is passed over, since raising it would show the user nothing.
    if (open != nullptr && open->isVisible() && open->Text() == text) {
      // Forward, never activated: a notice does not take the focus.
      open->raise();
      return open;
    }
  }
  auto* form = CreateForm<TSimpleTextReminderForm>(nullptr);
  // The text is set before the form is placed and shown, so it never appears empty.
  form->lblSimpleText->setText(text);
  form->PlaceAtCorner();
  form->show();
  return form;
}

QUARV_REGISTER_FORM_CLASS(TSimpleTextReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TSimpleTextReminderForm>(owner);
});

}  // namespace quarv
