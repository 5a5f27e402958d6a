/*
 * Keeps a list of numbers and takes each through its call: phones are added to m_phones, starting
 * sends one invite per phone, and the server's results arrive over the message bus and are matched
 * to a phone by number. RefreshList rebuilds the view from m_phones after a change, so that row n
 * of the view is phone n of the list. DrawItem records the action cells that eventFilter tests the
 * mouse against, so a click acts only on a cell already painted. DoClose hides or frees the window
 * by m_callsStarted and the phones' states.
 */
#include "quarv/ConfSipCallFrm.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfSipCallEdit.h"
#include "quarv/ConfSipCallSelectUserFrm.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/IconSet.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SipCmdSender.h"
#include "quarv/SipMsgs.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/SoundPlayer.h"
#include "quarv/TntListViewFix.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The protocol's call states (ECallStatus) that the window acts on.
constexpr int kSipCallStatusRing = 1;
constexpr int kSipCallStatusOk = 3;
constexpr int kSipCallStatusFailure = 4;
constexpr int kSipRowAvatarSize = 20;
constexpr int kSipRowAvatarLeft = 4;
constexpr int kSipDialKeySize = 36;
constexpr int kSipActionIconSize = 16;

// The caption doubles as the character the key types: the constructor reads it back when it
// connects the key. A key with an empty caption needs a connection of its own, because DialKey
// reads the first character of what it is given.
QToolButton* NewSipDialKey(QWidget* parent, const QString& name, const QString& caption) {
  auto* key = new QToolButton(parent);
  key->setObjectName(name);
  key->setText(caption);
  key->setAccessibleName(caption);
  key->setFixedSize(kSipDialKeySize, kSipDialKeySize - 8);
  key->setAutoRaise(false);
  skinseam::Attach(key, QStringLiteral("ConfSipCallKey"));
  return key;
}

QToolButton* NewSipBarButton(QWidget* parent, const char* name, const QString& icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(TIconSet::Icon(icon));
  button->setIconSize(QSize(16, 16));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  skinseam::Attach(button, QStringLiteral("ConfSipCallButton"));
  return button;
}

// Uses the registered sound player, and the plain sound function when the GUI services hold none.
void PlayPhoneKey(const QString& fileName) {
  if (TSoundPlayer* player = GuiServices().Get<TSoundPlayer>()) {
    player->Play(fileName, false);
    return;
  }
  TPalvofn::PlaySound(fileName, false);
}

}  // namespace

