/*
 * Shows one user's basic profile and, when it is the user's own, sends the edited attributes.
 * LoadOptions fills the fields from the base info and picks the editable or read-only look.
 * IsModified and SaveOptions compare the fields with that same base info by the same rules, so an
 * unchanged page sends nothing. CheckOptions must pass before SaveOptions, which doesn't validate.
 * While fields are being filled, m_loading holds back the QR code, which is then drawn once at the
 * end. Change messages from the bus lead back to LoadOptions or to a redraw.
 */
#include "quarv/UserInfoBasicFram.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "LinkLabel.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexUser.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The skin section of fields that cannot be edited (the account field's look).
const QString kReadOnlySection = QStringLiteral("UserInfoReadOnlyEdit");
// The height of the signature memo: three lines.
constexpr int kSignHeight = 52;
// The picker's first day stands for "no birthday" (TDateTime 0).
const QDate kNoBirthday(1899, 12, 30);

// Tests for empty only, so callers trim first where a text of blanks should show the mark.
QString OrMark(const QString& text) {
  return text.isEmpty() ? QString(QChar(TUserInfoBasicFrame::kEmptyMark)) : text;
}

// Trims both sides, so a typed "555 " equals a stored "555" and stray blanks don't count as a
// change.
bool Differs(const QLineEdit* edit, const QString& stored) {
  return edit->text().trimmed() != stored.trimmed();
}

// The whole part of the value counts days: 36526.0 and 36526.75 are the same day. The picker
// yields midnight, so a stored time of day must not look like an edit.
bool SameDay(double a, double b) { return std::floor(a) == std::floor(b); }

// A value out of range falls back to ustSecret. The result serves as a drop-down index, so the
// items must follow the enum's values.
int SexIndex(int sex) { return sex >= ustSecret && sex <= ustWoman ? sex : ustSecret; }

}  // namespace

