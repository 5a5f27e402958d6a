/*
 * Builds all three panels once and afterwards only switches between them, so typed input survives
 * a change of panel. A button press or a friend event sets the state fields (panel, outcome,
 * pending request, button captions); RefreshTexts then derives the texts from those fields. Finish
 * and SetButtonState work as a pair: the first sets outcome and panel, the second the buttons. The
 * pending-request flag decides whether OK on the add panel sends a new request or accepts the
 * other user's. Outcomes appear as soon as a command is handed to its sender, and later events may
 * replace them.
 */
#include "quarv/AddFriendFrm.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "LinkLabel.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/IReminderManager.h"
#include "quarv/IconsForm.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/ReminderSound.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

// Unity builds share one translation unit: these names carry the file's namespace.
namespace addfriend {

// The left column: the big avatar and the texts below it.
constexpr int kAvatarColumnWidth = 140;
// The button is 6 pixels larger than the picture: (122 - 116) / 2 leaves a rim of 3 pixels on each
// side.
constexpr int kAvatarButtonSide = 122;
constexpr int kAvatarSide = 116;
// The name box is this much higher than the text's line.
constexpr int kNicknameBoxExtra = 8;
// The grey of the sex and age texts (RGB 108, 108, 108).
const QString kGreyStyle = QStringLiteral("color: rgb(108, 108, 108);");

// The user's display name in the form's font made bold: centred when it
// fits, else from the left and cut with an ellipsis. The box is the line
// height plus 8 pixels (the text the height of the box minus 8).
class TNicknameLabel : public QLabel {
 public:
  // Bold is set before the font is measured, so the minimum height fits the bold line: a line of
  // 16 pixels gives 16 + 8 = 24.
  explicit TNicknameLabel(QWidget* parent) : QLabel(parent) {
    formfn::SetBold(this);
    setMinimumHeight(fontMetrics().height() + kNicknameBoxExtra);
  }

 protected:
  // Replaces the painting of QLabel altogether, so the label's own alignment and word wrap
  // settings have no effect here. The choice is made on the full text width: in a box 124 pixels
  // wide a name of 124 is centred, one of 125 is cut.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Half of the extra height comes off at the top and half at the bottom: a box 24 pixels high
    // leaves the middle 16 for the text.
    const QRect box = rect().adjusted(0, kNicknameBoxExtra / 2, 0, -kNicknameBoxExtra / 2);
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(text()) <= box.width()) {
      painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
    } else {
      painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       metrics.elidedText(text(), Qt::ElideRight, box.width()));
    }
  }
};

// The parent owns the label. The object name is read as Latin-1, so it must not hold other
// characters.
static QLabel* NewLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

static QPixmap PicturePixmap(TState4Picture& picture) {
  return QPixmap::fromImage(picture.GetBitmap().GetGPImage());
}

}  // namespace addfriend

// ---- creation ----

TAddFriendForm::TAddFriendForm(QWidget* owner, TPanel startPanel, TUser* user)
    : TBaseDialogForm(owner), m_user(user) {
  // The order of the steps below matters: widgets first, then groups, bus listeners and state, and
  // the texts last, because RefreshTexts writes to widgets of every panel.
  setObjectName(QStringLiteral("AddFriendForm"));
  setWindowTitle(QStringLiteral("添加好友"));
  TBaseDialogForm::SetButtons(kButtonsOkCancel);
  SetBorderStyle(bsSingle);
  SetBorderIcons(true, true, false);
  SetPosition(poScreenCenter);
  resize(kWidth, kHeight);

  // The dialog decides what its buttons do.
  disconnect(btnOk, &QPushButton::clicked, this, nullptr);
  // Drops whatever connects this signal to the dialog, so a press runs only the handler connected
  // next.
  disconnect(btnCancel, &QPushButton::clicked, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClicked(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClicked(); });

  BuildLeftColumn();
  auto* right = new QWidget(pnlBkClient);
  right->setObjectName(QStringLiteral("pnlPanels"));
  m_panels = new QStackedLayout(right);
  // The stack must exist by now: each of these three methods ends by adding its panel to m_panels.
  BuildAddPanel();
  BuildAnswerPanel();
  BuildFinishPanel();
  auto* layout = new QHBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(pnlAvatar);
  layout->addWidget(right, 1);

  // The panels are created without a parent and join this window when the stack takes them. Qt
  // orders only widgets of the same window, so this chain has to follow the building. Tab skips
  // the fields of panels that are not showing.
  setTabOrder(edtMemoName, cbxGroup);
  setTabOrder(cbxGroup, lblNewGroup);
  setTabOrder(lblNewGroup, memValid);
  setTabOrder(memValid, rbAccept);
  setTabOrder(rbAccept, rbRefuse);
  setTabOrder(rbRefuse, edtReason);
  setTabOrder(edtReason, btnOk);
  setTabOrder(btnOk, btnCancel);

  // Fills the combo box before the friend branch below looks for the user's group in it.
  FillGroups();
  Subscribe();
  ShowPanel(startPanel);
  // The captions are set as plain fields here; the RefreshTexts call at the end puts them on the
  // buttons.
  m_okCaption = TOkCaption::Next;
  const bool isFriend = m_user != nullptr && m_user->IsFriend();
  const bool needCheck = m_user != nullptr && m_user->BaseInfo().AuthType == ateNeedCheck;
  // A verification message makes sense only for a user who is not yet a friend and who checks
  // requests; in the other cases label and box stay hidden.
  lblValid->setVisible(!isFriend && needCheck);
  memValid->setVisible(!isFriend && needCheck);
  if (isFriend) {
    // Set only here. A user who becomes a friend while the dialog is open does not switch it to
    // friend mode.
    m_friendMode = true;
    pnlAlready->show();
    m_okCaption = TOkCaption::Finished;
    m_cancelCaption = TCancelCaption::StartSession;
    edtMemoName->setText(m_user->MemoName.left(kMaxMemoNameLength));
    // Read back from the box, so a later comparison is with the text the user really saw.
    m_shownMemoName = edtMemoName->text();
    // A friend found in none of my groups leaves the first group chosen, as FillGroups set it.
    if (const TFriendGroup* holder = WindowCtx().MyFriendGroups().FindGroupOfUser(m_user->GetUserID()))
      SelectGroup(holder->ID);
  }
  FillLabels();
  // FillLabels returns early without a user, so this call is what gives such a dialog its texts.
  RefreshTexts();
  edtMemoName->setFocus();
}