// Builds the widgets, connects them and then subscribes to the bus. Most captions are left to
// Translate; only the dial keys get theirs here, because they are also the characters typed.
TConfSipCallForm::TConfSipCallForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("ConfSipCallForm"));
  SetBorderStyle(bsDialog);

  lvPhones = new TTntListViewFix(this);
  lvPhones->setObjectName(QStringLiteral("lvPhones"));
  lvPhones->setColumnCount(2);
  lvPhones->setRootIsDecorated(false);
  lvPhones->setUniformRowHeights(true);
  lvPhones->setSelectionMode(QAbstractItemView::SingleSelection);
  lvPhones->setIconSize(QSize(kSipRowAvatarSize, kSipRowAvatarSize));
  lvPhones->header()->setStretchLastSection(true);
  lvPhones->header()->setSectionsMovable(false);
  lvPhones->setColumnWidth(0, kNameColumnWidth);
  // Without tracking, move events come only while a button is held, and the hand cursor over an
  // action cell would not follow the pointer.
  lvPhones->viewport()->setMouseTracking(true);
  // Two filters are needed: an item view gets its mouse and tooltip events on the viewport, but
  // its key presses on the view itself.
  lvPhones->viewport()->installEventFilter(this);
  lvPhones->installEventFilter(this);
  // The painter is usable only while the view is painting, so the drawing has to run inside the
  // signal's emission and can't be queued.
  connect(lvPhones, &TTntListViewFix::CustomDrawItem, this, &TConfSipCallForm::DrawItem,
          Qt::DirectConnection);

  pnlDial = new QWidget(this);
  pnlDial->setObjectName(QStringLiteral("pnlDial"));
  skinseam::Attach(pnlDial, QStringLiteral("ConfSipCallDialPad"));
  auto* keys = new QGridLayout;
  keys->setSpacing(4);
  for (int digit = 0; digit <= 9; ++digit) {
    const QString caption = QString::number(digit);
    btnNumbers[digit] = NewSipDialKey(pnlDial, QStringLiteral("btnNumber") + caption, caption);
    // Digits 1 to 9 fill three rows of three: 5 goes to row 4 / 3 = 1, column 4 % 3 = 1. Zero has
    // no place in this formula and is put between star and sharp below.
    if (digit > 0) keys->addWidget(btnNumbers[digit], (digit - 1) / 3, (digit - 1) % 3);
  }
  btnNumberStar = NewSipDialKey(pnlDial, QStringLiteral("btnNumberStar"), QStringLiteral("*"));
  btnNumberSharp = NewSipDialKey(pnlDial, QStringLiteral("btnNumberSharp"), QStringLiteral("#"));
  btnDivider = NewSipDialKey(pnlDial, QStringLiteral("btnDivider"), QStringLiteral("-"));
  btnAdd = NewSipDialKey(pnlDial, QStringLiteral("btnAdd"), QStringLiteral("+"));
  btnBackSpace = NewSipDialKey(pnlDial, QStringLiteral("btnBackSpace"), QString());
  btnBackSpace->setIcon(TIconSet::Icon(QStringLiteral("edit-clear")));
  keys->addWidget(btnNumberStar, 3, 0);
  keys->addWidget(btnNumbers[0], 3, 1);
  keys->addWidget(btnNumberSharp, 3, 2);
  keys->addWidget(btnDivider, 0, 3);
  keys->addWidget(btnBackSpace, 1, 3);
  keys->addWidget(btnAdd, 2, 3, 2, 1);
  // The key spans two grid rows, so it is two key heights plus the spacing between them: 2 * 28 +
  // 4 = 60. The 4 must match the grid's setSpacing.
  btnAdd->setFixedHeight(2 * (kSipDialKeySize - 8) + 4);
  // Only the dial keys are children of the panel at this point; a tool button added to it earlier
  // would be connected as a typing key as well.
  for (QToolButton* key : pnlDial->findChildren<QToolButton*>()) {
    // "+" adds the number instead of typing a character, and back space has no caption to type;
    // both are connected separately below.
    if (key == btnAdd || key == btnBackSpace) continue;
    const QString character = key->text();
    connect(key, &QToolButton::clicked, this, [this, character] { DialKey(character); });
  }
  connect(btnBackSpace, &QToolButton::clicked, this, [this] { DialKey(QStringLiteral("\b")); });
  connect(btnAdd, &QToolButton::clicked, this, &TConfSipCallForm::btnAddClick);

  lblPhoneNumber = new QLabel(pnlDial);
  lblPhoneNumber->setObjectName(QStringLiteral("lblPhoneNumber"));
  edtPhoneNumber = new TConfSipCallEdit(pnlDial);
  edtPhoneNumber->setObjectName(QStringLiteral("edtPhoneNumber"));
  edtPhoneNumber->setMaxLength(kMaxPhoneNumber);
  lblPhoneNumber->setBuddy(edtPhoneNumber);
  lblDisplayName = new QLabel(pnlDial);
  lblDisplayName->setObjectName(QStringLiteral("lblDisplayName"));
  edtDisplayName = new TConfSipCallEdit(pnlDial);
  edtDisplayName->setObjectName(QStringLiteral("edtDisplayName"));
  edtDisplayName->setMaxLength(kMaxDisplayName);
  lblDisplayName->setBuddy(edtDisplayName);
  rbSIP = new QRadioButton(pnlDial);
  rbSIP->setObjectName(QStringLiteral("rbSIP"));
  // The SIP choice is hidden and H323 is preset, so a typed number is called as H323 unless rbSIP
  // gets checked from code. The code that picks the call type still asks rbSIP.
  rbSIP->setVisible(false);
  rbH323 = new QRadioButton(pnlDial);
  rbH323->setObjectName(QStringLiteral("rbH323"));
  rbH323->setChecked(true);
  // Dial-pad keys reach the box as key events too, so this one connection gives the sound for both
  // the pad and the keyboard.
  connect(edtPhoneNumber, &TConfSipCallEdit::KeyTyped, this, &TConfSipCallForm::PlayKeySound);
  connect(edtPhoneNumber, &QLineEdit::returnPressed, this, &TConfSipCallForm::btnAddClick);
  auto* fields = new QVBoxLayout;
  fields->setSpacing(3);
  fields->addWidget(lblPhoneNumber);
  fields->addWidget(edtPhoneNumber);
  fields->addWidget(lblDisplayName);
  fields->addWidget(edtDisplayName);
  auto* types = new QHBoxLayout;
  types->addWidget(rbSIP);
  types->addWidget(rbH323);
  types->addStretch(1);
  fields->addLayout(types);
  fields->addStretch(1);
  auto* dial = new QHBoxLayout(pnlDial);
  dial->setContentsMargins(10, 8, 10, 8);
  dial->setSpacing(12);
  dial->addLayout(keys);
  dial->addLayout(fields, 1);

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  skinseam::Attach(pnlBottom, QStringLiteral("ConfSipCallBottomBar"));
  btnDialPanel = NewSipBarButton(pnlBottom, "btnDialPanel", QStringLiteral("view-grid"));
  btnDialPanel->setCheckable(true);
  // Set before the toggled signal is connected, so that this first check does not run
  // SetDialPadShown.
  btnDialPanel->setChecked(true);
  btnContacts = NewSipBarButton(pnlBottom, "btnContacts", QStringLiteral("view-pim-contacts"));
  btnStartCall = NewSipBarButton(pnlBottom, "btnStartCall", QStringLiteral("call-start"));
  btnStopCall = NewSipBarButton(pnlBottom, "btnStopCall", QStringLiteral("process-stop"));
  // Start and stop take turns in the same corner: btnStartCallClick hides the one and shows the
  // other.
  btnStopCall->setVisible(false);
  for (QToolButton* b : {btnStartCall, btnStopCall}) b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  btnStartCall->setIconSize(QSize(22, 22));
  btnStopCall->setIconSize(QSize(22, 22));
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(8, 4, 8, 4);
  bottom->addWidget(btnDialPanel);
  bottom->addWidget(btnContacts);
  bottom->addStretch(1);
  bottom->addWidget(btnStartCall);
  bottom->addWidget(btnStopCall);
  connect(btnDialPanel, &QToolButton::toggled, this, &TConfSipCallForm::SetDialPadShown);
  connect(btnStartCall, &QToolButton::clicked, this, &TConfSipCallForm::btnStartCallClick);
  connect(btnContacts, &QToolButton::clicked, this, &TConfSipCallForm::btnContactsClick);
  connect(btnStopCall, &QToolButton::clicked, this, &TConfSipCallForm::btnStopCallClick);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(lvPhones, 1);
  layout->addWidget(pnlDial);
  layout->addWidget(pnlBottom);
  resize(kClientWidth, kClientHeight);

  // Tab order runs from the list through the typing fields and the pad to the bottom bar, with
  // zero between star and sharp as on the pad. Each pair is linked in turn, so a new control
  // belongs at its place in this array. The hidden rbSIP is left out.
  QWidget* order[] = {lvPhones,       edtPhoneNumber, edtDisplayName, rbH323,        btnNumbers[1],
                      btnNumbers[2],  btnNumbers[3],  btnNumbers[4],  btnNumbers[5], btnNumbers[6],
                      btnNumbers[7],  btnNumbers[8],  btnNumbers[9],  btnNumberStar, btnNumbers[0],
                      btnNumberSharp, btnDivider,     btnBackSpace,   btnAdd,        btnDialPanel,
                      btnContacts,    btnStartCall,   btnStopCall};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TConfSipCallForm::OnInviteResult);
  bus.AddListener(this, &TConfSipCallForm::OnConfMainFormDestroyed);
  bus.AddListener(this, &TConfSipCallForm::OnUserBaseInfoChanged);
  bus.AddListener(this, &TConfSipCallForm::OnServerDisconnected);
}

