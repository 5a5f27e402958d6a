/*
 * Tells the user which hot keys could not be registered and offers a way to change them.
 * ShowConflict opens the dialog modeless, leaves it a single button and fills in the prompt. The
 * link button leads to the hot key page of the options dialog. The "do not remind" tick is not
 * stored when it is clicked but when the form is destroyed, and ApplyNotReminder decides whether
 * it counts.
 */
#include "quarv/HotkeyReminderFrm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "quarv/FormClassRegistry.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SysOptionsBasicHotkeyFram.h"
#include "quarv/SystemOptionsFrm.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

THotkeyReminderForm::THotkeyReminderForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("HotkeyReminderForm"));
  resize(kClientWidth, kClientHeight + kBarHeight);

  auto* layout = new QGridLayout(pnlBkClient);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setHorizontalSpacing(12);
  imgWarning = new QLabel(pnlBkClient);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  imgWarning->setPixmap(TPalvofn::LocalizedPictureOrIcon(QStringLiteral("App/MsgWarningYellow.png"),
                                                         QStringLiteral("dialog-warning"), kWarningSize));
  imgWarning->setAlignment(Qt::AlignTop);
  layout->addWidget(imgWarning, 0, 0, 2, 1);
  lblPrompt = new QLabel(pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setWordWrap(true);
  lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(lblPrompt, 0, 1);
  lblEditSysHotkey = new QPushButton(pnlBkClient);
  lblEditSysHotkey->setObjectName(QStringLiteral("lblEditSysHotkey"));
  lblEditSysHotkey->setFlat(true);
  lblEditSysHotkey->setAutoDefault(false);
  lblEditSysHotkey->setCursor(Qt::PointingHandCursor);
  // The link colour: red 1, green 146, blue 215.
  lblEditSysHotkey->setStyleSheet(
      QStringLiteral("QPushButton { color: #0192D7; border: none; text-align: left; }"));
  connect(lblEditSysHotkey, &QPushButton::clicked, this, &THotkeyReminderForm::lblEditSysHotkeyClick);
  layout->addWidget(lblEditSysHotkey, 1, 1, Qt::AlignLeft | Qt::AlignTop);
  layout->setRowStretch(1, 1);
  layout->setColumnStretch(1, 1);

  // The box sits on the button bar, not in the client area; resizeEvent later gives it its final
  // place.
  cbNotReminder = new QCheckBox(pnlBkButtons);
  cbNotReminder->setObjectName(QStringLiteral("cbNotReminder"));
  cbNotReminder->move(kRightMargin, kButtonTop + 4);

  setTabOrder(lblEditSysHotkey, cbNotReminder);
  setTabOrder(cbNotReminder, btnOk);
}

// Done in this destructor because cbNotReminder still exists here; the child widgets are deleted
// afterwards, in the QWidget destructor. The tick thus counts whichever way the dialog was closed.
THotkeyReminderForm::~THotkeyReminderForm() { ApplyOnDestroy(); }

THotkeyReminderForm* THotkeyReminderForm::ShowConflict(const QString& failedKeys) {
  auto* form = ShowModeless<THotkeyReminderForm>(true, false);
  form->SetButtons(kButtonsOk);
  form->btnOk->setText(form->ResCloseBtnCaption.Text());
  const TUser* me = WindowCtx().Me();
  // The format takes my display name first, empty when there is no current user, and then the
  // failed keys.
  form->lblPrompt->setText(WideFormat(form->ResHotkeyConflictFmt.Text(),
                                      me != nullptr ? me->GetDisplayName() : QString(), failedKeys));
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void THotkeyReminderForm::Translate() {
  setWindowTitle(QStringLiteral("热键冲突"));
  lblEditSysHotkey->setText(QStringLiteral("修改本软件热键"));
  cbNotReminder->setText(QStringLiteral("不再提醒"));
  ResCloseBtnCaption.SetText(QStringLiteral("关闭"));
  ResHotkeyConflictFmt.SetText(
      QStringLiteral("%s, 您的%s被占用。建议您修改冲突软件的热键，以保证本软件功能可用。您也可以："));
  TBaseDialogForm::Translate();
  // The translated caption may be wider or narrower, so the box is fitted to it again.
  cbNotReminder->adjustSize();
  // Comes after the base class's Translate so that the close caption is the one that stays.
  // isHidden is true only for a button hidden explicitly, so a Cancel button that is merely not on
  // screen yet does not count.
  if (btnCancel->isHidden()) btnOk->setText(ResCloseBtnCaption.Text());
}

void THotkeyReminderForm::lblEditSysHotkeyClick() {
  TSystemOptionsForm::ShowOptions(OptionsFrameClassOf<TSysOptionsBasicHotkeyFrame>());
  // Must be cleared before close, which may lead to the form's destruction: a user who goes on to
  // change the hot keys does not switch the reminder off, even with the box ticked.
  ApplyNotReminder = false;
  close();
}

void THotkeyReminderForm::ApplyOnDestroy() {
  if (!ApplyNotReminder || !cbNotReminder->isChecked()) return;
  if (TMyConfig* config = CurrentMyConfig()) {
    // Saved at once, since the form is going away and no later step would write it. Without a
    // current configuration the tick is dropped.
    config->SysHotkeyInfo().ReminderWhenHotkeyError = false;
    config->Save();
  }
}

void THotkeyReminderForm::RepaintButtons() {
  TBaseDialogForm::RepaintButtons();
  // The box shares the bar with the buttons and is repainted along with them.
  cbNotReminder->update();
}

void THotkeyReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseDialogForm::resizeEvent(event);
  cbNotReminder->adjustSize();
  // Centres the box in the bar's height: in a bar 40 high a box 20 high starts at 10.
  cbNotReminder->move(kRightMargin, (kBarHeight - cbNotReminder->height()) / 2);
}

QUARV_REGISTER_FORM_CLASS(THotkeyReminderForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<THotkeyReminderForm>(owner); });

}  // namespace quarv
