/*
 * Carries a phone contact's name, numbers and friend group from a TFadexPhone into a modal dialog
 * and back. Execute loads the phone, shows the dialog and stores the entries only on OK, which
 * CanApply must first allow. EditPhoneFriend builds the phone from an existing user, runs Execute,
 * then passes the changes on and updates the user in memory. While the dialog is open, bus
 * messages keep the group box in step with my friend groups, and each edit redraws the card code.
 */
#include "quarv/AddPhoneFriendFrm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexMisc.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GroupSender.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/Phone.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {
// Around the client area's content.
constexpr int kContactBorder = 14;
// The link colour of the GUI ($D79201 as 0x00BBGGRR: RGB 01 92 D7).
constexpr char kLinkStyle[] = "QPushButton { color: #0192D7; border: none; text-align: left; padding: 0; }";
const QString kPhonePicture = QStringLiteral("Phone/PhoneFriend.png");
}  // namespace

TAddPhoneFriendForm::TAddPhoneFriendForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("AddPhoneFriendForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOkCancel);
  // kClientHeight covers the fields only; the button bar's height is added to it.
  resize(kClientWidth, kClientHeight + kBarHeight);

  auto* layout = new QHBoxLayout(pnlBkClient);
  layout->setContentsMargins(kContactBorder, kContactBorder, kContactBorder, kContactBorder / 2);
  layout->setSpacing(kContactBorder);
  auto* fields = new QGridLayout();
  fields->setHorizontalSpacing(6);
  fields->setVerticalSpacing(8);
  // Label and edit are taken as references to pointers, so the call sets the members themselves.
  // The edit spans columns 1 and 2, which the group row below shares between the box and the link.
  const auto addEdit = [&](QLabel*& label, QLineEdit*& edit, const char* labelName, const char* editName,
                           int row) {
    label = new QLabel(pnlBkClient);
    label->setObjectName(QLatin1String(labelName));
    edit = new QLineEdit(pnlBkClient);
    edit->setObjectName(QLatin1String(editName));
    edit->setMaxLength(kMaxFieldLength);
    label->setBuddy(edit);
    fields->addWidget(label, row, 0);
    fields->addWidget(edit, row, 1, 1, 2);
    // LoadPhone fills the edits before the dialog is shown; m_shown keeps each of those changes
    // from drawing a code. DoShow then draws it once.
    connect(edit, &QLineEdit::textChanged, this, [this] {
      if (m_shown) RedrawBarCode();
    });
  };
  addEdit(lblUsername, edtUsername, "lblUsername", "edtUsername", 0);
  addEdit(lblMobilePhone, edtMobilePhone, "lblMobilePhone", "edtMobilePhone", 1);
  addEdit(lblTelePhone, edtTelePhone, "lblTelePhone", "edtTelePhone", 2);
  lblGroup = new QLabel(pnlBkClient);
  lblGroup->setObjectName(QStringLiteral("lblGroup"));
  cbxGroup = new QComboBox(pnlBkClient);
  cbxGroup->setObjectName(QStringLiteral("cbxGroup"));
  lblGroup->setBuddy(cbxGroup);
  lblNewGroup = new QPushButton(pnlBkClient);
  lblNewGroup->setObjectName(QStringLiteral("lblNewGroup"));
  lblNewGroup->setFlat(true);
  lblNewGroup->setCursor(Qt::PointingHandCursor);
  lblNewGroup->setStyleSheet(QLatin1String(kLinkStyle));
  // Push buttons in a dialog are auto-default, so Enter on the focused link would press it;
  // without that, Enter stays with OK.
  lblNewGroup->setAutoDefault(false);
  connect(lblNewGroup, &QPushButton::clicked, this, &TAddPhoneFriendForm::lblNewGroupClick);
  fields->addWidget(lblGroup, 3, 0);
  fields->addWidget(cbxGroup, 3, 1);
  fields->addWidget(lblNewGroup, 3, 2);
  fields->setColumnStretch(1, 1);
  fields->setRowStretch(4, 1);
  layout->addLayout(fields, 1);

  // The contact's picture on the left, the fields, the card code on the right.
  imgPhone = new QLabel(pnlBkClient);
  imgPhone->setObjectName(QStringLiteral("imgPhone"));
  imgPhone->setFixedSize(kPhoneImageSize, kPhoneImageSize);
  imgPhone->setAlignment(Qt::AlignCenter);
  imgBarCode = new QLabel(pnlBkClient);
  imgBarCode->setObjectName(QStringLiteral("imgBarCode"));
  imgBarCode->setFixedSize(kBarCodeSize, kBarCodeSize);
  imgBarCode->setAlignment(Qt::AlignCenter);
  imgBarCode->setAttribute(Qt::WA_TranslucentBackground);
  // Kept as a member because RedrawBarCode hands the same picture to DrawQRCode on every redraw.
  m_phonePicture.load(TPalvofn::GetLocalizedImageFile(kPhonePicture));
  if (!m_phonePicture.isNull()) {
    imgPhone->setPixmap(QPixmap::fromImage(m_phonePicture.scaled(
        kPhoneImageSize, kPhoneImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  }
  // Without a picture the label is hidden and gives its space to the fields.
  imgPhone->setVisible(!m_phonePicture.isNull());
  // Inserted at index 0, since the fields are already in the layout and would otherwise stand to
  // its left.
  layout->insertWidget(0, imgPhone, 0, Qt::AlignTop);
  layout->addWidget(imgBarCode, 0, Qt::AlignTop);

  // The chain is set by hand so that it follows the rows and leads from the link on to OK, a
  // button of the base dialog.
  setTabOrder(edtUsername, edtMobilePhone);
  setTabOrder(edtMobilePhone, edtTelePhone);
  setTabOrder(edtTelePhone, cbxGroup);
  setTabOrder(cbxGroup, lblNewGroup);
  setTabOrder(lblNewGroup, btnOk);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAddPhoneFriendForm::OnGroupAdded);
  bus.AddListener(this, &TAddPhoneFriendForm::OnGroupDestroyed);
  bus.AddListener(this, &TAddPhoneFriendForm::OnOwnerDestroying);
}

// One call takes all three listeners off the bus; a message sent later would otherwise reach a
// destroyed dialog.
TAddPhoneFriendForm::~TAddPhoneFriendForm() { WindowCtx().Bus().RemoveListener(this); }

void TAddPhoneFriendForm::Translate() {
  // The general title; Execute puts its caller's caption over it once the form is created.
  setWindowTitle(ImStr().AddPhoneFriend);
  lblUsername->setText(QStringLiteral("姓　名:"));
  lblMobilePhone->setText(QStringLiteral("手　机:"));
  lblTelePhone->setText(QStringLiteral("座    机:"));
  lblGroup->setText(QStringLiteral("分    组:"));
  lblNewGroup->setText(QStringLiteral("新建分组"));
  imgBarCode->setToolTip(QStringLiteral("扫一扫"));
  edtUsername->setAccessibleName(QStringLiteral("姓名"));
  edtMobilePhone->setAccessibleName(QStringLiteral("手机"));
  edtTelePhone->setAccessibleName(QStringLiteral("座机"));
  cbxGroup->setAccessibleName(QStringLiteral("分组"));
  imgBarCode->setAccessibleName(QStringLiteral("名片二维码"));
  TBaseDialogForm::Translate();
}

void TAddPhoneFriendForm::LoadPhone(const TFadexPhone& phone) {
  edtUsername->setText(phone.username);
  edtMobilePhone->setText(phone.mobilephone);
  edtTelePhone->setText(phone.telephone);
  // A group id that is not among my groups, such as 0 for a new contact, ends up on the first
  // group.
  FillGroups(phone.groupid);
}

// Writes only the four values the dialog shows; other fields, such as userid, keep what the caller
// put there.
void TAddPhoneFriendForm::StorePhone(TFadexPhone& phone) const {
  phone.username = edtUsername->text();
  phone.mobilephone = edtMobilePhone->text();
  phone.telephone = edtTelePhone->text();
  phone.groupid = ChosenGroupId();
}

int64_t TAddPhoneFriendForm::ChosenGroupId() const {
  // 0 stands for no group; CanApply refuses OK in that case, so Execute does not store it.
  return cbxGroup->currentIndex() >= 0 ? cbxGroup->currentData().toLongLong() : 0;
}

// Rebuilds the box in the order of my friend groups and chooses the given one. With groups 5, 8
// and 9, id 8 chooses row 1 and the unknown id 7 row 0. With no groups the index stays -1, which
// CanApply and ChosenGroupId test for.
void TAddPhoneFriendForm::FillGroups(int64_t selectedId) {
  cbxGroup->clear();
  const TRefFriendGroupList& groups = WindowCtx().MyFriendGroups();
  int selected = -1;
  for (int i = 0; i < groups.GetCount(); ++i) {
    const TFriendGroup* group = groups.GetItem(i);
    // Stored as qlonglong, the type findData is later given in OnGroupAdded, so that the ids
    // compare as equal.
    cbxGroup->addItem(group->Name, QVariant::fromValue<qlonglong>(group->ID));
    if (selected < 0 && group->ID == selectedId) selected = i;
  }
  if (cbxGroup->count() > 0) cbxGroup->setCurrentIndex(selected >= 0 ? selected : 0);
}

QString TAddPhoneFriendForm::CardText() const {
  // The fixed line comes before the mobile number on the card.
  return TPalvofn::MakeUserCardText(edtUsername->text().trimmed(), QString(), edtTelePhone->text().trimmed(),
                                    edtMobilePhone->text().trimmed(), QString());
}

void TAddPhoneFriendForm::RedrawBarCode() {
  QImage code;
  // When no code can be drawn the label is emptied, so it does not go on showing the code of
  // earlier entries.
  if (!TPalvofn::DrawQRCode(CardText(), code, m_phonePicture, kBarCodeSize)) {
    imgBarCode->clear();
    return;
  }
  // White shows the dialog through.
  imgBarCode->setPixmap(QPixmap::fromImage(TPalvofn::WhiteMadeTransparent(code)));
}

void TAddPhoneFriendForm::DoShow() {
  TBaseDialogForm::DoShow();
  // Only the first showing draws the code and sets the focus; a later one leaves the focus where
  // the user had it.
  if (!m_shown) {
    m_shown = true;
    RedrawBarCode();
    edtUsername->setFocus();
  }
}

// Only sends the request. The box is left alone until the group exists, when OnGroupAdded adds and
// chooses it; cancelling the name box sends nothing.
void TAddPhoneFriendForm::lblNewGroupClick() {
  const TUser* me = WindowCtx().Me();
  QString name;
  if (!TInputQueryForm::InputQuery(this,
                                   WideFormat(ImStr().AddGroupFmt, me ? me->GetDisplayName() : QString()),
                                   ImStr().PleaseInputNewGroupName, kMaxGroupNameLength,
                                   ImStr().GroupNameCannotEmptyRepeatInput, name))
    return;
  WindowCtx().CmdSenders().User().CreateFriendGroup(name);
}

// Stops at the first problem, shows its text and moves the focus to the field to correct. The
// entries are checked before the connection, so mistakes are reported offline too.
bool TAddPhoneFriendForm::CanApply() {
  const auto refuse = [this](const QString& text, QWidget* focus) {
    SkinObject().ShowInfo(this, text);
    focus->setFocus();
    return false;
  };
  if (edtUsername->text().trimmed().isEmpty()) return refuse(ResUserNameCannotBeEmpty.Text(), edtUsername);
  const QString mobile = edtMobilePhone->text().trimmed();
  // The mobile number may be left out, but one that is given must have the right form. The fixed
  // line has no such check.
  if (!mobile.isEmpty() && !TPalvofn::IsMobileNumber(mobile))
    return refuse(ImStr().MobileFormatError, edtMobilePhone);
  // One of the two numbers is enough, so this refuses only when both are blank.
  if (mobile.isEmpty() && edtTelePhone->text().trimmed().isEmpty())
    return refuse(ResNeedMobileOrTelephone.Text(), edtMobilePhone);
  // A phone contact lives in a friend group: without one it could not be kept.
  if (cbxGroup->currentIndex() < 0) return refuse(ResNeedFriendGroup.Text(), cbxGroup);
  return TPalvoFormfn::CheckOnline(this);
}

// The message brings only the id, so the name is looked up in my groups. Any friend group added
// while the dialog is open becomes the chosen one, whether or not the link asked for it.
void TAddPhoneFriendForm::OnGroupAdded(TGroupAddedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  const TFriendGroup* group = WindowCtx().MyFriendGroups().FindByID(msg.GroupID);
  if (group == nullptr) return;
  int index = cbxGroup->findData(QVariant::fromValue<qlonglong>(group->ID));
  // findData gives -1 for an id not yet listed; a group already in the box is only chosen, not
  // added twice.
  if (index < 0) {
    cbxGroup->addItem(group->Name, QVariant::fromValue<qlonglong>(group->ID));
    index = cbxGroup->count() - 1;
  }
  cbxGroup->setCurrentIndex(index);
}

// Compares every row with my groups instead of using the message's id, so all rows whose group is
// gone are dropped.
void TAddPhoneFriendForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  const TRefFriendGroupList& groups = WindowCtx().MyFriendGroups();
  bool chosenGone = false;
  // Goes backwards, because removing row i moves up the rows after it: going forwards, removing
  // row 1 would put row 2 in its place and skip it.
  for (int i = cbxGroup->count() - 1; i >= 0; --i) {
    if (groups.FindByID(cbxGroup->itemData(i).toLongLong()) != nullptr) continue;
    // Has to be noted before removeItem, which changes the current index itself.
    chosenGone = chosenGone || i == cbxGroup->currentIndex();
    cbxGroup->removeItem(i);
  }
  // The combo box would choose a neighbour; the first group is chosen instead.
  if ((chosenGone || cbxGroup->currentIndex() < 0) && cbxGroup->count() > 0) cbxGroup->setCurrentIndex(0);
}

void TAddPhoneFriendForm::OnOwnerDestroying(TUIOwnerComponentDestroyingMsg& msg) {
  // Closing ends the modal loop, so Execute can go on and delete the form. The null test keeps a
  // message without an owner from matching a dialog without a parent.
  if (msg.OwnerComponent != nullptr && msg.OwnerComponent == parent()) Close();
}

bool TAddPhoneFriendForm::Execute(QWidget* owner, const QString& caption, TFadexPhone& phone) {
  // Thrown before anything is created, so there is no form to free.
  if (owner == nullptr) throw EInvalidOperation(QStringLiteral("TAddPhoneFriendForm.Execute: Owner <> nil"));
  TAddPhoneFriendForm* form = CreateForm<TAddPhoneFriendForm>(owner);
  form->setWindowTitle(caption);
  form->LoadPhone(phone);
  const bool ok = form->ShowModal() == mrOk;
  // After Cancel the caller's phone is unchanged.
  if (ok) form->StorePhone(phone);
  delete form;
  return ok;
}

bool TAddPhoneFriendForm::EditPhoneFriend(QWidget* owner, TUser* user) {
  if (user == nullptr) return false;
  const TFriendGroup* group = WindowCtx().MyFriendGroups().FindGroupOfUser(user->GetUserID());
  if (group == nullptr) return false;
  // Copied before the dialog runs, because the group may be destroyed while it is open; the
  // pointer is not used afterwards.
  const int64_t oldGroupId = group->ID;
  TFadexPhone phone;
  phone.userid = user->GetUserID();
  phone.groupid = oldGroupId;
  phone.mobilephone = user->BaseInfo().Mobile;
  phone.telephone = user->BaseInfo().Telephone;
  phone.username = user->BaseInfo().Nickname;
  if (!Execute(owner, WideFormat(CaptionStr().UserPersonalInfoFmt, user->GetDisplayName()), phone))
    return false;
  // From here on the edit is accepted. The user in memory takes the new values at once, without
  // waiting for an answer.
  TPhone::UpdatePhoneFriend(user->GetUserID(), phone.SaveToXmlText(false));
  user->BaseInfo().Mobile = phone.mobilephone;
  user->BaseInfo().Telephone = phone.telephone;
  user->BaseInfo().Nickname = phone.username;
  // The group is changed by a request of its own, sent only when another one was chosen: from
  // group 5 to 8 it names both, while an unchanged 5 sends nothing.
  if (phone.groupid != oldGroupId)
    WindowCtx().CmdSenders().Group().MoveUserTo(gtFriendGroup, oldGroupId, phone.groupid, user->GetUserID());
  // The contact lists and an open dialer follow the new name and numbers.
  WindowCtx().SendUserBaseInfoChanged(user->GetUserID(),
                                      TUserBaseInfoTypeSet{ubiNickname, ubiMobile, ubiTelephone});
  return true;
}

// A dialog made this way starts with empty edits and an empty group box, since LoadPhone is not
// called here.
QUARV_REGISTER_FORM_CLASS(TAddPhoneFriendForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TAddPhoneFriendForm>(owner); });

}  // namespace quarv