// Undoes the constructor's subscriptions, so that the bus does not call into a destroyed window.
TConfSipCallForm::~TConfSipCallForm() { WindowCtx().Bus().RemoveListener(this); }

TConfSipCallForm* TConfSipCallForm::ShowForm(QWidget* owner) {
  // A window hidden by DoClose while calls ring is found here as well, so its rows and calls come
  // back instead of a second, empty list.
  if (auto* open = TQuarvVclfn::FindForm<TConfSipCallForm>()) {
    TPalvoFormfn::ShowAndActivate(open);
    return open;
  }
  // Owned by the owner's window (it goes with the conference window); the
  // title bar's own style stays on the bar.
  auto* form = CreateForm<TConfSipCallForm>(owner ? owner->window() : nullptr);
  TPalvoFormfn::CenterForm(form);
  form->show();
  form->activateWindow();
  form->edtPhoneNumber->setFocus();
  return form;
}

// Sets the texts, lets the base class do its part, and only then copies captions and tooltips into
// the accessible names, so that these match whatever the widgets show in the end. The rows are
// rebuilt last because they contain status texts.
void TConfSipCallForm::Translate() {
  setWindowTitle(QStringLiteral("电话呼叫"));
  lvPhones->setHeaderLabels({QStringLiteral("呼叫列表"), QStringLiteral("状态")});
  lblPhoneNumber->setText(QStringLiteral("电话号码："));
  lblDisplayName->setText(QStringLiteral("显示名称："));
  rbSIP->setText(QStringLiteral("SIP"));
  rbH323->setText(QStringLiteral("H323"));
  btnDialPanel->setText(QStringLiteral("拨号盘"));
  btnContacts->setText(QStringLiteral("选择电话号码"));
  btnStartCall->setToolTip(QStringLiteral("开始呼叫"));
  btnStopCall->setToolTip(QStringLiteral("挂断所有"));
  btnBackSpace->setToolTip(QStringLiteral("退格"));
  TBaseForm::Translate();
  setAccessibleName(windowTitle());
  lvPhones->setAccessibleName(lvPhones->headerItem()->text(0));
  edtPhoneNumber->setAccessibleName(lblPhoneNumber->text());
  edtDisplayName->setAccessibleName(lblDisplayName->text());
  for (QToolButton* b : {btnDialPanel, btnContacts}) b->setAccessibleName(b->text());
  for (QToolButton* b : {btnStartCall, btnStopCall, btnBackSpace}) b->setAccessibleName(b->toolTip());
  rbH323->setAccessibleName(rbH323->text());
  RefreshList();
}

