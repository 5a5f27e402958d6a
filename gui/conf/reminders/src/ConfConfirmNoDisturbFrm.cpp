/*
 * Asks one question and turns the tick into application-wide switches. The box starts ticked;
 * OkClick applies it, while losing the conference window or the connection goes through
 * CloseUnchecked, which clears it first. DoClose reads the box once more, so its state has to be
 * final before close() is called. The form is freed on closing, and the kept switches live in the
 * conference object's TNoDisturb, not here.
 */
#include "quarv/ConfConfirmNoDisturbFrm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

#include "quarv/ConfObject.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TConfConfirmNoDisturbForm::TConfConfirmNoDisturbForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("ConfConfirmNoDisturbForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOk);
  imgWarning = new QLabel(pnlBkClient);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  imgWarning->setFixedSize(kWarningSize, kWarningSize);
  imgWarning->setPixmap(QPixmap(TPalvofn::GetLocalizedImageFile(QStringLiteral("App/MsgWarningYellow.png"))));
  imgWarning->setScaledContents(true);
  lblPrompt = new QLabel(pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setWordWrap(true);
  cbNoDisturbMode = new QCheckBox(pnlBkClient);
  cbNoDisturbMode->setObjectName(QStringLiteral("cbNoDisturbMode"));
  skinseam::Attach(cbNoDisturbMode, QStringLiteral("CHECKBOX"));
  cbNoDisturbMode->setChecked(true);
  auto* grid = new QGridLayout(pnlBkClient);
  grid->setContentsMargins(32, 24, 16, 8);
  grid->setHorizontalSpacing(16);
  grid->addWidget(imgWarning, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(lblPrompt, 0, 1);
  grid->addWidget(cbNoDisturbMode, 1, 1);
  // Row 2 holds nothing and takes the spare height, so the prompt and the box stay together at the
  // top beside the icon, which spans their two rows.
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(1, 1);
  // OK runs the no-disturb choice before the dialog's own handling.
  disconnect(btnOk, &QPushButton::clicked, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TConfConfirmNoDisturbForm::OkClick);
  btnOk->setDefault(true);
  // kClientHeight leaves out the button bar, so its height is added here.
  resize(kClientWidth, kClientHeight + kBarHeight);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIConfMainFormDestroyedMsg>(this, &TConfConfirmNoDisturbForm::OnConfMainFormDestroyed);
  bus.AddListener<TImServerDisconnectedMsg>(this, &TConfConfirmNoDisturbForm::OnServerDisconnected);
}

TConfConfirmNoDisturbForm::~TConfConfirmNoDisturbForm() { WindowCtx().Bus().RemoveListener(this); }

void TConfConfirmNoDisturbForm::Translate() {
  lblPrompt->setText(
      QStringLiteral("您是否启用视频会议免打扰模式，开启后会屏蔽协同办公的提示信息和提示音。"));
  cbNoDisturbMode->setText(QStringLiteral("开启免打扰模式"));
  TBaseDialogForm::Translate();
  setWindowTitle(AppStr().AppTitle);
  setAccessibleName(windowTitle());
  cbNoDisturbMode->setAccessibleName(cbNoDisturbMode->text());
  imgWarning->setAccessibleName(QString());
}

TConfConfirmNoDisturbForm* TConfConfirmNoDisturbForm::ShowConfirm(QWidget* owner, QScreen* monitor) {
  auto* form = CreateForm<TConfConfirmNoDisturbForm>(owner);
  TPalvoFormfn::CenterForm(form, monitor);
  form->show();
  form->raise();
  form->activateWindow();
  return form;
}

void TConfConfirmNoDisturbForm::OkClick() {
  WindowContext& app = WindowCtx();
  TNoDisturb& noDisturb = app.Conf().NoDisturb();
  const bool on = cbNoDisturbMode->isChecked();
  // Set for both answers, so an unticked OK also clears a flag left over from before.
  noDisturb.SetActive(on);
  if (on) {
    // Enter keeps the current switches and therefore has to run before the two setters below;
    // after them it would keep the silenced values, and the conference's end would put those back.
    noDisturb.Enter();
    app.SetDisableTrayIconFlash(true);
    app.SetDisableAllSounds(true);
    app.SendNewMsg(TUIConfEnterNoDisturbModeMsg::StaticClassInfo());
  }
  close();
}

void TConfConfirmNoDisturbForm::DoClose(TCloseAction& action) {
  TBaseDialogForm::DoClose(action);
  // Covers closings that do not pass through OkClick. After an unticked OK it only repeats the
  // same value.
  if (!cbNoDisturbMode->isChecked()) WindowCtx().Conf().NoDisturb().SetActive(false);
  // Set after the base call so that the form is freed whatever action the base chose.
  action = caFree;
}

void TConfConfirmNoDisturbForm::CloseUnchecked() {
  // Unticking comes first because DoClose looks at the box. Left ticked, as it is at the start,
  // the box would make DoClose skip clearing the active flag.
  cbNoDisturbMode->setChecked(false);
  close();
}

void TConfConfirmNoDisturbForm::OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { CloseUnchecked(); }

void TConfConfirmNoDisturbForm::OnServerDisconnected(TImServerDisconnectedMsg&) { CloseUnchecked(); }

QUARV_REGISTER_FORM_CLASS(TConfConfirmNoDisturbForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TConfConfirmNoDisturbForm>(owner);
});

}  // namespace quarv