TAddFriendForm::~TAddFriendForm() = default;

void TAddFriendForm::BuildLeftColumn() {
  pnlAvatar = new QWidget(pnlBkClient);
  pnlAvatar->setObjectName(QStringLiteral("pnlAvatar"));
  pnlAvatar->setFixedWidth(addfriend::kAvatarColumnWidth);
  skinseam::Attach(pnlAvatar, QStringLiteral("WHITEPANEL"));
  btnAvatar = new QToolButton(pnlAvatar);
  btnAvatar->setObjectName(QStringLiteral("btnAvatar"));
  skinseam::Attach(btnAvatar, QStringLiteral("AVATARBUTTON"));
  btnAvatar->setFixedSize(addfriend::kAvatarButtonSide, addfriend::kAvatarButtonSide);
  // The icon size matches the bitmap FillLabels draws, so the picture is shown unscaled.
  btnAvatar->setIconSize(QSize(addfriend::kAvatarSide, addfriend::kAvatarSide));
  // It only shows the picture: no stop of the Tab order.
  btnAvatar->setFocusPolicy(Qt::NoFocus);
  pbNickname = new addfriend::TNicknameLabel(pnlAvatar);
  pbNickname->setObjectName(QStringLiteral("pbNickname"));
  lblSex = addfriend::NewLabel(pnlAvatar, "lblSex", QString());
  lblSex->setStyleSheet(addfriend::kGreyStyle);
  lblAge = addfriend::NewLabel(pnlAvatar, "lblAge", QString());
  lblAge->setStyleSheet(addfriend::kGreyStyle);
  auto* column = new QVBoxLayout(pnlAvatar);
  // The side margins leave 140 - 8 - 8 = 124 pixels, just enough for the 122 pixel button.
  // Widening the button or the margins means widening the column too.
  column->setContentsMargins(8, 12, 8, 8);
  column->setSpacing(4);
  column->addWidget(btnAvatar, 0, Qt::AlignHCenter);
  column->addWidget(pbNickname);
  column->addWidget(lblSex);
  column->addWidget(lblAge);
  column->addStretch(1);
}

// The same fields serve three uses: a new request, the changes to an existing friend, and the
// group and memo name chosen when accepting a request. The constructor and OnUserInvite hide the
// parts a use does not need.
void TAddFriendForm::BuildAddPanel() {
  pnlBeforeAdd = new QWidget;
  pnlBeforeAdd->setObjectName(QStringLiteral("pnlBeforeAdd"));
  lblMemoName = addfriend::NewLabel(pnlBeforeAdd, "lblMemoName", QStringLiteral("备注姓名："));
  edtMemoName = new QLineEdit(pnlBeforeAdd);
  edtMemoName->setObjectName(QStringLiteral("edtMemoName"));
  edtMemoName->setMaxLength(kMaxMemoNameLength);
  skinseam::Attach(edtMemoName, QStringLiteral("EDIT"));
  lblMemoName->setBuddy(edtMemoName);
  lblGroup = addfriend::NewLabel(pnlBeforeAdd, "lblGroup", QStringLiteral("分    组:"));
  cbxGroup = new QComboBox(pnlBeforeAdd);
  cbxGroup->setObjectName(QStringLiteral("cbxGroup"));
  lblGroup->setBuddy(cbxGroup);
  lblNewGroup = new TLinkLabel(QStringLiteral("新建分组"), pnlBeforeAdd);
  lblNewGroup->setObjectName(QStringLiteral("lblNewGroup"));
  connect(lblNewGroup, &TLinkLabel::Clicked, this, &TAddFriendForm::lblNewGroupClick);
  lblValid = addfriend::NewLabel(pnlBeforeAdd, "lblValid", QStringLiteral("请输入验证信息:"));
  memValid = new TLimitLengthDemo(pnlBeforeAdd);
  memValid->setObjectName(QStringLiteral("memValid"));
  memValid->SetLengthUnit(2);
  memValid->SetMaxLength(kMaxValidLength);
  // Tab leaves the box instead of typing a tab character; otherwise the Tab order would end here.
  memValid->setTabChangesFocus(true);
  lblValid->setBuddy(memValid);
  lblWaiting =
      addfriend::NewLabel(pnlBeforeAdd, "lblWaiting", QStringLiteral("正在发送好友添加请求，请稍候......"));
  lblWaiting->hide();

  pnlAlready = new QWidget(pnlBeforeAdd);
  pnlAlready->setObjectName(QStringLiteral("pnlAlready"));
  imgAlreadyFriend = new QLabel(pnlAlready);
  imgAlreadyFriend->setObjectName(QStringLiteral("imgAlreadyFriend"));
  imgAlreadyFriend->setPixmap(addfriend::PicturePixmap(Pictures().App().MsgOk()));
  lblAlreadyFriend = addfriend::NewLabel(pnlAlready, "lblAlreadyFriend", QString());
  lblAlreadyFriend->setWordWrap(true);
  auto* already = new QHBoxLayout(pnlAlready);
  already->setContentsMargins(0, 0, 0, 0);
  already->addWidget(imgAlreadyFriend, 0, Qt::AlignTop);
  already->addWidget(lblAlreadyFriend, 1);
  // Only the friend branch of the constructor shows it again. While hidden it takes no room, and
  // the memo name moves up to the top.
  pnlAlready->hide();

  // Each label above its field: longer translations wrap instead of widening the dialog.
  lblMemoName->setWordWrap(true);
  lblGroup->setWordWrap(true);
  lblValid->setWordWrap(true);
  lblWaiting->setWordWrap(true);
  auto* grid = new QGridLayout(pnlBeforeAdd);
  grid->setContentsMargins(0, 12, 8, 4);
  grid->setVerticalSpacing(4);
  // Everything spans both columns except row 4, where the combo box takes the stretching column
  // and the link keeps its natural width.
  grid->addWidget(pnlAlready, 0, 0, 1, 2);
  grid->addWidget(lblMemoName, 1, 0, 1, 2);
  grid->addWidget(edtMemoName, 2, 0, 1, 2);
  grid->addWidget(lblGroup, 3, 0, 1, 2);
  grid->addWidget(cbxGroup, 4, 0);
  grid->addWidget(lblNewGroup, 4, 1);
  grid->addWidget(lblValid, 5, 0, 1, 2);
  grid->addWidget(memValid, 6, 0, 1, 2);
  grid->addWidget(lblWaiting, 7, 0, 1, 2);
  // Rows 6 and 8 take the spare height. With the message box hidden, the fields above still stay
  // together at the top instead of spreading over the panel.
  grid->setRowStretch(6, 1);
  grid->setRowStretch(8, 1);
  grid->setColumnStretch(0, 1);
  m_panels->addWidget(pnlBeforeAdd);
}