// ---- the list ----

QString TConfSipCallForm::RowText(const TSipPhone& phone) {
  QString prefix;
  if (phone.SipCallType == kSipCallTypeSip) prefix = QStringLiteral("SIP: ");
  if (phone.SipCallType == kSipCallTypeH323) prefix = QStringLiteral("H323:");
  if (phone.DisplayName().isEmpty()) return prefix + phone.PhoneNumber();
  // For H323, Ann and 801 this gives "H323: Ann(801)". The three values are filled in by a single
  // arg call, so a "%1" inside a name is not taken for a placeholder; chained calls would replace
  // it.
  return QStringLiteral("%1 %2(%3)").arg(prefix, phone.DisplayName(), phone.PhoneNumber());
}

QString TConfSipCallForm::StatusText(const TSipPhone& phone) const {
  switch (phone.Status) {
    case cscsCalling:
      return ResStatusCalling.Text();
    case cscsSuccess:
      return ResStatusSuccess.Text();
    case cscsFailure:
      return ResStatusFailure.Text();
    case cscsIdle:
      break;
  }
  // Idle leaves the switch by break, so a status outside the enum's values is shown as idle as
  // well.
  return ResStatusIdle.Text();
}

QStringList TConfSipCallForm::Phones() const {
  QStringList rows;
  for (int i = 0; i < m_phones.Count(); ++i)
    rows << RowText(*m_phones.Item(i)) + QLatin1Char('|') + StatusText(*m_phones.Item(i));
  return rows;
}

// Must follow each change to m_phones or to a phone's status. It rebuilds all rows and restores
// the selection by row number, not by phone.
void TConfSipCallForm::RefreshList() {
  const int selected = lvPhones->currentIndex().isValid() ? lvPhones->currentIndex().row() : -1;
  // The cells are keyed by phone pointers, and a phone may just have been deleted. Clearing them
  // keeps a later phone at the same address from inheriting an old cell; the next paint fills them
  // again. Dropping the press means that a release after a rebuild does nothing.
  m_actionCells.clear();
  m_mouseDownOnAction = false;
  m_mouseDownPhone = nullptr;
  lvPhones->clear();
  for (int i = 0; i < m_phones.Count(); ++i) {
    const TSipPhone& phone = *m_phones.Item(i);
    auto* item = new QTreeWidgetItem(lvPhones);
    item->setText(0, RowText(phone));
    // The status column has no item text because DrawItem paints it from the phone; screen readers
    // get it through this role.
    item->setData(1, Qt::AccessibleTextRole, StatusText(phone));
    item->setData(0, Qt::AccessibleTextRole, RowText(phone));
  }
  // After a removal the selection stays on the same row or moves to the new last one: with row 2
  // of three phones deleted, min(2, 1) selects row 1.
  if (m_phones.Count() > 0 && selected >= 0)
    lvPhones->setCurrentItem(lvPhones->topLevelItem(std::min(selected, m_phones.Count() - 1)));
  lvPhones->viewport()->update();
}

