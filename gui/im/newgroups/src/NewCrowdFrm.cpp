/*
 * Builds a modeless dialog around three parts: a name field, three radio buttons and an embedded
 * contact picker. Show finds or makes the one form, gives a fresh one its picker, then centres and
 * activates it. A click on OK runs OkClick, which lets CanApply check the connection and the name,
 * then hands the trimmed name, the fixed size, the chosen users and the join policy to the crowd
 * sender and closes. The picker exists only after Show has run EmbedPicker, so code that may run
 * earlier has to test m_selUsers for null.
 */
#include "quarv/NewCrowdFrm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/CrowdSender.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Between the fields and between the two group boxes.
constexpr int kNewCrowdSpacing = 8;

}  // namespace

TNewCrowdForm::TNewCrowdForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("NewCrowdForm"));
  resize(kWidth, kHeight);
  setMinimumSize(kMinWidth, kMinHeight);

  gbxCrowdProps = new QGroupBox(pnlBkClient);
  gbxCrowdProps->setObjectName(QStringLiteral("gbxCrowdProps"));
  lblSubject = new QLabel(gbxCrowdProps);
  lblSubject->setObjectName(QStringLiteral("lblSubject"));
  edtCrowdName = new QLineEdit(gbxCrowdProps);
  edtCrowdName->setObjectName(QStringLiteral("edtCrowdName"));
  edtCrowdName->setMaxLength(kMaxNameLength);
  skinseam::Attach(edtCrowdName, QStringLiteral("EDIT"));
  lblSubject->setBuddy(edtCrowdName);

  pnlCrowdAuthType = new QWidget(gbxCrowdProps);
  pnlCrowdAuthType->setObjectName(QStringLiteral("pnlCrowdAuthType"));
  lblCrowdAuthType = new QLabel(gbxCrowdProps);
  lblCrowdAuthType->setObjectName(QStringLiteral("lblCrowdAuthType"));
  rbNeedAuthAllowAll = new QRadioButton(pnlCrowdAuthType);
  rbNeedAuthAllowAll->setObjectName(QStringLiteral("rbNeedAuthAllowAll"));
  rbNeedAuthNeedCheck = new QRadioButton(pnlCrowdAuthType);
  rbNeedAuthNeedCheck->setObjectName(QStringLiteral("rbNeedAuthNeedCheck"));
  rbNeedAuthDisallowAll = new QRadioButton(pnlCrowdAuthType);
  rbNeedAuthDisallowAll->setObjectName(QStringLiteral("rbNeedAuthDisallowAll"));
  // Gives the group a checked button from the start. The three buttons share one parent, so Qt
  // unchecks the others when one is chosen, and JoinPolicy finds exactly one checked.
  rbNeedAuthAllowAll->setChecked(true);
  // The policy's label lines up with the name's, the buttons with the name field.
  auto* policy = new QHBoxLayout(pnlCrowdAuthType);
  policy->setContentsMargins(0, 0, 0, 0);
  policy->setSpacing(kNewCrowdSpacing);
  for (QRadioButton* button : {rbNeedAuthAllowAll, rbNeedAuthNeedCheck, rbNeedAuthDisallowAll})
    policy->addWidget(button);
  policy->addStretch(1);

  auto* props = new QGridLayout(gbxCrowdProps);
  props->setHorizontalSpacing(kNewCrowdSpacing);
  props->addWidget(lblSubject, 0, 0);
  props->addWidget(edtCrowdName, 0, 1);
  props->addWidget(lblCrowdAuthType, 1, 0);
  props->addWidget(pnlCrowdAuthType, 1, 1);
  props->setColumnStretch(1, 1);

  gbxSelUsers = new QGroupBox(pnlBkClient);
  gbxSelUsers->setObjectName(QStringLiteral("gbxSelUsers"));
  pnlUsers = new QWidget(gbxSelUsers);
  pnlUsers->setObjectName(QStringLiteral("pnlUsers"));
  auto* users = new QVBoxLayout(gbxSelUsers);
  users->addWidget(pnlUsers);

  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kNewCrowdSpacing);
  layout->addWidget(gbxCrowdProps);
  // The stretch of 1 gives extra height to the picker's group box, while the crowd's properties
  // keep their natural height.
  layout->addWidget(gbxSelUsers, 1);

  // Drops what the base class connected from OK to this form, so that a click runs OkClick alone
  // and not the base's handling as well.
  disconnect(btnOk, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TNewCrowdForm::OkClick);
}