void TAddFriendForm::BuildAnswerPanel() {
  pnlBeforeAccept = new QWidget;
  pnlBeforeAccept->setObjectName(QStringLiteral("pnlBeforeAccept"));
  lblAdditInfo = addfriend::NewLabel(pnlBeforeAccept, "lblAdditInfo", QStringLiteral("请求加您为好友。"));
  memAdditInfo = new TLimitLengthDemo(pnlBeforeAccept);
  memAdditInfo->setObjectName(QStringLiteral("memAdditInfo"));
  memAdditInfo->SetLengthUnit(2);
  memAdditInfo->SetMaxLength(kMaxAdditInfoLength);
  // The box only shows the other side's message, which OnUserInvite fills in.
  memAdditInfo->setReadOnly(true);
  memAdditInfo->setTabChangesFocus(true);
  lblAdditInfo->setBuddy(memAdditInfo);
  rbAccept = new QRadioButton(QStringLiteral("同意并将对方加为好友"), pnlBeforeAccept);
  rbAccept->setObjectName(QStringLiteral("rbAccept"));
  // Both radio buttons have the same parent, so Qt lets only one of them be checked. This start
  // state matches the disabled reason box below.
  rbAccept->setChecked(true);
  rbRefuse = new QRadioButton(QStringLiteral("拒绝"), pnlBeforeAccept);
  rbRefuse->setObjectName(QStringLiteral("rbRefuse"));
  edtReason = new QLineEdit(pnlBeforeAccept);
  edtReason->setObjectName(QStringLiteral("edtReason"));
  edtReason->setMaxLength(kMaxReasonLength);
  edtReason->setEnabled(false);
  edtReason->setAccessibleName(QStringLiteral("拒绝理由"));
  skinseam::Attach(edtReason, QStringLiteral("EDIT"));
  // The reason box follows the refuse button from here on: checking rbAccept, by hand or from
  // OnUserInvite, switches rbRefuse off and so disables the box.
  connect(rbRefuse, &QRadioButton::toggled, edtReason, &QLineEdit::setEnabled);

  auto* layout = new QVBoxLayout(pnlBeforeAccept);
  layout->setContentsMargins(0, 12, 8, 4);
  layout->setSpacing(8);
  layout->addWidget(lblAdditInfo);
  layout->addWidget(memAdditInfo, 1);
  layout->addWidget(rbAccept);
  auto* refuse = new QHBoxLayout;
  refuse->addWidget(rbRefuse);
  refuse->addWidget(edtReason, 1);
  layout->addLayout(refuse);
  layout->addStretch(1);
  m_panels->addWidget(pnlBeforeAccept);
}