// Paints one cell straight from the phone, not from the item's text, and records the action cell
// as a side effect. The row check covers a paint that comes while the view still has more rows
// than m_phones.
void TConfSipCallForm::DrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  if (lvPhones->GetCustomDrawStage() != 1 || index.row() >= m_phones.Count()) return;
  TSipPhone* phone = m_phones.Item(index.row());
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const bool focused = selected && lvPhones->hasFocus();
  const QPalette& palette = lvPhones->palette();
  // A selected row gets the highlight colour only while the list has the focus; otherwise it is
  // drawn in the quieter button colour.
  const QColor back = selected
                          ? (focused ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button))
                          : palette.color(QPalette::Base);
  painter->save();
  painter->fillRect(option.rect, back);
  painter->setFont(lvPhones->font());
  if (index.column() == 0) {
    const QImage& avatar = phone->User()->GetAvatarBitmap(false).GetGPImage();
    // Centres the avatar in the row's height: a row 24 high leaves (24 - 20) / 2 = 2 above it.
    const QRect avatarRect(option.rect.left() + kSipRowAvatarLeft,
                           option.rect.top() + (option.rect.height() - kSipRowAvatarSize) / 2,
                           kSipRowAvatarSize, kSipRowAvatarSize);
    if (!avatar.isNull()) painter->drawImage(avatarRect, avatar);
    const QRect text = option.rect.adjusted(kSipRowAvatarLeft + kSipRowAvatarSize + 4, 0, -2, 0);
    painter->setPen(focused ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(RowText(*phone), Qt::ElideRight, text.width()));
  } else {
    const QRect text = option.rect.adjusted(0, 0, -kActionCellWidth, 0);
    QColor pen = palette.color(QPalette::Text);
    if (phone->Status == cscsFailure) pen = QColor(Qt::red);
    // Comes after the failure colour on purpose: on the focused highlight, white replaces red.
    if (focused) pen = QColor(Qt::white);
    painter->setPen(pen);
    painter->drawText(text, Qt::AlignCenter | Qt::TextSingleLine, StatusText(*phone));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A column from 180 to
    // 379 gives a cell from 379 - 28 + 1 = 352 to 379, exactly the 28 pixels kept free of status
    // text.
    const QRect cell(option.rect.right() - kActionCellWidth + 1, option.rect.top(), kActionCellWidth,
                     option.rect.height());
    QString icon;
    if (phone->Status == cscsIdle) icon = QStringLiteral("edit-delete");
    if (phone->Status == cscsCalling) icon = QStringLiteral("process-stop");
    if (!icon.isEmpty()) {
      // The + 1 makes up for center() rounding down on an even width: for 352 to 379 the centre is
      // 365, so the icon covers 358 to 373, with 6 pixels free on either side.
      const QRect iconRect(cell.center().x() - kSipActionIconSize / 2 + 1,
                           cell.center().y() - kSipActionIconSize / 2 + 1, kSipActionIconSize,
                           kSipActionIconSize);
      painter->drawPixmap(iconRect, TIconSet::Icon(icon).pixmap(kSipActionIconSize, kSipActionIconSize));
      m_actionCells.insert(phone, cell);
    } else {
      // Success and failure have no action. Removing the cell left from an earlier state makes
      // ActionCell return an empty rectangle, which contains no point, so neither clicks nor the
      // hand cursor work there.
      m_actionCells.remove(phone);
    }
  }
  painter->restore();
}

// Relies on the view's rows and m_phones having the same order; null for the empty space below the
// rows.
TSipPhone* TConfSipCallForm::PhoneAt(const QPoint& viewportPos) const {
  const QModelIndex index = lvPhones->indexAt(viewportPos);
  return index.isValid() && index.row() < m_phones.Count() ? m_phones.Item(index.row()) : nullptr;
}

