/*
 * Lets the user write an SMS: pick recipients, type the text, then send it or keep it as a draft.
 * m_buttons is the list of recipients; code that changes it calls LayoutPhoneButtons afterwards,
 * and both sending and saving read the numbers from it. m_draftID ties the page to the draft it
 * was opened from, with 0 meaning none, so that sending can delete that draft. Stored records and
 * deleted drafts are announced by signals for the owner to pass on.
 */
#include "quarv/SMSNewFram.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "quarv/AddUsersFrm.h"
#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/GuiServices.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PhoneButton.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SMSComposeBox.h"
#include "quarv/SMSDraftsTable.h"
#include "quarv/SMSItems.h"
#include "quarv/SMSStore.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace smsnewframe {

// The picker lists registered users (account type 1) and phone contacts (3).
constexpr unsigned kPickerAccounts = (1u << 1) | (1u << 3);
// The draft link's colour: red 1, green 146, blue 215.
const QColor kDraftLinkColor(1, 146, 215);

}  // namespace smsnewframe

TSMSNewFrame::TSMSNewFrame(QWidget* owner) : TBaseFrame(owner) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(6);

  auto* numberRow = new QHBoxLayout;
  lblPhoneNumber = new QLabel(pnlFrameClient);
  lblPhoneNumber->setObjectName(QStringLiteral("lblPhoneNumber"));
  edtPhoneNumber = new QLineEdit(pnlFrameClient);
  edtPhoneNumber->setObjectName(QStringLiteral("edtPhoneNumber"));
  edtPhoneNumber->setMaxLength(kMaxNumberLength);
  // Stops pasted text with other characters, which the key filter in eventFilter does not look at.
  edtPhoneNumber->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPhoneNumber));
  QFont numberFont = edtPhoneNumber->font();
  numberFont.setPointSizeF(numberFont.pointSizeF() + 2);
  edtPhoneNumber->setFont(numberFont);
  edtPhoneNumber->installEventFilter(this);
  lblPhoneNumber->setBuddy(edtPhoneNumber);
  btnAddPhone = new QPushButton(pnlFrameClient);
  btnAddPhone->setObjectName(QStringLiteral("btnAddPhone"));
  btnAddPhone->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowDown));
  btnAddPhone->setEnabled(false);
  btnSelectUser = new QPushButton(pnlFrameClient);
  btnSelectUser->setObjectName(QStringLiteral("btnSelectUser"));
  numberRow->addWidget(lblPhoneNumber);
  numberRow->addWidget(edtPhoneNumber, 1);
  numberRow->addWidget(btnAddPhone);
  numberRow->addWidget(btnSelectUser);
  layout->addLayout(numberRow);

  pnlUserList = new QFrame(pnlFrameClient);
  pnlUserList->setObjectName(QStringLiteral("pnlUserList"));
  pnlUserList->setFrameShape(QFrame::StyledPanel);
  auto* listLayout = new QVBoxLayout(pnlUserList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  sbxUsers = new QScrollArea(pnlUserList);
  sbxUsers->setObjectName(QStringLiteral("sbxUsers"));
  sbxUsers->setFrameShape(QFrame::NoFrame);
  sbxUsers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // LayoutPhoneButtons sizes the host itself; a resizable scroll area would override that size.
  sbxUsers->setWidgetResizable(false);
  auto* buttonsHost = new QWidget(sbxUsers);
  buttonsHost->setObjectName(QStringLiteral("sbxUsersHost"));
  sbxUsers->setWidget(buttonsHost);
  lblNumberCount = new QLabel(pnlUserList);
  lblNumberCount->setObjectName(QStringLiteral("lblNumberCount"));
  lblNumberCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  listLayout->addWidget(sbxUsers, 1);
  listLayout->addWidget(lblNumberCount);
  layout->addWidget(pnlUserList);

  composeBox = new TSMSComposeBox(pnlFrameClient);
  layout->addWidget(composeBox, 1);

  auto* sendRow = new QHBoxLayout;
  lblSaveDraft = new QLabel(pnlFrameClient);
  lblSaveDraft->setObjectName(QStringLiteral("lblSaveDraft"));
  lblSaveDraft->setCursor(Qt::PointingHandCursor);
  lblSaveDraft->setFocusPolicy(Qt::StrongFocus);
  // A QLabel has no click signal, so eventFilter turns the mouse and the keyboard into
  // lblSaveDraftClick.
  lblSaveDraft->installEventFilter(this);
  QPalette linkPalette = lblSaveDraft->palette();
  linkPalette.setColor(QPalette::WindowText, smsnewframe::kDraftLinkColor);
  lblSaveDraft->setPalette(linkPalette);
  btnSend = new QPushButton(pnlFrameClient);
  btnSend->setObjectName(QStringLiteral("btnSend"));
  sendRow->addStretch(1);
  sendRow->addWidget(lblSaveDraft, 0, Qt::AlignVCenter);
  sendRow->addSpacing(kDraftLinkGap);
  sendRow->addWidget(btnSend);
  layout->addLayout(sendRow);

  ppUsers = new QMenu(this);
  ppUsers->setObjectName(QStringLiteral("ppUsers"));
  pmUserRemove = ppUsers->addAction(QString());
  pmUserRemove->setObjectName(QStringLiteral("pmUserRemove"));
  connect(pmUserRemove, &QAction::triggered, this, [this] {
    // The button may have been removed since the menu was opened. The test only compares pointers,
    // so a null or an already removed one is ignored.
    if (m_buttons.contains(m_menuButton)) RemovePhoneButton(m_menuButton);
  });

  connect(edtPhoneNumber, &QLineEdit::textChanged, this,
          [this](const QString& text) { btnAddPhone->setEnabled(TPalvofn::IsMobileNumber(text)); });
  connect(edtPhoneNumber, &QLineEdit::returnPressed, this, [this] {
    if (btnAddPhone->isEnabled()) btnAddPhoneClick();
  });
  connect(btnAddPhone, &QPushButton::clicked, this, &TSMSNewFrame::btnAddPhoneClick);
  connect(btnSelectUser, &QPushButton::clicked, this, &TSMSNewFrame::btnSelectUserClick);
  connect(btnSend, &QPushButton::clicked, this, &TSMSNewFrame::btnSendClick);

  setTabOrder(edtPhoneNumber, btnAddPhone);
  setTabOrder(btnAddPhone, btnSelectUser);
  setTabOrder(btnSelectUser, composeBox->memContent);
  setTabOrder(composeBox->memContent, composeBox->cbAttachPhoneNumber);
  setTabOrder(composeBox->cbAttachPhoneNumber, composeBox->edtAttachPhoneNumber);
  setTabOrder(composeBox->edtAttachPhoneNumber, lblSaveDraft);
  setTabOrder(lblSaveDraft, btnSend);
  // Gives the empty recipient box its minimum height before anything is added.
  LayoutPhoneButtons();
}