void TAddFriendForm::BuildFinishPanel() {
  pnlFinish = new QWidget;
  pnlFinish->setObjectName(QStringLiteral("pnlFinish"));
  imgOk = new QLabel(pnlFinish);
  imgOk->setObjectName(QStringLiteral("imgOk"));
  imgOk->setPixmap(addfriend::PicturePixmap(Pictures().App().MsgOk()));
  imgRefuse = new QLabel(pnlFinish);
  imgRefuse->setObjectName(QStringLiteral("imgRefuse"));
  imgRefuse->setPixmap(addfriend::PicturePixmap(Pictures().App().MsgError()));
  // Matches the start state of imgOk, which is left visible; from then on Finish shows exactly one
  // of the two.
  imgRefuse->hide();
  lblFinishPrompt = addfriend::NewLabel(pnlFinish, "lblFinishPrompt", QString());
  lblFinishPrompt->setWordWrap(true);
  // Lets the user select and copy the prompt, which may carry the other side's reason for
  // refusing.
  lblFinishPrompt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* grid = new QGridLayout(pnlFinish);
  grid->setContentsMargins(0, 24, 8, 4);
  // imgRefuse takes imgOk's place.
  grid->addWidget(imgOk, 0, 0, Qt::AlignTop);
  // Both pictures may share the cell because they are not shown together.
  grid->addWidget(imgRefuse, 0, 0, Qt::AlignTop);
  grid->addWidget(lblFinishPrompt, 0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
  m_panels->addWidget(pnlFinish);
}

// Called after the panels are built, since the handlers write to their widgets. Invitations,
// acceptances, refusals and new friends can also arrive through HandleEvent; the two group
// handlers and the reminder handler are reached from the bus alone.
void TAddFriendForm::Subscribe() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAddFriendForm::OnGroupAdded);
  bus.AddListener(this, &TAddFriendForm::OnGroupDestroyed);
  bus.AddListener(this, &TAddFriendForm::OnUserInvite);
  bus.AddListener(this, &TAddFriendForm::OnInviteAccepted);
  bus.AddListener(this, &TAddFriendForm::OnInviteRefused);
  bus.AddListener(this, &TAddFriendForm::OnUserAdded);
  bus.AddListener(this, &TAddFriendForm::OnAddFriendReminder);
}

// ---- openers ----

void TAddFriendForm::ShowAddFriend(TUser* user) {
  if (user == nullptr || user->IsMe()) return;
  // The open dialog keeps its panel and input; nothing here sets it back to the add panel.
  if (TAddFriendForm* open = FindAddFriendForm(user->GetUserID())) {
    TPalvoFormfn::ShowAndActivate(open);
    return;
  }
  auto* form = CreateForm<TAddFriendForm>(nullptr, TPanel::Add, user);
  TPalvoFormfn::ShowAndActivate(form);
}

// A dialog made without a user matches no id. Skipping closing dialogs lets a new one open for the
// same user before the old one is freed.
TAddFriendForm* TAddFriendForm::FindAddFriendForm(int64_t userId) {
  // The cast in the test relies on FindForm offering only widgets of the given class.
  QWidget* found = TQuarvVclfn::FindForm(TAddFriendForm::staticMetaObject, [userId](const QWidget* widget) {
    const auto* form = static_cast<const TAddFriendForm*>(widget);
    // A closed dialog only waits to be freed.
    return !form->m_closing && form->m_user != nullptr && form->m_user->GetUserID() == userId;
  });
  return static_cast<TAddFriendForm*>(found);
}