// Builds the fields for both uses of the page. It starts out editable; LoadOptions sets the proper
// mode once there is a user.
TUserInfoBasicFrame::TUserInfoBasicFrame(QWidget* owner) : TBaseUserInfoFrame(owner) {
  setObjectName(QStringLiteral("UserInfoBasicFrame"));
  const auto label = [this](const char* name) {
    auto* made = new QLabel(pnlFrameClient);
    made->setObjectName(QLatin1String(name));
    return made;
  };
  const auto edit = [this](const char* name, int maxLength) {
    auto* made = new QLineEdit(pnlFrameClient);
    made->setObjectName(QLatin1String(name));
    // A maxLength of 0 leaves Qt's default limit; it is passed for fields nobody can type in.
    if (maxLength > 0) made->setMaxLength(maxLength);
    return made;
  };
  // Created in the order Tab walks them.
  lblNickname = label("lblNickname");
  edtNickname = edit("edtNickname", kMaxNickname);
  lblAccountName = label("lblAccountName");
  edtAccountName = edit("edtAccountName", 0);
  lblSign = label("lblSign");
  memSign = new QPlainTextEdit(pnlFrameClient);
  memSign->setObjectName(QStringLiteral("memSign"));
  memSign->setFixedHeight(kSignHeight);
  // Otherwise Tab would type a tab character into the memo and hold the focus there.
  memSign->setTabChangesFocus(true);
  memSign->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lblSex = label("lblSex");
  cbxSex = new QComboBox(pnlFrameClient);
  cbxSex->setObjectName(QStringLiteral("cbxSex"));
  edtSex = edit("edtSex", 0);
  lblBirthday = label("lblBirthday");
  dtpBirthday = new QDateEdit(pnlFrameClient);
  dtpBirthday->setObjectName(QStringLiteral("dtpBirthday"));
  dtpBirthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  dtpBirthday->setCalendarPopup(true);
  // QDateEdit shows its special value text when the date equals the minimum, so this first day
  // doubles as the empty state and appears as "-".
  dtpBirthday->setMinimumDate(kNoBirthday);
  dtpBirthday->setSpecialValueText(QString(QChar(kEmptyMark)));
  dtpBirthday->installEventFilter(this);
  edtBirthday = edit("edtBirthday", 0);
  lblMobile = label("lblMobile");
  edtMobile = edit("edtMobile", kMaxPhone);
  lblTelephone = label("lblTelephone");
  edtTelephone = edit("edtTelephone", kMaxPhone);
  lblFax = label("lblFax");
  edtFax = edit("edtFax", kMaxPhone);
  lblEmail = label("lblEmail");
  edtEmail = edit("edtEmail", kMaxEmail);
  lblHomepage = label("lblHomepage");
  edtHomepage = edit("edtHomepage", kMaxHomepage);
  lblAddress = label("lblAddress");
  edtAddress = edit("edtAddress", kMaxAddress);
  lblCompany = label("lblCompany");
  edtCompany = edit("edtCompany", 0);
  lblPubGroup = label("lblPubGroup");
  edtPubGroup = edit("edtPubGroup", 0);
  lblJob = label("lblJob");
  edtJob = edit("edtJob", kMaxJob);
  lblSipNum = label("lblSipNum");
  edtSipNum = edit("edtSipNum", 0);
  lblChangePassword = new TLinkLabel(QString(), pnlFrameClient);
  lblChangePassword->setObjectName(QStringLiteral("lblChangePassword"));
  imgBarCode = new QLabel(pnlFrameClient);
  imgBarCode->setObjectName(QStringLiteral("imgBarCode"));
  imgBarCode->setFixedSize(kBarCodeSize, kBarCodeSize);

  // SetReadOnly switches the read-only state of the other fields, so these keep theirs on the
  // user's own page too.
  for (QLineEdit* fixed :
       {edtNickname, edtAccountName, edtCompany, edtPubGroup, edtJob, edtSipNum, edtSex, edtBirthday}) {
    fixed->setReadOnly(true);
    skinseam::Attach(fixed, kReadOnlySection);
  }
  // Labels name their fields for screen readers and take them to the field with Alt.
  const std::pair<QLabel*, QWidget*> buddies[] = {
      {lblNickname, edtNickname},   {lblAccountName, edtAccountName},
      {lblSign, memSign},           {lblSex, cbxSex},
      {lblBirthday, dtpBirthday},   {lblMobile, edtMobile},
      {lblTelephone, edtTelephone}, {lblFax, edtFax},
      {lblEmail, edtEmail},         {lblHomepage, edtHomepage},
      {lblAddress, edtAddress},     {lblCompany, edtCompany},
      {lblPubGroup, edtPubGroup},   {lblJob, edtJob},
      {lblSipNum, edtSipNum}};
  for (const auto& [text, field] : buddies) text->setBuddy(field);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  // The span counts the field's columns without the label: a span of 3 from column 0 puts the
  // label in column 0 and the field in columns 1 to 3.
  const auto pair = [grid](int row, int column, QLabel* text, QWidget* field, int span = 1) {
    grid->addWidget(text, row, column);
    grid->addWidget(field, row, column + 1, 1, span);
  };
  pair(0, 0, lblNickname, edtNickname);
  pair(0, 2, lblAccountName, edtAccountName);
  pair(1, 0, lblSign, memSign, 3);
  pair(2, 0, lblSex, cbxSex);
  // Shares the cell with cbxSex, as edtBirthday does with dtpBirthday below. SetReadOnly must keep
  // one of each two hidden, or they would overlap.
  grid->addWidget(edtSex, 2, 1);
  pair(2, 2, lblBirthday, dtpBirthday);
  grid->addWidget(edtBirthday, 2, 3);
  pair(3, 0, lblMobile, edtMobile);
  pair(3, 2, lblTelephone, edtTelephone);
  pair(4, 0, lblFax, edtFax);
  pair(4, 2, lblEmail, edtEmail);
  pair(5, 0, lblHomepage, edtHomepage, 3);
  pair(6, 0, lblAddress, edtAddress, 3);
  pair(7, 0, lblCompany, edtCompany);
  pair(7, 2, lblPubGroup, edtPubGroup);
  pair(8, 0, lblJob, edtJob);
  pair(8, 2, lblSipNum, edtSipNum);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblChangePassword, 0, Qt::AlignBottom);
  bottom->addStretch(1);
  bottom->addWidget(imgBarCode);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 8, 12, 4);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(bottom);
  skinseam::Attach(pnlFrameClient, QStringLiteral("WHITEPANEL"));

  QWidget* previous = nullptr;
  // Each call links two neighbours, so the list must hold the fields in walking order. Qt passes
  // over the hidden ones.
  for (QWidget* field : std::initializer_list<QWidget*>{edtNickname, edtAccountName, memSign, cbxSex, edtSex,
                                                        dtpBirthday, edtBirthday, edtMobile, edtTelephone,
                                                        edtFax, edtEmail, edtHomepage, edtAddress, edtCompany,
                                                        edtPubGroup, edtJob, edtSipNum, lblChangePassword}) {
    if (previous != nullptr) setTabOrder(previous, field);
    previous = field;
  }

  // LoadOptions changes many fields in a row; without the flag each change would draw a code from
  // a mix of old and new values.
  const auto redraw = [this] {
    if (!m_loading) RedrawBarCode();
  };
  for (QLineEdit* field : {edtMobile, edtTelephone, edtFax, edtEmail, edtHomepage, edtAddress})
    connect(field, &QLineEdit::textChanged, this, redraw);
  connect(cbxSex, &QComboBox::currentIndexChanged, this, redraw);
  connect(dtpBirthday, &QDateEdit::dateChanged, this, redraw);
  connect(memSign, &QPlainTextEdit::textChanged, this, [this, redraw] {
    // The memo has no length limit of its own.
    const QString text = memSign->toPlainText();
    if (text.size() > kMaxSign) {
      // Without the blocker, setPlainText would start this handler again from within itself. It
      // also puts the cursor at the start, hence the move to the end. A pasted text of 130
      // characters keeps its first 100.
      const QSignalBlocker blocker(memSign);
      memSign->setPlainText(text.left(kMaxSign));
      memSign->moveCursor(QTextCursor::End);
    }
    redraw();
  });
  connect(lblChangePassword, &TLinkLabel::Clicked, this, [this] { TPalvofn::OpenChangePasswordPage(this); });
  WindowCtx().Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(
      this, [this](TUIIMUserBaseInfoChangedMsg& msg) { OnUserBaseInfoChanged(msg); });
  SetReadOnly(false);
}