TNewCrowdForm* TNewCrowdForm::Show(QScreen* monitor) {
  auto* form = ShowModeless<TNewCrowdForm>(true, false);
  // A null picker marks a form just made. An open one skips this block and keeps its typed name,
  // policy and chosen users.
  if (form->m_selUsers == nullptr) {
    form->EmbedPicker();
    form->SetBorderStyle(bsSizeable);
    form->SetBorderIcons(true, false, true);
  }
  TPalvoFormfn::CenterForm(form, monitor);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

// Runs once per form: pnlUsers can hold only one layout, and a second call would replace
// m_selUsers while the first frame stayed inside the panel.
void TNewCrowdForm::EmbedPicker() {
  m_selUsers = CreateFrame<TSelUsersFrame>(pnlUsers, nullptr, false, kPickerAccountTypes, true);
  m_selUsers->SetUserFilter(TSelUsersFrame::kFilterAnyUser);
  auto* layout = new QVBoxLayout(pnlUsers);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_selUsers);
  setTabOrder(rbNeedAuthDisallowAll, m_selUsers);
}

void TNewCrowdForm::Translate() {
  setWindowTitle(QStringLiteral("创建群"));
  gbxCrowdProps->setTitle(QStringLiteral("群属性"));
  lblSubject->setText(QStringLiteral("群名称:"));
  edtCrowdName->setAccessibleName(QStringLiteral("群名称"));
  lblCrowdAuthType->setText(QStringLiteral("加群验证:"));
  rbNeedAuthAllowAll->setText(QStringLiteral("允许任何人"));
  rbNeedAuthNeedCheck->setText(QStringLiteral("需身份验证"));
  rbNeedAuthDisallowAll->setText(QStringLiteral("不允许任何人"));
  gbxSelUsers->setTitle(QStringLiteral("选择用户"));
  ResCrowdNameCannotBeEmpty.SetText(QStringLiteral("请输入群名称。"));
  TBaseDialogForm::Translate();
}

void TNewCrowdForm::DoShow() {
  TBaseDialogForm::DoShow();
  edtCrowdName->setFocus();
}

TAuthTypeEnum TNewCrowdForm::JoinPolicy() const {
  if (rbNeedAuthAllowAll->isChecked()) return ateAllowAll;
  if (rbNeedAuthNeedCheck->isChecked()) return ateNeedCheck;
  // The last button needs no test, since one of the three is checked.
  return ateDisallowAll;
}

bool TNewCrowdForm::CanApply() {
  if (!TPalvoFormfn::CheckOnline(this)) return false;
  // Trimmed here just as in OkClick, so a name of three spaces counts as empty and cannot go out
  // as a blank one.
  if (edtCrowdName->text().trimmed().isEmpty()) {
    SkinObject().ShowInfo(this, ResCrowdNameCannotBeEmpty.Text());
    edtCrowdName->setFocus();
    return false;
  }
  return true;
}

void TNewCrowdForm::OkClick() {
  if (!CanApply()) return;
  QList<TUser*> users;
  // A form made through the registered class factory has no picker until Show embeds one; the
  // request would then carry no users.
  if (m_selUsers != nullptr) {
    QList<TListUser*> chosen;
    m_selUsers->GetSelUsers(chosen);
    for (TListUser* user : chosen) {
      // The picker hands out the wider TListUser type; entries that are not TUser are left out,
      // and the rest keep the picker's order.
      if (auto* known = dynamic_cast<TUser*>(user)) users.append(known);
    }
  }
  // The name goes out trimmed: "  Builders  " is sent as "Builders". Without chosen users the list
  // is empty, which is a valid request.
  WindowCtx().CmdSenders().Crowd().CreateCrowd(edtCrowdName->text().trimmed(), kCrowdSize, users,
                                               static_cast<int>(JoinPolicy()));
  close();
}

QUARV_REGISTER_FORM_CLASS(TNewCrowdForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TNewCrowdForm>(owner); });

}  // namespace quarv