TAddFriendForm* TAddFriendForm::HandEvent(TUser* user, TQMsg& event) {
  if (user == nullptr || user->IsMe()) return nullptr;
  TAddFriendForm* form = FindAddFriendForm(user->GetUserID());
  if (form == nullptr) form = CreateForm<TAddFriendForm>(nullptr, TPanel::Add, user);
  // The event comes before the showing, so a new dialog appears on the panel the event calls for
  // and not briefly on the add panel. An event that does not concern the user still leaves the
  // dialog shown, with its state unchanged.
  form->HandleEvent(event);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

// ---- texts ----

QString TAddFriendForm::DisplayName() const {
  return m_user != nullptr ? m_user->GetDisplayName() : QString();
}

void TAddFriendForm::Translate() {
  // The base class goes first, so the texts that depend on the state are written last and stand.
  TBaseDialogForm::Translate();
  RefreshTexts();
}

void TAddFriendForm::FillLabels() {
  if (m_user == nullptr) return;
  QImage picture = m_user->GetBigAvatar().GetGPImage();
  // A user without a big avatar gets the default picture.
  if (picture.isNull()) picture = IconsForm().GetDefaultAvatar().GetGPImage();
  QImage bitmap(addfriend::kAvatarSide, addfriend::kAvatarSide, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it must be cleared before the avatar is drawn;
  // otherwise parts the drawing leaves out would show garbage.
  bitmap.fill(Qt::transparent);
  TPalvofn::DrawAvatarOnBitmap(picture, bitmap, QMargins());
  btnAvatar->setIcon(QIcon(QPixmap::fromImage(bitmap)));
  RefreshTexts();
}

// Reads the state and changes none of it, so it can run at any time and any number of times.
// Because the state is kept as enum values and not as finished texts, a change of language can
// rebuild every prompt and caption.
void TAddFriendForm::RefreshTexts() {
  const QString name = DisplayName();
  const TUser* me = WindowCtx().Me();
  // The name in the title is mine, not the other user's. Without a logged-in user the name part is
  // empty.
  setWindowTitle(
      reminder::FormatS(ResAddFriendFmt.Text(), {me != nullptr ? me->GetDisplayName() : QString()}));
  pbNickname->setText(name);
  pbNickname->update();

  // Sex and age only where the user's privacy lets me see them.
  QString sex = QStringLiteral("-");
  QString age = QStringLiteral("-");
  if (m_user != nullptr && m_user->IsProfileVisible()) {
    int value = m_user->BaseInfo().Sex;
    // A number outside the enum has no name to translate, so it counts as ustSecret.
    if (value < static_cast<int>(ustSecret) || value > static_cast<int>(ustWoman)) value = ustSecret;
    sex = Translator().TranslateEnumName(QuarvEnumInfo(ustSecret), value);
    // An age of 0 means unknown and keeps the dash; an age of 30 shows as 30.
    const int years = m_user->BaseInfo().GetAge();
    if (years != 0) age = QString::number(years);
  }
  lblSex->setText(reminder::FormatS(ResSexFmt.Text(), {sex}));
  lblAge->setText(reminder::FormatS(ResAgeFmt.Text(), {age}));

  edtMemoName->setPlaceholderText(ResMemoNamePlaceText.Text());
  edtReason->setPlaceholderText(ResReasonPlaceText.Text());
  // In the other modes these labels are left as they are.
  if (m_friendMode) {
    lblMemoName->setText(ResYourCanModifyRemarkName.Text());
    lblGroup->setText(ResModifyGroup.Text());
    lblAlreadyFriend->setText(reminder::FormatS(ResAlreadyFriendCannotRepeatAddFmt.Text(), {name}));
  }

  // Stays empty for TOutcome::None, which also clears the prompt of an earlier outcome when a new
  // request comes in.
  QString prompt;
  switch (m_outcome) {
    case TOutcome::None:
      break;
    case TOutcome::RequestSent:
      prompt = ResAddFriendRequestSendOk.Text();
      break;
    case TOutcome::RequestSentWaitConfirm:
      prompt = ResAddFriendRequestSendOkWaitConfirm.Text();
      break;
    case TOutcome::RefusedByOther:
      prompt = ResRefuseAddFriendRequest.Text();
      // The reason goes on a second line. Without one, as for a user who refuses everyone, the
      // first line stands alone.
      if (!m_refuseReason.isEmpty())
        prompt += QStringLiteral("\r\n") + reminder::FormatS(ResRefuseReasonFmt.Text(), {m_refuseReason});
      break;
    case TOutcome::NowFriends:
      prompt = reminder::FormatS(ResAlreadyFriendFmt.Text(), {name});
      break;
    case TOutcome::AcceptedByOther:
      prompt = ResAgreeAddFriendRequst.Text();
      break;
    case TOutcome::RefusedByMe:
      prompt = reminder::FormatS(ResAlreadyRefuseAdddFriendRequestFmt.Text(), {name});
      break;
  }
  lblFinishPrompt->setText(prompt);

  btnOk->setText(m_okCaption == TOkCaption::Next ? AppStr().NextStepBtnCaption : AppStr().FinishedBtnCaption);
  switch (m_cancelCaption) {
    case TCancelCaption::Cancel:
      btnCancel->setText(AppStr().CancelBtnCaption);
      break;
    case TCancelCaption::Ok:
      btnCancel->setText(AppStr().OKBtnCaption);
      break;
    case TCancelCaption::Close:
      btnCancel->setText(AppStr().CloseBtnCaption);
      break;
    case TCancelCaption::Finished:
      btnCancel->setText(AppStr().FinishedBtnCaption);
      break;
    case TCancelCaption::StartSession:
      btnCancel->setText(ResStartSessoin.Text());
      break;
  }
}

// ---- state ----

void TAddFriendForm::ShowPanel(TPanel panel) {
  // Changes the panel only. Buttons keep their state, so a caller that needs others must also call
  // SetButtonState.
  m_panel = panel;
  switch (panel) {
    case TPanel::Add:
      m_panels->setCurrentWidget(pnlBeforeAdd);
      break;
    case TPanel::Answer:
      m_panels->setCurrentWidget(pnlBeforeAccept);
      break;
    case TPanel::Finish:
      m_panels->setCurrentWidget(pnlFinish);
      break;
  }
}

// The cancel caption is more than a text: btnCancelClicked reads it to decide whether a chat
// opens. RefreshTexts runs last because it puts the stored captions on the buttons.
void TAddFriendForm::SetButtonState(TOkCaption ok, bool okShown, bool okEnabled, TCancelCaption cancel) {
  m_okCaption = ok;
  m_cancelCaption = cancel;
  btnOk->setVisible(okShown);
  btnOk->setEnabled(okEnabled);
  btnCancel->setEnabled(true);
  // Enter presses the button that can be pressed.
  const bool okUsable = okShown && okEnabled;
  // Worked out from the arguments and not from isVisible(), which is false as long as the dialog
  // itself is not on screen, as in HandEvent. An OK button shown but disabled, as after a request
  // to a user who allows anyone, makes btnCancel the default.
  btnOk->setDefault(okUsable);
  btnCancel->setDefault(!okUsable);
  RefreshTexts();
}

// Leaves the buttons alone, so callers follow it with SetButtonState. A call without a reason
// erases the reason of an earlier refusal.
void TAddFriendForm::Finish(TOutcome outcome, const QString& reason) {
  m_outcome = outcome;
  m_refuseReason = reason;
  // Only a refusal by the other side gets the error picture; my own refusal shows the OK picture
  // like the remaining outcomes.
  const bool refused = outcome == TOutcome::RefusedByOther;
  imgOk->setVisible(!refused);
  imgRefuse->setVisible(refused);
  lblWaiting->hide();
  ShowPanel(TPanel::Finish);
  RefreshTexts();
}

void TAddFriendForm::FillGroups() {
  cbxGroup->clear();
  const TRefFriendGroupList& groups = WindowCtx().MyFriendGroups();
  for (int i = 0; i < groups.GetCount(); ++i) {
    const TFriendGroup* group = groups.GetItem(i);
    // The group's ID travels as item data, so lookups go by ID and two groups of the same name
    // stay distinct.
    cbxGroup->addItem(group->Name, QVariant::fromValue<qlonglong>(group->ID));
  }
  // With no groups the index stays at -1, and ChosenGroupId then reports 0.
  if (cbxGroup->count() > 0) cbxGroup->setCurrentIndex(0);
}

// An ID the combo box does not hold leaves the present choice as it is.
void TAddFriendForm::SelectGroup(int64_t groupId) {
  const int index = cbxGroup->findData(QVariant::fromValue<qlonglong>(groupId));
  if (index >= 0) cbxGroup->setCurrentIndex(index);
}

// ApplyFriendChanges takes 0 as no move; AddOrAnswer passes the 0 on to the sender.
int64_t TAddFriendForm::ChosenGroupId() const {
  const int index = cbxGroup->currentIndex();
  if (index < 0) return 0;
  const int64_t id = cbxGroup->itemData(index).toLongLong();
  // Only a group that is still mine.
  return WindowCtx().MyFriendGroups().FindByID(id) != nullptr ? id : 0;
}

// ---- the buttons ----

void TAddFriendForm::btnOkClicked() {
  // Without a user there is nobody to send to, and the press does nothing.
  if (m_user == nullptr) return;
  // The finish panel sends nothing: it closes even offline.
  if (m_panel == TPanel::Finish) {
    close();
    return;
  }
  // Offline, the dialog stays open with its input unchanged, so the user can press OK again later.
  if (!TPalvoFormfn::CheckOnline(this)) return;
  if (m_panel == TPanel::Add) {
    if (m_friendMode) {
      // Changes to a friend have no outcome to report, so the dialog closes without the finish
      // panel.
      ApplyFriendChanges();
      close();
    } else {
      AddOrAnswer();
    }
    return;
  }
  // The answer panel.
  if (rbAccept->isChecked()) {
    // Group and memo name are chosen on the add panel; the next OK accepts.
    lblWaiting->hide();
    // m_pendingRequest stays true, and this is what makes the next OK take the accepting branch of
    // AddOrAnswer. The buttons need no change: OnUserInvite has already set them to next and
    // cancel.
    ShowPanel(TPanel::Add);
    // AddOrAnswer does this again before accepting; the second call finds nothing and saves
    // nothing unless the user was blocked in between.
    RemoveFromBlockedList();
    edtMemoName->setFocus();
  } else if (rbRefuse->isChecked()) {
    // The reason may be empty; nothing here requires one.
    WindowCtx().CmdSenders().User().RefuseFriendInvite(m_user->BaseInfo().Nickname,
                                                       edtReason->text().trimmed(), m_user->GetUserID());
    // The request is answered, so a later OK can no longer accept it.
    m_pendingRequest = false;
    Finish(TOutcome::RefusedByMe);
    // OK disappears and btnCancel, now captioned as finished, becomes the default; it only closes
    // the dialog.
    SetButtonState(TOkCaption::Finished, false, false, TCancelCaption::Finished);
  }
}

// Sends only what differs: the memo name and the group are compared and sent separately, and an
// untouched dialog sends nothing.
void TAddFriendForm::ApplyFriendChanges() {
  TCmdSenders& senders = WindowCtx().CmdSenders();
  const int64_t userId = m_user->GetUserID();
  const QString memo = edtMemoName->text().trimmed();
  // Against what the box showed: a stored name longer than the box allows is
  // not cut down unless the user edits it.
  if (memo != m_shownMemoName.trimmed()) {
    senders.User().ChangeFriendMemoName(userId, memo);
    // My own change shows at once.
    m_user->MemoName = memo;
    // Comes after the assignment, so listeners that read the user on this notice find the new
    // name.
    WindowCtx().SendUserBaseInfoChanged(userId, TUserBaseInfoTypeSet{ubiMemoName});
  }
  const int64_t chosen = ChosenGroupId();
  const TFriendGroup* holder = WindowCtx().MyFriendGroups().FindGroupOfUser(userId);
  // No move without a chosen group, for a friend in none of my groups, or when both are the same:
  // holder 5 and chosen 5 send nothing, holder 5 and chosen 7 send a move from 5 to 7.
  if (chosen != 0 && holder != nullptr && holder->ID != chosen)
    senders.Group().MoveUserTo(gtFriendGroup, holder->ID, chosen, userId);
}

void TAddFriendForm::AddOrAnswer() {
  TUserCmdSender& sender = WindowCtx().CmdSenders().User();
  const int64_t userId = m_user->GetUserID();
  const QString nickname = m_user->BaseInfo().Nickname;
  const QString memo = edtMemoName->text().trimmed();
  // Accepting comes before the look at AuthType and returns: how the user handles incoming
  // requests does not matter when the request is theirs.
  if (m_pendingRequest) {
    RemoveFromBlockedList();
    lblWaiting->show();
    sender.AcceptFriendInvite(nickname, ChosenGroupId(), userId);
    // Unlike in ApplyFriendChanges, an empty box sends nothing here, so a memo name already stored
    // stays.
    if (!memo.isEmpty()) {
      sender.ChangeFriendMemoName(userId, memo);
      m_user->MemoName = memo;
      WindowCtx().SendUserBaseInfoChanged(userId, TUserBaseInfoTypeSet{ubiMemoName});
    }
    m_pendingRequest = false;
    // Shown without waiting for the server. When OnUserAdded arrives for the same user, it sets
    // the same outcome again.
    Finish(TOutcome::NowFriends);
    SetButtonState(TOkCaption::Finished, true, true, TCancelCaption::StartSession);
    return;
  }
  // The user's setting decides whether a request goes out at all and which outcome is shown.
  switch (m_user->BaseInfo().AuthType) {
    case ateAllowAll:
    case ateNeedCheck: {
      RemoveFromBlockedList();
      lblWaiting->show();
      sender.AddFriend(nickname, memValid->toPlainText().trimmed(), memo, ChosenGroupId(), userId);
      const bool allowAll = m_user->BaseInfo().AuthType == ateAllowAll;
      // A provisional outcome: OnInviteAccepted, OnInviteRefused or OnUserAdded replaces it when
      // the event comes while the dialog is open.
      Finish(allowAll ? TOutcome::RequestSent : TOutcome::RequestSentWaitConfirm);
      // OK is never usable here: disabled for a user who allows anyone, hidden for one who checks
      // requests. The cancel button, captioned as OK, is the default and only closes.
      SetButtonState(TOkCaption::Next, allowAll, false, TCancelCaption::Ok);
      break;
    }
    case ateDisallowAll:
      // Nobody may add this user: nothing goes out.
      Finish(TOutcome::RefusedByOther);
      // The blocked list is left alone in this case, since no request is made.
      SetButtonState(TOkCaption::Next, false, false, TCancelCaption::Close);
      break;
  }
}

void TAddFriendForm::btnCancelClicked() {
  // Tests the stored enum and not the button's text, so the language in force makes no difference.
  if (m_cancelCaption == TCancelCaption::StartSession && m_user != nullptr)
    TPalvoFormfn::OpenPrivateChat(m_user);
  close();
}

void TAddFriendForm::lblNewGroupClick() {
  const TUser* me = WindowCtx().Me();
  QString name;
  const QString caption =
      reminder::FormatS(ImStr().AddGroupFmt, {me != nullptr ? me->GetDisplayName() : QString()});
  // A cancelled input box ends the method before anything is sent.
  if (!TInputQueryForm::InputQuery(this, caption, ImStr().PleaseInputNewGroupName, kMaxGroupNameLength,
                                   ImStr().GroupNameCannotEmptyRepeatInput, name)) {
    return;
  }
  // The combo box is not touched here. OnGroupAdded adds the group and selects it once it is in my
  // list.
  WindowCtx().CmdSenders().User().CreateFriendGroup(name);
}

void TAddFriendForm::RemoveFromBlockedList() {
  TMyConfig* config = CurrentMyConfig();
  // Without a configuration there is no list to change, and the request or acceptance goes on
  // regardless.
  if (config == nullptr || m_user == nullptr) return;
  TQuarvStrList& blocked = config->FriendMgrInfo().ShieldMsgUserCodes();
  // The list holds ids as decimal text: the id 1024 is looked up as "1024".
  const QString code = QString::number(m_user->GetUserID());
  bool changed = false;
  // Every copy goes: one left behind would still block the user.
  for (int index = blocked.IndexOf(code); index >= 0; index = blocked.IndexOf(code)) {
    // The search starts afresh after each deletion because the later entries move up. With 7,
    // 1024, 9, 1024 it deletes index 1, then index 2 of the shortened list, and then finds no
    // more.
    blocked.Delete(index);
    changed = true;
  }
  if (changed) config->Save();
}

// Plays only when sounds as a whole are not disabled and the system message sound is on. Requests,
// refusals and new friends use it; OnInviteAccepted stays silent.
void TAddFriendForm::PlaySystemSound() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const TSysSoundInfo& sounds = config->SysSoundInfo();
  if (!sounds.DisableAllSounds && sounds.SysMsgSoundEnabled) reminder::PlaySoundOnce(sounds.SysMsgSoundFile);
}

// ---- window events ----

void TAddFriendForm::DoClose(TCloseAction& action) {
  TBaseDialogForm::DoClose(action);
  // The base class may change the action, so it is read after that call. Only a dialog about to be
  // freed is marked; with another action it stays findable and is used again.
  if (action == caFree) m_closing = true;
}

void TAddFriendForm::keyPressEvent(QKeyEvent* event) {
  // Escape closes the dialog and nothing else (no chat opens).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    close();
    return;
  }
  // Other keys, Escape with a modifier included, are left to the base class.
  TBaseDialogForm::keyPressEvent(event);
}