TUserInfoBasicFrame::~TUserInfoBasicFrame() = default;

QString TUserInfoBasicFrame::GetTitle() { return AppStr().BasicInfoTitle; }

void TUserInfoBasicFrame::Translate() {
  lblNickname->setText(QStringLiteral("姓　　名:"));
  lblAccountName->setText(QStringLiteral("帐　　号:"));
  lblSign->setText(QStringLiteral("签　　名:"));
  lblSex->setText(QStringLiteral("性　　别:"));
  lblAddress->setText(QStringLiteral("地　　址:"));
  lblBirthday->setText(QStringLiteral("生　　日:"));
  lblMobile->setText(QStringLiteral("手　　机:"));
  lblTelephone->setText(QStringLiteral("电　　话:"));
  lblCompany->setText(QStringLiteral("企　　业:"));
  lblPubGroup->setText(QStringLiteral("部　　门:"));
  lblJob->setText(QStringLiteral("职　　务:"));
  lblFax->setText(QStringLiteral("传　　真:"));
  lblHomepage->setText(QStringLiteral("网　　址:"));
  lblEmail->setText(QStringLiteral("电子邮箱:"));
  lblSipNum->setText(QStringLiteral("SIP 电话:"));
  lblChangePassword->setText(QStringLiteral("修改密码"));
  imgBarCode->setToolTip(QStringLiteral("扫一扫"));
  ResDateMoreThanTodayRepeatInput.SetText(QStringLiteral("日期超过今天了，请重新输入。"));
  TBaseUserInfoFrame::Translate();
  Translator().TranslateComboBox(cbxSex, QuarvEnumInfo(TUserSexType{}));
  // This is a copy of the chosen item's text, so it must be renewed after the items change
  // language.
  edtSex->setText(cbxSex->currentText());
}