bool TConfSipCallForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvPhones && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    const QModelIndex current = lvPhones->currentIndex();
    if (current.isValid() && current.row() < m_phones.Count()) DoRowAction(m_phones.Item(current.row()));
    // Delete is consumed even when no row is current, so it never reaches the list's own key
    // handling.
    return true;
  }
  if (watched != lvPhones->viewport()) return TBaseForm::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      const TSipPhone* phone = PhoneAt(pos);
      const bool onCell = phone != nullptr && ActionCell(phone).contains(pos);
      lvPhones->viewport()->setCursor(onCell ? Qt::PointingHandCursor : Qt::ArrowCursor);
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      const TSipPhone* phone = PhoneAt(pos);
      // Only remembers where the press began; the event still goes on to the view, which can
      // select the row. Any press off a cell, or with another button, clears the earlier one.
      m_mouseDownOnAction =
          mouse->button() == Qt::LeftButton && phone != nullptr && ActionCell(phone).contains(pos);
      m_mouseDownPhone = m_mouseDownOnAction ? phone : nullptr;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      TSipPhone* phone = PhoneAt(pos);
      // Works like a push button: the release must fall on the cell of the phone that was pressed,
      // so dragging off it cancels the action. m_mouseDownPhone is only compared here, never
      // dereferenced.
      const bool act = m_mouseDownOnAction && mouse->button() == Qt::LeftButton && phone != nullptr &&
                       phone == m_mouseDownPhone && ActionCell(phone).contains(pos);
      // Cleared before the action runs, because DoRowAction can delete the phone and close the
      // window.
      m_mouseDownOnAction = false;
      m_mouseDownPhone = nullptr;
      if (act) {
        DoRowAction(phone);
        return true;
      }
      break;
    }
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      const TSipPhone* phone = PhoneAt(help->pos());
      if (phone == nullptr) {
        QToolTip::hideText();
        return true;
      }
      QString hint = RowText(*phone);
      // Cells exist only for idle and calling phones, so these two hints cover each case. Away
      // from the cell the full row text is shown, which helps when the column cuts it short.
      if (ActionCell(phone).contains(help->pos()))
        hint = phone->Status == cscsIdle ? ResDeleteBtnHint.Text() : ResHangUpBtnHint.Text();
      // Names and numbers come from others: shown as plain text.
      QToolTip::showText(help->globalPos(),
                         QStringLiteral("<p style='white-space:pre'>%1</p>").arg(hint.toHtmlEscaped()),
                         lvPhones->viewport());
      return true;
    }
    default:
      break;
  }
  return TBaseForm::eventFilter(watched, event);
}

// Idle phones are simply dropped, since no invite has gone out for them; calling ones are hung up
// first. Other states are left alone, which matters for the Delete key, as it comes here without a
// cell. The phone is deleted by Remove, so callers must not use the pointer afterwards.
void TConfSipCallForm::DoRowAction(TSipPhone* phone) {
  if (phone == nullptr) return;
  if (phone->Status == cscsIdle) {
    m_phones.Remove(phone);
    RefreshList();
    return;
  }
  if (phone->Status != cscsCalling) return;
  // The server may not have reported the call yet: its id is then still 0.
  HangUp(*phone);
  m_phones.Remove(phone);
  RefreshList();
  // Removing the last ringing row closes the window, even if failed rows are still listed.
  CloseWhenNoneCalling();
}

// ---- numbers and calls ----

int64_t TConfSipCallForm::ConfId() const {
  // Zero stands for no current conference. The id is read anew for each command and each result,
  // not kept from when the window opened.
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr ? conf->ConfID : 0;
}

// Takes the phone by reference, so it has to run before the phone is removed from the list. The
// command carries both the number and the server's id.
void TConfSipCallForm::HangUp(const TSipPhone& phone) {
  WindowCtx().CmdSenders().Sip().H323GroupDestroy(gtConf, ConfId(), phone.SipCallType, phone.PhoneNumber(),
                                                  phone.SipH323UserID);
}

// Sends a real key press and release to the box, so that the caret, selection, length limit and
// KeyTyped work as for the keyboard. The key must not be empty. For these characters Qt's key
// codes equal the character codes: "5" gives 53, which is Qt::Key_5.
void TConfSipCallForm::DialKey(const QString& key) {
  const QChar character = key.at(0);
  const int code = character == QLatin1Char('\b') ? Qt::Key_Backspace : character.unicode();
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, key);
  QCoreApplication::sendEvent(edtPhoneNumber, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, key);
  QCoreApplication::sendEvent(edtPhoneNumber, &release);
}

void TConfSipCallForm::PlayKeySound() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const TSysSoundInfo& sounds = config->SysSoundInfo();
  // The general mute wins over the phone key setting; with no configuration loaded the keys are
  // silent too.
  if (!sounds.DisableAllSounds && sounds.PhoneKeySoundEnabled) PlayPhoneKey(sounds.PhoneKeySoundFile);
}

// The list takes ownership. The rows must be rebuilt before the last one is looked up, as the new
// phone has no item until then.
void TConfSipCallForm::AppendPhone(std::unique_ptr<TSipPhone> phone) {
  m_phones.Add(std::move(phone));
  RefreshList();
  QTreeWidgetItem* last = lvPhones->topLevelItem(m_phones.Count() - 1);
  lvPhones->setCurrentItem(last);
  lvPhones->scrollToItem(last);
}