void TAddFriendForm::changeEvent(QEvent* event) {
  TBaseDialogForm::changeEvent(event);
  // ActivationChange also comes when the window loses activation; isActiveWindow() lets only the
  // gain through.
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_user == nullptr) return;
  // Looking at the dialog answers the user's pending friend reminder.
  if (auto* reminders = GuiServices().Get<IReminderManager>())
    reminders->PopReminder(m_user, TUIAddFriendReminderMsg::StaticClassInfo(), false);
}

// ---- bus events ----

void TAddFriendForm::HandleEvent(TQMsg& event) {
  // The first matching type wins and other messages are ignored. Each handler checks group type
  // and user itself, so the same checks apply to bus events and to events handed in directly.
  if (auto* invite = dynamic_cast<TGroupUserInviteMsg*>(&event)) {
    OnUserInvite(*invite);
  } else if (auto* accepted = dynamic_cast<TGroupUserInviteAcceptedMsg*>(&event)) {
    OnInviteAccepted(*accepted);
  } else if (auto* refused = dynamic_cast<TGroupUserInviteRefusedMsg*>(&event)) {
    OnInviteRefused(*refused);
  } else if (auto* added = dynamic_cast<TGroupUserAddedMsg*>(&event)) {
    OnUserAdded(*added);
  }
}

