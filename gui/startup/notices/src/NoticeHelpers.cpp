/*
 * Gives both notices their common behaviour by working on the buttons and panels of a
 * TBaseDialogForm. SetupButtons runs once in the constructor, before the labels are created and
 * LayOut places them; FitButtons follows each translation, and SwapButtons follows the base's own
 * event handling. SelectSkin has to run before the form is created.
 */
#include "NoticeHelpers.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinObject.h"
#include "quarv/WindowContext.h"

namespace quarv::notice {

void SetupButtons(TBaseDialogForm& form) {
  form.btnOk->setText(QStringLiteral("确定"));
  form.btnCancel->setText(QStringLiteral("重新登录"));
  form.btnOk->setDefault(true);
  form.btnOk->setAutoDefault(true);
  form.btnCancel->setAutoDefault(false);
  // Tab goes from "log in again" to OK, as they stand.
  QWidget::setTabOrder(form.btnCancel, form.btnOk);
  // Removes all earlier receivers of clicked, so only the handler below decides what the button
  // does.
  QObject::disconnect(form.btnCancel, &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(form.btnCancel, &QPushButton::clicked, &form, [&form] {
    // The dialog ends whatever StartProgramAgain answers; a failed start is only logged.
    StartProgramAgain();
    form.btnCancelClick();
  });
}

void FitButtons(TBaseDialogForm& form) {
  // Room for the text and the skin's rounded ends.
  constexpr int kTextPadding = 48;
  for (QPushButton* button : {form.btnOk, form.btnCancel}) {
    // A caption 60 pixels wide asks for 108. The size hint and kButtonWidth are lower bounds, so a
    // short caption does not shrink the button.
    const int needed = std::max(button->fontMetrics().horizontalAdvance(button->text()) + kTextPadding,
                                button->sizeHint().width());
    button->setMinimumWidth(std::max(TBaseDialogForm::kButtonWidth, needed));
  }
}

void SwapButtons(TBaseDialogForm& form, QObject* watched, QEvent* event) {
  if (watched != form.pnlBkButtons) return;
  if (event->type() != QEvent::Resize && event->type() != QEvent::LayoutRequest) return;
  // With OK at 100, 80 wide, and Cancel at 190, 120 wide, the gap is 190 - 179 - 1 = 10. Cancel
  // moves to 100 and OK to 230, so the pair still ends at 310. Afterwards OK is no longer on the
  // left, and a repeated event changes nothing.
  const QRect ok = form.btnOk->geometry();
  const QRect cancel = form.btnCancel->geometry();
  // The base puts OK left of Cancel; the notices want it the other way.
  if (ok.left() < cancel.left()) {
    const int gap = cancel.left() - ok.right() - 1;
    form.btnCancel->setGeometry(ok.left(), cancel.top(), cancel.width(), cancel.height());
    form.btnOk->setGeometry(ok.left() + cancel.width() + gap, ok.top(), ok.width(), ok.height());
  }
}

bool HandleKey(TBaseDialogForm& form, QKeyEvent* event) {
  // Enter on the number pad carries KeypadModifier and must count as plain Enter; other
  // combinations stay with the caller.
  if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) return false;
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape dismisses: it never starts a new process.
      form.btnOk->click();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // SetupButtons turned off autoDefault for this button, so Enter on it has to be passed on
      // here.
      if (form.focusWidget() == form.btnCancel) {
        form.btnCancel->click();
      } else {
        form.btnOk->click();
      }
      return true;
    default:
      return false;
  }
}

QLabel* CreateWarningImage(QWidget* parent) {
  auto* image = new QLabel(parent);
  image->setObjectName(QStringLiteral("imgWarning"));
  image->setFixedSize(kWarningSize, kWarningSize);
  image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  image->setPixmap(TPalvofn::LocalizedPictureOrIcon(QStringLiteral("App/MsgWarningRed.png"),
                                                    QStringLiteral("dialog-warning"), kWarningSize));
  return image;
}

QLabel* CreatePrompt(TBaseDialogForm& form, const char* name, const QString& text) {
  auto* label = new QLabel(text, form.pnlBkClient);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(true);
  return label;
}

void LayOut(TBaseDialogForm& form, QLabel* image, std::initializer_list<QLabel*> texts) {
  auto* column = new QVBoxLayout;
  for (QLabel* text : texts) column->addWidget(text);
  // Takes up the spare height, which keeps the texts together at the top.
  column->addStretch();
  auto* row = new QHBoxLayout(form.pnlBkClient);
  row->addWidget(image, 0, Qt::AlignTop);
  row->addLayout(column, 1);
}

void SelectSkin(const QString& skinName) {
  SkinObject().SetSkinName(skinName);
  // The folder is asked for only after the name is set, since it belongs to the selected skin.
  WindowCtx().SetSkinPath(SkinObject().GetSkinDirectory());
}

bool StartProgramAgain() {
  const bool started = TQuarvWinfn::StartProcess(paths::ProgramFile(), QStringList(), paths::ProgramDir());
  if (!started) PalvoLog().LogText(QStringLiteral("Notice: the program could not be started again"));
  return started;
}

}  // namespace quarv::notice