// A number may appear only once, since server results find their phone by it. On refusal the typed
// text stays in the box to be corrected; false means that nothing was added.
bool TConfSipCallForm::AddTypedNumber(bool loud) {
  const QString number = edtPhoneNumber->text().trimmed();
  const QString refusal = number.isEmpty()                                ? ResPhoneNumberCannotBeBlank.Text()
                          : m_phones.FindByPhoneNumber(number) != nullptr ? ResPhoneNumberExists.Text()
                                                                          : QString();
  if (!refusal.isEmpty()) {
    if (loud) {
      SkinObject().ShowInfo(this, refusal);
      edtPhoneNumber->setFocus();
    }
    return false;
  }
  auto phone = std::make_unique<TSipPhone>(&WindowCtx().AllUsers());
  phone->SetPhoneNumber(number);
  const QString name = edtDisplayName->text().trimmed();
  // Without a name the number serves as one, so 801 on H323 is listed as "H323: 801(801)" and is
  // sent in the invite as the display name.
  phone->SetDisplayName(name.isEmpty() ? number : name);
  phone->SipCallType = rbSIP->isChecked() ? kSipCallTypeSip : kSipCallTypeH323;
  AppendPhone(std::move(phone));
  // Emptying the box also keeps btnStartCallClick, which tries to add whatever is still typed,
  // from meeting the same number again.
  edtPhoneNumber->clear();
  edtDisplayName->clear();
  return true;
}

void TConfSipCallForm::btnAddClick() { AddTypedNumber(true); }

void TConfSipCallForm::btnContactsClick() {
  // The dialog runs its own event loop, in which bus messages can still close and delete this
  // window. No member may be touched until the pointer has been checked.
  const QPointer<TConfSipCallForm> alive = this;
  TSipPhoneList picked;
  const bool ok = TConfSipCallSelectUserForm::Execute(this, picked);
  if (!alive) return;
  // The dialog fills picked whatever the answer, so its result has to be checked before anything
  // is taken over.
  if (ok) {
    for (int i = 0; i < picked.Count(); ++i) {
      const TSipPhone& source = *picked.Item(i);
      // Skips numbers already listed. Because accepted phones join m_phones within the loop, a
      // number picked twice is also taken only once.
      if (m_phones.FindByPhoneNumber(source.PhoneNumber()) != nullptr) continue;
      auto phone = std::make_unique<TSipPhone>(&WindowCtx().AllUsers());
      phone->SetPhoneNumber(source.PhoneNumber());
      phone->SetDisplayName(source.DisplayName());
      // A contact comes without a protocol, which no call can go out on: it
      // is called on the one chosen here, as a typed number is.
      phone->SipCallType = source.SipCallType != 0 ? source.SipCallType
                           : rbSIP->isChecked()    ? kSipCallTypeSip
                                                   : kSipCallTypeH323;
      m_phones.Add(std::move(phone));
    }
  }
  RefreshList();
}

void TConfSipCallForm::btnStartCallClick() {
  // Takes in a number typed but not yet added. A refusal stays silent because the listed phones
  // can still be called; an empty list is reported just below.
  AddTypedNumber(false);
  if (m_phones.Count() == 0) {
    SkinObject().ShowInfo(this, ResNeedPhoneNumberToCall.Text());
    edtPhoneNumber->setFocus();
    return;
  }
  WindowContext& app = WindowCtx();
  // Read once, so that all numbers of this round are stored in the history with the same time.
  const TDateTime now = QDateTimeToDateTime(QDateTime::currentDateTime());
  TUserDB* db = app.MyUserDB();
  for (int i = 0; i < m_phones.Count(); ++i) {
    TSipPhone& phone = *m_phones.Item(i);
    if (db != nullptr)
      db->ConfSipCallHistoriesTable().Save(phone.PhoneNumber(), phone.DisplayName(), now, phone.SipCallType);
    app.CmdSenders().Sip().H323GroupInvite(gtConf, ConfId(), phone.SipCallType, phone.PhoneNumber(),
                                           phone.DisplayName());
    // Set at once, without waiting for the first ringing report: DoClose and CloseWhenNoneCalling
    // count the phone as calling from here on, and its row offers hanging up.
    phone.Status = cscsCalling;
  }
  RefreshList();
  // Once calls have started, numbers can no longer be added or started from here, so these
  // controls make way for hang-up-all.
  for (QWidget* w : {static_cast<QWidget*>(btnDialPanel), static_cast<QWidget*>(btnContacts), pnlDial,
                     static_cast<QWidget*>(btnStartCall)})
    w->setVisible(false);
  btnStopCall->setVisible(true);
  m_callsStarted = true;
  // The button just clicked is now hidden, so the focus moves to the rows, where Delete hangs up
  // the selected call.
  lvPhones->setFocus();
}