// Compares pointers, which relies on the registry returning the same object for the same user.
// Empty XML is ruled out first, so the registry is not asked about it.
bool TAddFriendForm::IsThisUser(const QString& userXml) const {
  return m_user != nullptr && !userXml.isEmpty() &&
         WindowCtx().AllUsers().GetOrCreateFromXml(userXml) == m_user;
}

void TAddFriendForm::OnGroupAdded(TGroupAddedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  const TFriendGroup* group = WindowCtx().MyFriendGroups().FindByID(msg.GroupID);
  // A group that is not in my list has no name to show, so it is ignored.
  if (group == nullptr) return;
  // A repeated event adds no second entry, but the group is still selected below.
  if (cbxGroup->findData(QVariant::fromValue<qlonglong>(group->ID)) < 0)
    cbxGroup->addItem(group->Name, QVariant::fromValue<qlonglong>(group->ID));
  SelectGroup(group->ID);
}

void TAddFriendForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtFriendGroup) return;
  const TRefFriendGroupList& groups = WindowCtx().MyFriendGroups();
  bool chosenGone = false;
  // Runs backwards, because removing an entry moves up only those after it, which have already
  // been checked.
  for (int i = cbxGroup->count() - 1; i >= 0; --i) {
    const int64_t id = cbxGroup->itemData(i).toLongLong();
    // The destroyed group goes even while my list still names it.
    if (id != msg.GroupID && groups.FindByID(id) != nullptr) continue;
    // Must be read before the removal, which changes the current index. Once true it stays true,
    // even if the combo box has moved on to a neighbour.
    chosenGone = chosenGone || i == cbxGroup->currentIndex();
    cbxGroup->removeItem(i);
  }
  // The combo box would move to a neighbour; without a choice the first is chosen.
  if ((chosenGone || cbxGroup->currentIndex() < 0) && cbxGroup->count() > 0) cbxGroup->setCurrentIndex(0);
}