TSMSNewFrame::~TSMSNewFrame() = default;

void TSMSNewFrame::Translate() {
  lblPhoneNumber->setText(QStringLiteral("收信人："));
  edtPhoneNumber->setAccessibleName(QStringLiteral("收信人号码"));
  btnAddPhone->setToolTip(QStringLiteral("添加号码"));
  btnAddPhone->setAccessibleName(QStringLiteral("添加号码"));
  lblSaveDraft->setText(QStringLiteral("存为草稿"));
  lblSaveDraft->setAccessibleName(QStringLiteral("存为草稿"));
  btnSend->setText(QStringLiteral("发送"));
  pmUserRemove->setText(QStringLiteral("移除"));
  sbxUsers->setAccessibleName(QStringLiteral("收信人列表"));
  ResSelectSMSDstUsers.SetText(QStringLiteral("选择收件人"));
  ResDstUsersCannotBeEmpty.SetText(QStringLiteral("请输入收信人。"));
  ResSaveDraftOk.SetText(QStringLiteral("保存草稿成功。"));
  ResPhonesCountFmt.SetText(QStringLiteral("号码数量：%d"));
  composeBox->Translate();
  // These two texts are made from the Res strings, so they are emptied for the base call and
  // filled in again after it, the count by LayoutPhoneButtons.
  btnSelectUser->setText(QString());
  lblNumberCount->clear();
  TBaseFrame::Translate();
  btnSelectUser->setText(ResSelectSMSDstUsers.Text());
  composeBox->RefreshCounter();
  LayoutPhoneButtons();
}