void TConfSipCallForm::btnStopCallClick() {
  if (!SkinObject().Confirm(this, ResConfirmHangUpAll.Text())) return;
  for (int i = m_phones.Count() - 1; i >= 0; --i) {
    const TSipPhone& phone = *m_phones.Item(i);
    // The id is 0 until the first ringing report, and such calls get no command here; DoRowAction
    // sends its command without this test.
    if (phone.Status == cscsCalling && phone.SipH323UserID != 0) HangUp(phone);
  }
  // The phones still count as calling, so the flag must be cleared before close(), or DoClose
  // would hide the window instead of freeing it.
  m_callsStarted = false;
  close();
}

void TConfSipCallForm::SetDialPadShown(bool shown) {
  pnlDial->setVisible(shown);
  // Keeps the button in step when this is called directly. Its toggled signal then calls back once
  // with the same value, finds the button already set and ends there.
  if (btnDialPanel->isChecked() != shown) btnDialPanel->setChecked(shown);
}

// Asks whether the pad itself was hidden, so the answer stays true while the whole window is
// hidden; isVisible would give false then.
bool TConfSipCallForm::DialPadShown() const { return !pnlDial->isHidden(); }

// Failed and idle phones do not hold the window open; one calling phone is enough to keep it.
void TConfSipCallForm::CloseWhenNoneCalling() {
  if (!m_phones.IsAnyCalling()) {
    m_callsStarted = false;
    close();
  }
}

// The base class runs first so that the action chosen here is the one that stands. With one of
// three phones still calling the window hides; once none is, closing frees it.
void TConfSipCallForm::DoClose(TCloseAction& action) {
  TBaseForm::DoClose(action);
  // Ringing calls go on: the window hides and keeps following them.
  action = m_callsStarted && m_phones.IsAnyCalling() ? caHide : caFree;
}

// ---- events ----

void TConfSipCallForm::OnInviteResult(TSipInviteSipH323ResultMsg& msg) {
  // Results for other conferences are dropped, and so are those for a number no longer listed,
  // such as a late report on a call hung up from its row.
  if (msg.GroupID != ConfId()) return;
  TSipPhone* phone = m_phones.FindByPhoneNumber(msg.CallURI);
  if (phone == nullptr) return;
  switch (msg.CallStatus) {
    case kSipCallStatusRing:
      // Keeps the id that hanging up sends to the server; without it btnStopCallClick passes the
      // call over.
      phone->SipH323UserID = msg.SipH323UserID;
      phone->Status = cscsCalling;
      RefreshList();
      break;
    case kSipCallStatusOk:
      // The endpoint has joined, so its row goes. The phone is deleted here and must not be used
      // below; if it was the last one calling, the window closes as well.
      m_phones.Remove(phone);
      RefreshList();
      CloseWhenNoneCalling();
      break;
    case kSipCallStatusFailure:
      // The row stays, in red and without an action cell, and the window stays open so that the
      // failure can be seen.
      phone->Status = cscsFailure;
      RefreshList();
      break;
    default:
      break;
  }
}

void TConfSipCallForm::OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) {
  // Cleared first so that DoClose frees the window even while calls are ringing: with the
  // conference window gone there is nothing left to follow.
  m_callsStarted = false;
  close();
  // A hidden window is not closed again: it goes now.
  deleteLater();
}

void TConfSipCallForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  if (me == nullptr || msg.UserID != me->GetUserID() || !msg.InfoTypes.Contains(ubiPermission)) {
    // Rows draw the avatar of a known user, so a change to any user repaints the list. A repaint
    // is enough, since the phones themselves have not changed.
    lvPhones->viewport()->update();
    return;
  }
  // From here on only a change to the user's own permissions is left, and the window goes on as
  // before while calling out is still allowed.
  if (me->PermissionInfo().CanSip) return;
  if (TFormOpeners* openers = InstalledFormOpeners(); openers != nullptr && openers->ShowSimpleText)
    openers->ShowSimpleText(ImStr().CanSipDisabledByAdmin);
  app.SendOwnerComponentDestroying(this);
  close();
}

void TConfSipCallForm::OnServerDisconnected(TImServerDisconnectedMsg&) {}

// A form made through the registry is only created: ShowForm's search for an open window, its
// centring and its showing do not take place.
QUARV_REGISTER_FORM_CLASS(TConfSipCallForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TConfSipCallForm>(owner); });

}  // namespace quarv