void TAddFriendForm::OnUserInvite(TGroupUserInviteMsg& msg) {
  if (msg.GroupType != gtFriendGroup || !IsThisUser(msg.SrcUserXml)) return;
  PlaySystemSound();
  // Kept until the request is answered or the friendship is reported; AddOrAnswer depends on it to
  // accept instead of sending a request of its own.
  m_pendingRequest = true;
  m_outcome = TOutcome::None;
  memAdditInfo->setPlainText(msg.Reason);
  // The text is set whole first and then cut to the limit given in BuildAnswerPanel.
  memAdditInfo->CutToLimit();
  // The add panel comes next if the user accepts, and an acceptance sends no verification message,
  // so its fields go.
  lblValid->hide();
  memValid->hide();
  lblWaiting->hide();
  // Undoes a refusal chosen for an earlier request; through the toggled signal this also disables
  // the reason box.
  rbAccept->setChecked(true);
  ShowPanel(TPanel::Answer);
  // The answer needs OK, whatever panel showed before.
  SetButtonState(TOkCaption::Next, true, true, TCancelCaption::Cancel);
}

void TAddFriendForm::OnInviteAccepted(TGroupUserInviteAcceptedMsg& msg) {
  if (msg.GroupType != gtFriendGroup || m_user == nullptr || msg.UserID != m_user->GetUserID()) return;
  // Draws the avatar, sex and age again, since what the profile lets me see may have changed.
  FillLabels();
  Finish(TOutcome::AcceptedByOther);
  SetButtonState(TOkCaption::Finished, true, true, TCancelCaption::StartSession);
}

void TAddFriendForm::OnInviteRefused(TGroupUserInviteRefusedMsg& msg) {
  if (msg.GroupType != gtFriendGroup || m_user == nullptr || msg.UserID != m_user->GetUserID()) return;
  PlaySystemSound();
  // Replaces the waiting outcome; RefreshTexts appends the reason when there is one.
  Finish(TOutcome::RefusedByOther, msg.Reason);
  SetButtonState(TOkCaption::Next, false, false, TCancelCaption::Ok);
}

void TAddFriendForm::OnUserAdded(TGroupUserAddedMsg& msg) {
  if (msg.GroupType != gtFriendGroup || !IsThisUser(msg.UserXml)) return;
  PlaySystemSound();
  // The friendship exists, so there is no request left to accept.
  m_pendingRequest = false;
  Finish(TOutcome::NowFriends);
  SetButtonState(TOkCaption::Finished, true, true, TCancelCaption::StartSession);
}

void TAddFriendForm::OnAddFriendReminder(TUIAddFriendReminderMsg& msg) {
  // Activating the dialog brings changeEvent into play, which then takes the reminder away.
  if (m_user != nullptr && msg.GroupOrUser == m_user) TPalvoFormfn::ShowAndActivate(this);
}

// The registered creator has no user to give. Such a dialog shows an empty name, matches no friend
// event, and its OK does nothing; the null checks on m_user make this possible.
QUARV_REGISTER_FORM_CLASS(TAddFriendForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TAddFriendForm>(owner, TAddFriendForm::TPanel::Add, nullptr);
});

}  // namespace quarv