TLimitLengthDemo* TSMSNewFrame::Memo() const { return composeBox->memContent; }

QStringList TSMSNewFrame::PhoneNumbers() const {
  QStringList numbers;
  for (const TPhoneButton* button : m_buttons) numbers << button->PhoneNumber();
  return numbers;
}

// Neither places nor shows the button: the caller runs LayoutPhoneButtons once after adding all of
// its buttons. The user may be null for a number that no contact has. Duplicates are not checked
// here.
TPhoneButton* TSMSNewFrame::AddPhoneButton(TUser* user, const QString& number) {
  auto* button = new TPhoneButton(sbxUsers->widget(), user, number);
  connect(button, &TPhoneButton::RemoveRequested, this, &TSMSNewFrame::RemovePhoneButton);
  connect(button, &TPhoneButton::MenuRequested, this, &TSMSNewFrame::ShowUserMenu);
  m_buttons.append(button);
  return button;
}

void TSMSNewFrame::ClearPhoneButtons() {
  // Deletes at once, unlike RemovePhoneButton, and leaves the layout to the caller.
  for (TPhoneButton* button : m_buttons) delete button;
  m_buttons.clear();
}

void TSMSNewFrame::RemovePhoneButton(TPhoneButton* button) {
  // Kept from before the removal to choose the next focus. Of three buttons, removing index 0
  // focuses the one that moves into its place, and removing index 2 gives min(2, 1) = 1, the new
  // last one.
  const int index = static_cast<int>(m_buttons.indexOf(button));
  if (index < 0) return;
  m_buttons.removeAt(index);
  if (m_menuButton == button) m_menuButton = nullptr;
  // Deferred because this runs from the button's own signal, and deleting it now would destroy the
  // sender while it is still emitting. Hiding it takes it off the screen in the meantime.
  button->deleteLater();
  button->hide();
  LayoutPhoneButtons();
  // The focus stays among the recipients, else goes back to the number box.
  if (!m_buttons.isEmpty())
    m_buttons.at(std::min(index, static_cast<int>(m_buttons.size()) - 1))->setFocus();
  else
    edtPhoneNumber->setFocus();
}

void TSMSNewFrame::ShowUserMenu(TPhoneButton* button, const QPoint& globalPos) {
  // The menu is shared by all the buttons, so its remove action needs to know which one asked for
  // it.
  m_menuButton = button;
  if (GuiServices().RunPopupMenu)
    GuiServices().RunPopupMenu(ppUsers, globalPos);
  else
    ppUsers->exec(globalPos);
}

// Replaces both recipients and text. Null users and users without a mobile number are left out, so
// the list may end up empty, and the focus then goes to the number box rather than the text.
void TSMSNewFrame::OpenForUsers(const QList<TUser*>& users, const QString& text) {
  ClearPhoneButtons();
  for (TUser* user : users)
    if (user != nullptr && !user->BaseInfo().Mobile.isEmpty()) AddPhoneButton(user, user->BaseInfo().Mobile);
  LayoutPhoneButtons();
  composeBox->memContent->setPlainText(text);
  if (!m_buttons.isEmpty())
    composeBox->memContent->setFocus();
  else
    edtPhoneNumber->setFocus();
  // The page no longer shows a draft, so a later send must not delete the one opened before.
  m_draftID = 0;
}