// LoadOptions calls this on each load, and a page can be given one user after another. Both modes
// must therefore undo each other completely, including the skin section attached to the fields.
void TUserInfoBasicFrame::SetReadOnly(bool readOnly) {
  lblChangePassword->setVisible(!readOnly);
  cbxSex->setVisible(!readOnly);
  edtSex->setVisible(readOnly);
  dtpBirthday->setVisible(!readOnly);
  edtBirthday->setVisible(readOnly);
  for (QLineEdit* field : {edtMobile, edtTelephone, edtFax, edtEmail, edtHomepage, edtAddress}) {
    field->setReadOnly(readOnly);
    if (readOnly) {
      skinseam::Attach(field, kReadOnlySection);
    } else {
      skinseam::Detach(field);
    }
  }
  memSign->setReadOnly(readOnly);
  if (readOnly) {
    skinseam::Attach(memSign, kReadOnlySection);
  } else {
    skinseam::Detach(memSign);
  }
}

void TUserInfoBasicFrame::LoadOptions() {
  TUser* user = User();
  // Without a user the page keeps what it shows.
  if (user == nullptr) return;
  m_loading = true;
  const TUserBaseInfo& b = user->BaseInfo();
  const bool mine = IsMine();
  SetReadOnly(!mine);
  edtNickname->setText(OrMark(b.Nickname.trimmed()));
  edtAccountName->setText(user->GetMaskedAccountName());
  memSign->setPlainText(b.Sign);
  cbxSex->setCurrentIndex(SexIndex(b.Sex));
  // Copied from the drop-down, so the index must be set first.
  edtSex->setText(cbxSex->currentText());
  edtAddress->setText(b.Address);
  // Zero or less means no birthday: the picker then gets its minimum date, and the text field gets
  // the mark directly.
  const bool hasBirthday = b.Birthday > 0;
  const QDate birthday = hasBirthday ? DateTimeToQDateTime(b.Birthday).date() : kNoBirthday;
  dtpBirthday->setDate(birthday);
  edtBirthday->setText(hasBirthday ? birthday.toString(QStringLiteral("yyyy-MM-dd")) : OrMark(QString()));
  edtMobile->setText(b.Mobile);
  edtTelephone->setText(b.Telephone);
  edtCompany->setText(OrMark(TPalvofn::GetUserPubGroupsText(user)));
  edtPubGroup->setText(OrMark(TPalvofn::GetPubGroupPathText(user)));
  edtJob->setText(OrMark(b.Job.trimmed()));
  edtFax->setText(b.Fax);
  edtHomepage->setText(b.Homepage);
  edtEmail->setText(b.Email);
  edtSipNum->setText(OrMark(b.SipNum.trimmed()));
  // The mark fills editable fields only on another user's page: on the user's own, "-" would count
  // as typed text and be sent on saving. The fixed fields above can take it on both, since
  // SaveOptions doesn't read them.
  if (!mine) {
    for (QLineEdit* field : pnlFrameClient->findChildren<QLineEdit*>()) {
      if (field->text().isEmpty()) field->setText(OrMark(QString()));
    }
    const bool noSign = b.Sign.isEmpty();
    if (noSign) memSign->setPlainText(OrMark(QString()));
    memSign->setVerticalScrollBarPolicy(noSign ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  } else {
    memSign->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  // Long texts show from their start.
  for (QLineEdit* field : pnlFrameClient->findChildren<QLineEdit*>()) field->setCursorPosition(0);
  m_loading = false;
  // Called directly rather than left to the field signals: those were held back during the load,
  // and fields that already had the same text send none.
  RedrawBarCode();
}

// Line breaks are removed without a space in their place: "Hello", a break and "world" become
// "Helloworld".
QString TUserInfoBasicFrame::SignText(const QString& typed) {
  QString sign = typed;
  sign.remove(QLatin1Char('\r'));
  sign.remove(QLatin1Char('\n'));
  return sign.trimmed();
}

// The result is a whole number of days because the time is midnight: 1899-12-30 gives 0, meaning
// none, and 2000-01-01 gives 36526.
double TUserInfoBasicFrame::BirthdayValue() const {
  const QDate date = dtpBirthday->date();
  return date <= kNoBirthday ? 0.0 : QDateTimeToDateTime(QDateTime(date, QTime(0, 0)));
}

// Stops at the first wrong field and names it through the two output parameters, which stay
// untouched when the check passes. Another user's page has nothing to check.
bool TUserInfoBasicFrame::CheckOptions(QWidget*& focusControl, QString& message) {
  if (!IsMine()) return true;
  const QDate today = DateTimeToQDateTime(WindowCtx().ServerNow()).date();
  // Today itself is allowed: if ServerNow falls on 2024-05-10, that date passes and 2024-05-11 is
  // refused.
  if (BirthdayValue() > 0 && dtpBirthday->date() > today) {
    focusControl = dtpBirthday;
    message = ResDateMoreThanTodayRepeatInput.Text();
    return false;
  }
  const QString email = edtEmail->text().trimmed();
  // An empty address is accepted; the format matters only once something is typed.
  if (!email.isEmpty() && !TPalvofn::IsValidEmail(email)) {
    focusControl = edtEmail;
    message = ImStr().EmailFormatError;
    return false;
  }
  return true;
}

// The signature compares without CR and LF on both sides, so that a
// stored one holding line breaks does not count as a change.
bool TUserInfoBasicFrame::IsModified() const {
  // IsMine is false without a user, so User() can't be null below this line.
  if (!IsMine()) return false;
  const TUserBaseInfo& b = User()->BaseInfo();
  // These comparisons must match those in SaveOptions. A field added to one alone would either
  // change unnoticed or be reported as changed and not sent.
  return SignText(memSign->toPlainText()) != SignText(b.Sign) || cbxSex->currentIndex() != SexIndex(b.Sex) ||
         !SameDay(BirthdayValue(), b.Birthday) || Differs(edtMobile, b.Mobile) ||
         Differs(edtTelephone, b.Telephone) || Differs(edtFax, b.Fax) || Differs(edtHomepage, b.Homepage) ||
         Differs(edtAddress, b.Address) || Differs(edtEmail, b.Email);
}

// Works on two copies of the profile: the edits go into one, and the difference between the two is
// sent. The flags record which attributes were edited and steer both the local update and the
// message to listeners.
void TUserInfoBasicFrame::SaveOptions() {
  if (!IsMine()) return;
  TUser* me = User();
  TUserBaseInfo& b = me->BaseInfo();
  TFadexUser unchanged;
  TFadexUser changed;
  // Both copies start out equal, so the difference can hold only what is overwritten below.
  me->AssignToFadexUser(unchanged);
  me->AssignToFadexUser(changed);
  TUserBaseInfoTypeSet flags;
  const QString sign = SignText(memSign->toPlainText());
  if (sign != SignText(b.Sign)) {
    changed.sign = sign;
    flags.Include(ubiSign);
  }
  // Sets the value and its flag together, so neither is changed without the other. With "555"
  // stored, typing "777 " puts "777" into the target, while "555 " leaves both alone.
  const auto text = [&flags](const QLineEdit* field, const QString& stored, QString& target,
                             TUserBaseInfoType type) {
    if (!Differs(field, stored)) return;
    target = field->text().trimmed();
    flags.Include(type);
  };
  text(edtMobile, b.Mobile, changed.mobile, ubiMobile);
  text(edtTelephone, b.Telephone, changed.telephone, ubiTelephone);
  text(edtEmail, b.Email, changed.email, ubiEmail);
  text(edtFax, b.Fax, changed.fax, ubiFax);
  if (cbxSex->currentIndex() != SexIndex(b.Sex)) {
    changed.sex = cbxSex->currentIndex();
    flags.Include(ubiSex);
  }
  if (!SameDay(BirthdayValue(), b.Birthday)) {
    changed.SetBirthdayDate(BirthdayValue());
    flags.Include(ubiBirthday);
  }
  text(edtHomepage, b.Homepage, changed.homepage, ubiHomepage);
  text(edtAddress, b.Address, changed.address, ubiAddress);
  // With no edits, no command goes out and listeners hear nothing.
  if (flags.IsEmpty()) return;
  WindowCtx().CmdSenders().User().ChangeMyBaseInfo(changed.SaveDiffToXmlText(&unchanged, false));
  // My profile takes the new values at once; no answer is awaited.
  if (flags.Contains(ubiSign)) b.Sign = changed.sign;
  if (flags.Contains(ubiMobile)) b.Mobile = changed.mobile;
  if (flags.Contains(ubiTelephone)) b.Telephone = changed.telephone;
  if (flags.Contains(ubiEmail)) b.Email = changed.email;
  if (flags.Contains(ubiFax)) b.Fax = changed.fax;
  if (flags.Contains(ubiSex)) b.Sex = changed.sex;
  // Read back from the edited copy, like the other attributes, so the profile holds the value that
  // was sent.
  if (flags.Contains(ubiBirthday)) b.Birthday = changed.BirthdayDate();
  if (flags.Contains(ubiHomepage)) b.Homepage = changed.homepage;
  if (flags.Contains(ubiAddress)) b.Address = changed.address;
  // Comes last, when the profile is complete: a listener that reads it, as OnUserBaseInfoChanged
  // does through LoadOptions, must find the new values.
  WindowCtx().SendUserBaseInfoChanged(me->GetUserID(), flags);
}

// Needs a user, which RedrawBarCode tests for before calling. The stored profile is the starting
// point, and the user's own typed values are laid over it.
void TUserInfoBasicFrame::FillCard(TFadexUser& card) const {
  User()->AssignToFadexUser(card);
  card.nickname = User()->BaseInfo().Nickname.trimmed();
  if (!IsMine()) return;
  // Taken from the fields rather than the profile, so the code follows the typing before anything
  // is saved.
  card.SetBirthdayDate(BirthdayValue());
  card.telephone = edtTelephone->text().trimmed();
  card.mobile = edtMobile->text().trimmed();
  card.email = edtEmail->text().trimmed();
}

void TUserInfoBasicFrame::RedrawBarCode() {
  // The field signals are connected in the constructor, so they can arrive before SetUser has
  // given a user.
  if (User() == nullptr) return;
  TFadexUser card;
  FillCard(card);
  QImage code;
  if (!TPalvofn::DrawUserCardQRCode(card, code, User()->GetBigAvatar().GetGPImage(), kBarCodeSize)) {
    // Clears the picture on failure, or the code of an earlier user or earlier text would stay on
    // the page.
    imgBarCode->clear();
    return;
  }
  // White shows the page through.
  imgBarCode->setPixmap(QPixmap::fromImage(TPalvofn::WhiteMadeTransparent(code)));
}

// Tab leaves the date picker at once (its sections follow the arrow keys):
// on "no birthday" it would otherwise keep the focus.
bool TUserInfoBasicFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dtpBirthday && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift is masked out, so Tab and Shift+Tab are handled here, while combinations such as
    // Ctrl+Tab go on to the base class.
    const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::ShiftModifier;
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && others == Qt::NoModifier) {
      // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift is covered too; both
      // walk backwards. Returning true then keeps the key from the picker, which would step
      // between year, month and day.
      focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return TBaseUserInfoFrame::eventFilter(watched, event);
}

// Fields the page shows changed: everything is read again (edits in
// progress give way). A report of a status alone leaves the edits.
void TUserInfoBasicFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  // The bus reports changes of other users as well, and reloading for those would throw away edits
  // here for nothing.
  if (User() == nullptr || msg.UserID != User()->GetUserID()) return;
  // A field newly shown from the base info needs its type in this list, or a change from elsewhere
  // stays unseen until the next load.
  static const TUserBaseInfoType kShown[] = {ubiNickname, ubiSign,    ubiMobile,   ubiTelephone,
                                             ubiEmail,    ubiAddress, ubiHomepage, ubiFax,
                                             ubiJob,      ubiSex,     ubiBirthday};
  const bool shown = std::any_of(std::begin(kShown), std::end(kShown),
                                 [&msg](TUserBaseInfoType type) { return msg.InfoTypes.Contains(type); });
  if (shown) {
    LoadOptions();
  } else if (msg.InfoTypes.Contains(ubiAvatar)) {
    // On this page the avatar appears only inside the QR code, so a redraw is enough and typed
    // edits stay.
    RedrawBarCode();
  }
}

// The factory passes just an owner, so a page made this way has no user until SetUser is called.
QUARV_REGISTER_FORM_CLASS(TUserInfoBasicFrame,
                          [](QWidget* owner) -> QWidget* { return CreateFrame<TUserInfoBasicFrame>(owner); });

}  // namespace quarv