void TSMSNewFrame::OpenForNumber(const QString& number, const QString& text) {
  // The contact lists hand a group's numbers as one text, split by commas.
  QList<TUser*> users;
  // For example "111, 222,,": the split drops the empty parts, leaving "111" and " 222", and
  // trimming cleans the second. The inner test drops parts made of spaces only.
  for (const QString& one : number.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!one.trimmed().isEmpty()) users << SMSUserForNumber(one.trimmed());
  OpenForUsers(users, text);
}

void TSMSNewFrame::OpenDraft(const TSMSDraftItem& draft) {
  ClearPhoneButtons();
  const TSMSDraftRecord& record = draft.DraftRecord();
  // Looks users up without making temporary ones, so a number that nobody has becomes a button
  // with a null user.
  for (const QString& number : record.Numbers)
    AddPhoneButton(WindowCtx().AllUsers().FindUserByMobile(number), number);
  LayoutPhoneButtons();
  composeBox->memContent->setPlainText(record.MsgContent);
  // Remembered so that btnSendClick can delete the draft once its message is stored.
  m_draftID = record.ID;
}

void TSMSNewFrame::btnAddPhoneClick() {
  const QString number = edtPhoneNumber->text().trimmed();
  if (number.isEmpty()) return;
  AddPhoneButton(WindowCtx().AllUsers().FindUserByMobile(number), number);
  LayoutPhoneButtons();
  // Fires textChanged, which works out the add button's state again.
  edtPhoneNumber->clear();
}

void TSMSNewFrame::btnSelectUserClick() {
  QList<TListUser*> chosen;
  if (!TAddUsersForm::SelectUsers(window(), chosen, true, TSelUsersFrame::kFilterMobile,
                                  smsnewframe::kPickerAccounts, ResSelectSMSDstUsers.Text()))
    return;
  bool added = false;
  for (TListUser* listUser : chosen) {
    auto* user = dynamic_cast<TUser*>(listUser);
    if (user == nullptr || user->BaseInfo().Mobile.isEmpty()) continue;
    // Compares the user objects, so choosing somebody who is already a recipient adds no second
    // button.
    const bool present = std::any_of(m_buttons.begin(), m_buttons.end(),
                                     [user](const TPhoneButton* button) { return button->User() == user; });
    if (present) continue;
    AddPhoneButton(user, user->BaseInfo().Mobile);
    added = true;
  }
  if (added) LayoutPhoneButtons();
}

void TSMSNewFrame::btnSendClick() {
  if (!composeBox->CheckBeforeSend(this)) return;
  const QStringList numbers = PhoneNumbers();
  if (numbers.isEmpty()) {
    SkinObject().ShowInfo(this, ResDstUsersCannotBeEmpty.Text());
    edtPhoneNumber->setFocus();
    return;
  }
  if (!composeBox->CheckContent(this)) return;
  const QString text = composeBox->ComposedText();
  TSMSHistoryRecord history;
  TSMSRecentRecord recent;
  // Stored before sending because SendText needs the ID that the insert gives. If storing fails,
  // nothing is sent and the text stays in the box.
  if (!StoreSentSMS(numbers, text, history, recent)) return;
  Q_EMIT AfterSaveSMSRecord(history);
  Q_EMIT AfterSaveSMSRecord(recent);
  if (m_draftID != 0) {
    // Copied because the member is reset before the signal goes out, while the signal still needs
    // the ID.
    const int64_t draftId = m_draftID;
    if (TUserDB* db = WindowCtx().MyUserDB()) db->SMSDraftsTable().Delete(draftId);
    m_draftID = 0;
    Q_EMIT AfterDeleteDraft(draftId);
  }
  // The history ID travels as the session ID and comes back with the result, where OnSmsResult
  // uses it to find this record.
  WindowCtx().CmdSenders().SMS().SendText(numbers, text, history.ID);
  // Only the text is cleared; the recipients stay for a further message.
  composeBox->memContent->clear();
  SkinObject().ShowInfo(this, SMSStr().TextSendComplte);
}

void TSMSNewFrame::lblSaveDraftClick() {
  // A draft needs text but no recipients, unlike a message to be sent.
  if (composeBox->memContent->toPlainText().isEmpty()) {
    SkinObject().ShowInfo(this, SMSStr().ContentCannotBeEmpty);
    composeBox->memContent->setFocus();
    return;
  }
  TUserDB* db = WindowCtx().MyUserDB();
  if (db == nullptr) return;
  TSMSDraftRecord draft;
  draft.OwnerUserID = WindowCtx().MyUserID();
  // Keeps the text as typed, not ComposedText, which is what btnSendClick sends.
  draft.MsgContent = composeBox->memContent->toPlainText();
  draft.SaveDate = WindowCtx().ServerNow();
  draft.Numbers = PhoneNumbers();
  db->SMSDraftsTable().Save(draft);
  Q_EMIT AfterSaveSMSRecord(draft);
  SkinObject().ShowInfo(this, ResSaveDraftOk.Text());
}

void TSMSNewFrame::LayoutPhoneButtons() {
  QWidget* host = sbxUsers->widget();
  // Leaves room for the vertical scroll bar even when it is hidden, so that its appearance does
  // not change where the rows break.
  const int limit =
      sbxUsers->width() - sbxUsers->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - kButtonGap;
  int x = kButtonGap;
  int y = kButtonGap;
  int bottom = 0;
  for (TPhoneButton* button : m_buttons) {
    // With a limit of 300 and a gap of 4, buttons 140 wide go at x = 4 and 148; the third would
    // end at 292 + 140 = 432 and wraps. The second test keeps a button wider than the row from
    // leaving an empty row above it.
    if (x + button->width() > limit && x > kButtonGap) {
      x = kButtonGap;
      y += button->height() + kButtonGap;
    }
    button->move(x, y);
    // A child added to a parent that is already visible stays hidden until it is shown.
    button->show();
    x += button->width() + kButtonGap;
    // QRect's bottom is the last row inside the rectangle, so one is added to get the edge below
    // it.
    bottom = button->geometry().bottom() + 1;
  }
  lblNumberCount->setText(WideFormat(ResPhonesCountFmt.Text(), static_cast<int>(m_buttons.size())));
  // The box grows with the rows between its two bounds. Beyond the upper one the host is taller
  // than the box, and the area scrolls.
  const int boxHeight = std::min(std::max(kMinBoxHeight, bottom + 8), kMaxBoxHeight);
  // The limit can fall to zero or below while the scroll area is very narrow, hence the floor of
  // 1.
  host->resize(std::max(1, limit), std::max(boxHeight, bottom + kButtonGap));
  pnlUserList->setFixedHeight(boxHeight + 2 * pnlUserList->frameWidth() +
                              lblNumberCount->sizeHint().height());
}

void TSMSNewFrame::resizeEvent(QResizeEvent* event) {
  TBaseFrame::resizeEvent(event);
  // The row breaks depend on the width, so they are worked out anew.
  LayoutPhoneButtons();
}

bool TSMSNewFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtPhoneNumber && event->type() == QEvent::KeyPress) {
    // Digits, editing and moving keys only: a letter never reaches the box.
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Arrows have no text, and Backspace or Ctrl shortcuts give control characters, so they all
    // pass. Only printable input is tested, and just the ASCII digits get through.
    const bool character = !typed.isEmpty() && typed.at(0).isPrint();
    if (character &&
        !(typed.size() == 1 && typed.at(0) >= QLatin1Char('0') && typed.at(0) <= QLatin1Char('9')))
      return true;
  }
  if (watched == lblSaveDraft) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      lblSaveDraftClick();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Makes the label answer the keyboard as a button would, as it can take the focus by Tab.
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        lblSaveDraftClick();
        return true;
      }
    }
  }
  return TBaseFrame::eventFilter(watched, event);
}

}  // namespace quarv
