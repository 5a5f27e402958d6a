/*
 * Runs the phone window: three call history lists, a number pad, and a view for the one call that
 * can be active. m_state goes from Idle to Calling in Dial or OnSipInvite, to Talking in
 * OnAccepted or Answer, and back to Idle in ResetToIdle, reached through EndCall or OnFailure.
 * Commands leave through DialerSip, and the replies come back as bus messages that are matched
 * against m_callURI. m_incoming, m_state and m_callHistoryID decide which list and which record an
 * ending call is written to.
 */
#include "quarv/PhoneMainFrm.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/AddPhoneFriendFrm.h"
#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FadexMisc.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoIdle.h"
#include "quarv/PalvoUtils.h"
#include "quarv/Phone.h"
#include "quarv/PhoneAddFriendToFrm.h"
#include "quarv/PhoneListBox.h"
#include "quarv/PhoneSelectUserFrm.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SMSMainFrm.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/SipCmdSender.h"
#include "quarv/SipMsgs.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/SoundPlayer.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/VolumeTrackBar.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {
// A contact that is only a name and numbers.
constexpr int kDialerPhoneContactType = 3;
constexpr int kDialerAvatarSide = 96;
constexpr int kDialerTabHeight = 32;
constexpr int kDialerVolumeIconSide = 22;
const char* const kDialerKeyCaptions[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};

TSipCmdSender& DialerSip() { return WindowCtx().CmdSenders().Sip(); }

// Makes a text button that expands both ways, so that equal stretch factors in the row give the
// visible buttons equal widths.
QToolButton* DialerBarButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return button;
}

// The sounds go through the services' player when there is one (a test's
// recording player), else through the program's idle-time player.
void PlayDialerSound(const QString& fileName, bool loop) {
  if (TSoundPlayer* player = GuiServices().Get<TSoundPlayer>()) {
    player->Play(fileName, loop);
    return;
  }
  TPalvofn::PlaySound(fileName, loop);
}
}  // namespace

// The order matters: the Build methods create the widgets, the layouts then take them in, and
// ReloadCallLists and ResetToIdle touch the number box, the bars and the volume controls, so those
// must exist by then.
TPhoneMainForm::TPhoneMainForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("PhoneMainForm"));
  SetBorderStyle(bsSingle);
  SetBorderIcons(true, true, false);
  setFixedSize(kClientWidth, kClientHeight);
  // The window's own font, before the tab buttons get theirs.
  QFont big = font();
  big.setPointSize(16);
  setFont(big);

  BuildTabs();
  pnlListBoxes = new QWidget(this);
  pnlListBoxes->setObjectName(QStringLiteral("pnlListBoxes"));
  m_lists = new QStackedLayout(pnlListBoxes);
  m_lists->setContentsMargins(0, 0, 0, 0);
  const char* const listNames[] = {"DialedList", "AnsweredList", "MissedList"};
  // These arrays are indexed by the list constants, so their order has to follow kDialedList to
  // kMissedList.
  TPhoneListBox** lists[] = {&DialedList, &AnsweredList, &MissedList};
  for (int i = kDialedList; i <= kMissedList; ++i) {
    auto* list = new TPhoneListBox(pnlListBoxes);
    list->setObjectName(QLatin1String(listNames[i]));
    list->setFont(QApplication::font());
    list->installEventFilter(this);
    // ListMenu may return null, which leaves the list without a popup.
    list->OnQueryPopupMenu.Set(this, [this, list](int, int, QMenu*& menu) { menu = ListMenu(list); });
    // A single click just copies the number into the box; a double click or activating the row
    // dials it.
    connect(list, &TPhoneListBox::Click, this, [this, list] {
      if (TPhone* phone = SelectedPhone(list)) edtNumber->setText(phone->HistoryRecord().PhoneNumber);
    });
    connect(list, &TPhoneListBox::DblClick, this, [this, list] {
      if (TPhone* phone = SelectedPhone(list)) Dial(phone->HistoryRecord().PhoneNumber);
    });
    connect(list, &TPhoneListBox::RowActivated, this, [this, list] {
      if (TPhone* phone = SelectedPhone(list)) Dial(phone->HistoryRecord().PhoneNumber);
    });
    m_lists->addWidget(list);
    *lists[i] = list;
  }
  BuildDialPad();
  BuildCallView();
  BuildBottomBar();
  BuildMenu();

  // The lists with the pad below them, or the call view, above the bar.
  auto* idle = new QWidget(this);
  idle->setObjectName(QStringLiteral("pnlIdle"));
  auto* idleLayout = new QVBoxLayout(idle);
  idleLayout->setContentsMargins(0, 0, 0, 0);
  idleLayout->setSpacing(0);
  idleLayout->addWidget(pnlTabs);
  idleLayout->addWidget(pnlListBoxes, 1);
  idleLayout->addWidget(pnlDial);
  auto* views = new QWidget(this);
  m_views = new QStackedLayout(views);
  m_views->setContentsMargins(0, 0, 0, 0);
  // The idle page must be added first: ResetToIdle selects it by index 0.
  m_views->addWidget(idle);
  m_views->addWidget(pnlCalling);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(views, 1);
  layout->addWidget(pnlBottom);

  tmCalling = new TGuiTimer(this);
  tmCalling->SetInterval(kDurationTickMs);
  // The timer just repaints the label. The time is worked out from m_callTick, so late or lost
  // ticks do not make the duration wrong.
  connect(tmCalling, &TGuiTimer::Timeout, this,
          [this] { lblCallingTime->setText(TPalvofn::FormatHHMMSS(SecondsSinceTick())); });
  // Started by btnCloseChatClick and stopped by ResetToIdle, so a reply that arrives in time
  // cancels it.
  tmHangUp = new TGuiTimer(this);
  tmHangUp->SetInterval(kHangUpLimitMs);
  tmHangUp->SetSingleShot(true);
  // Nothing may answer the hang-up: the call ends here then.
  connect(tmHangUp, &TGuiTimer::Timeout, this, [this] {
    if (m_state != TCallState::Idle && m_hangingUp) EndCall();
  });

  ReloadCallLists();
  ShowList(kDialedList);
  SetDialPadShown(true);
  ResetToIdle();

  // Listening starts last, because a message handled earlier could meet widgets that do not exist
  // yet.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TPhoneMainForm::OnSipInvite);
  bus.AddListener(this, &TPhoneMainForm::OnAccepted);
  bus.AddListener(this, &TPhoneMainForm::OnFailure);
  bus.AddListener(this, &TPhoneMainForm::OnClosed);
  bus.AddListener(this, &TPhoneMainForm::OnMicVolume);
  bus.AddListener(this, &TPhoneMainForm::OnSpkVolume);
  bus.AddListener(this, &TPhoneMainForm::OnMicMute);
  bus.AddListener(this, &TPhoneMainForm::OnSpkMute);
  bus.AddListener(this, &TPhoneMainForm::OnLevel);
  bus.AddListener(this, &TPhoneMainForm::OnServerDisconnected);
  bus.AddListener(this, &TPhoneMainForm::OnPhoneFriendCreated);
  bus.AddListener(this, &TPhoneMainForm::OnGroupUserDeleted);
  bus.AddListener(this, &TPhoneMainForm::OnUserBaseInfoChanged);
}

TPhoneMainForm::~TPhoneMainForm() {
  // Removed first, so that no reply to the CloseChat below reaches a form that is being torn down.
  WindowCtx().Bus().RemoveListener(this);
  // A call must not outlive its window.
  if (m_state != TCallState::Idle && !m_callURI.isEmpty()) DialerSip().CloseChat(m_callURI);
  // The ring plays in a loop and would go on after the window is gone.
  StopRing();
}

// ---- building ----

void TPhoneMainForm::BuildTabs() {
  pnlTabs = new QWidget(this);
  pnlTabs->setObjectName(QStringLiteral("pnlTabs"));
  pnlTabs->setFixedHeight(kDialerTabHeight);
  pnlTabs->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlTabs, QStringLiteral("IMTABPAGEPANEL"));
  auto* row = new QHBoxLayout(pnlTabs);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const char* const names[] = {"btnShowDialed", "btnShowRecved", "btnShowMissed"};
  QToolButton** buttons[] = {&btnShowDialed, &btnShowRecved, &btnShowMissed};
  QFont small = font();
  small.setPointSize(10);
  for (int i = kDialedList; i <= kMissedList; ++i) {
    QToolButton* button = DialerBarButton(pnlTabs, names[i]);
    button->setCheckable(true);
    button->setFont(small);
    skinseam::Attach(button, QStringLiteral("IMTABPAGEBTN"));
    // The button id equals the list constant, the same value that ShowList receives.
    group->addButton(button, i);
    // Dialled and missed one third each, answered the rest.
    row->addWidget(button, 1);
    connect(button, &QToolButton::clicked, this, [this, i] { ShowList(i); });
    *buttons[i] = button;
  }
}

void TPhoneMainForm::BuildDialPad() {
  pnlDial = new QWidget(this);
  pnlDial->setObjectName(QStringLiteral("pnlDial"));
  pnlDial->setFixedHeight(kPadHeight);
  pnlDial->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlDial, QStringLiteral("PANEL"));
  // The pad has no layout object. The filter watches for its resize and calls LayoutDialPad to
  // place the keys.
  pnlDial->installEventFilter(this);
  edtNumber = new QLineEdit(pnlDial);
  edtNumber->setObjectName(QStringLiteral("edtNumber"));
  edtNumber->setMaxLength(kMaxNumberLength);
  // The context menu would offer Paste, which eventFilter also blocks on the keyboard.
  edtNumber->setContextMenuPolicy(Qt::NoContextMenu);
  edtNumber->installEventFilter(this);
  connect(edtNumber, &QLineEdit::textChanged, this, [this] { UpdateNumberButtons(); });
  btnBkSp = new QToolButton(pnlDial);
  btnBkSp->setObjectName(QStringLiteral("btnBkSp"));
  btnBkSp->setFont(QApplication::font());
  connect(btnBkSp, &QToolButton::clicked, this, [this] { TypeIntoNumber(QString(), Qt::Key_Backspace); });
  QFont keys = font();
  keys.setPointSize(14);
  for (int i = 0; i < 12; ++i) {
    auto* key = new QToolButton(pnlDial);
    const QString caption = QLatin1String(kDialerKeyCaptions[i]);
    // The two symbols need names fit for an object name: index 9 gives btnNumberStar, index 11
    // gives btnNumberSharp, and index 10 uses its caption and gives btnNumber0.
    key->setObjectName(QStringLiteral("btnNumber%1")
                           .arg(i == 9    ? QStringLiteral("Star")
                                : i == 11 ? QStringLiteral("Sharp")
                                          : caption));
    key->setText(caption);
    key->setFont(keys);
    // Clicking a key leaves the focus where it was, so typing can go on in the number box.
    key->setFocusPolicy(Qt::NoFocus);
    skinseam::Attach(key, QStringLiteral("BUTTON"));
    connect(key, &QToolButton::clicked, this, [this, caption] { TypeIntoNumber(caption, 0); });
    btnNumbers[i] = key;
  }
}

void TPhoneMainForm::BuildCallView() {
  pnlCalling = new QWidget(this);
  pnlCalling->setObjectName(QStringLiteral("pnlCalling"));
  pnlCalling->setAttribute(Qt::WA_StyledBackground);
  // Its panels are black, whatever the skin.
  pnlCalling->setStyleSheet(QStringLiteral("#pnlCalling { background: black; } QLabel { color: white; }"));
  auto* column = new QVBoxLayout(pnlCalling);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(10);
  imgCallingAvatar = new QLabel(pnlCalling);
  imgCallingAvatar->setObjectName(QStringLiteral("imgCallingAvatar"));
  imgCallingAvatar->setFixedSize(kDialerAvatarSide, kDialerAvatarSide);
  // White, 16 points; the name in bold.
  QFont big = QApplication::font();
  big.setPointSize(16);
  // setFont copies the font, so making big bold further down affects the name label alone.
  const auto label = [this, &big](const char* name) {
    auto* shown = new QLabel(pnlCalling);
    shown->setObjectName(QLatin1String(name));
    shown->setAlignment(Qt::AlignCenter);
    shown->setFont(big);
    return shown;
  };
  lblCallingName = label("lblCallingName");
  lblCallingNumber = label("lblCallingNumber");
  lblCallingState = label("lblCallingState");
  lblCallingTime = label("lblCallingTime");
  big.setBold(true);
  lblCallingName->setFont(big);
  column->addStretch(1);
  column->addWidget(imgCallingAvatar, 0, Qt::AlignHCenter);
  for (QLabel* shown : {lblCallingName, lblCallingNumber, lblCallingState, lblCallingTime})
    column->addWidget(shown);
  column->addStretch(1);
  // Builds one row of mute button and slider. The button and slider come in as references to the
  // member pointers, so the call also fills in the members.
  const auto volume = [this, column](QToolButton*& button, TVolumeTrackBar*& slider, const char* buttonName,
                                     const char* sliderName) {
    auto* row = new QHBoxLayout();
    button = new QToolButton(pnlCalling);
    button->setObjectName(QLatin1String(buttonName));
    button->setAutoRaise(true);
    button->setIconSize(QSize(kDialerVolumeIconSide, kDialerVolumeIconSide));
    slider = new TVolumeTrackBar(pnlCalling);
    slider->setObjectName(QLatin1String(sliderName));
    slider->setRange(0, 100);
    // The filter sends the new volume when the mouse button is released over the slider.
    slider->installEventFilter(this);
    row->addWidget(button);
    row->addWidget(slider, 1);
    column->addLayout(row);
  };
  volume(btnSpkVolume, trbSpkVolume, "btnSpkVolume", "trbSpkVolume");
  volume(btnMicVolume, trbMicVolume, "btnMicVolume", "trbMicVolume");
  // The flag flips at once so that the icon follows the click. A mute message from the bus later
  // overwrites it in OnSpkMute, so the reported state wins.
  connect(btnSpkVolume, &QToolButton::clicked, this, [this] {
    m_speakerMuted = !m_speakerMuted;
    DialerSip().MuteSpeaker(m_speakerMuted);
    UpdateVolumeControls();
  });
  connect(btnMicVolume, &QToolButton::clicked, this, [this] {
    m_micMuted = !m_micMuted;
    DialerSip().MuteMic(m_micMuted);
    UpdateVolumeControls();
  });
}

void TPhoneMainForm::BuildBottomBar() {
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setFixedHeight(kBarHeight);
  pnlBottom->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlBottom, QStringLiteral("STATUSBAR"));
  QFont small = QApplication::font();
  btnDialPanel = DialerBarButton(pnlBottom, "btnDialPanel");
  btnDialPanel->setCheckable(true);
  btnContacts = DialerBarButton(pnlBottom, "btnContacts");
  btnCall = DialerBarButton(pnlBottom, "btnCall");
  btnSendSMS = DialerBarButton(pnlBottom, "btnSendSMS");
  btnAddFriend = DialerBarButton(pnlBottom, "btnAddFriend");
  btnCloseChat = DialerBarButton(pnlBottom, "btnCloseChat");
  // Every shown button gets an equal share of the bar.
  auto* row = new QHBoxLayout(pnlBottom);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (QToolButton* button : {btnDialPanel, btnContacts, btnCall, btnSendSMS, btnAddFriend, btnCloseChat}) {
    button->setFont(small);
    row->addWidget(button, 1);
  }
  // A click has already toggled the checked mark of this button; SetDialPadShown sets it again
  // from the real state, so the two cannot drift apart.
  connect(btnDialPanel, &QToolButton::clicked, this, [this] { SetDialPadShown(!m_dialPadShown); });
  connect(btnContacts, &QToolButton::clicked, this, [this] {
    QString number;
    // The number box keeps its text when the selection dialog is cancelled.
    if (TPhoneSelectUserForm::Execute(this, number)) edtNumber->setText(number);
  });
  connect(btnCall, &QToolButton::clicked, this, &TPhoneMainForm::btnCallClick);
  connect(btnSendSMS, &QToolButton::clicked, this, [this] { SendSMSToNumber(edtNumber->text()); });
  connect(btnAddFriend, &QToolButton::clicked, this, [this] {
    QString name;
    // Called for the name alone. It stays empty for an unknown number, but a user found in the
    // public groups who is not a friend supplies a first suggestion.
    ResolveNumber(edtNumber->text(), name);
    AddPhoneContact(edtNumber->text(), name);
  });
  connect(btnCloseChat, &QToolButton::clicked, this, &TPhoneMainForm::btnCloseChatClick);
}

void TPhoneMainForm::BuildMenu() {
  ppDialed = new QMenu(this);
  ppDialed->setObjectName(QStringLiteral("ppDialed"));
  const auto action = [this](QAction*& made, const char* name) {
    made = ppDialed->addAction(QString());
    made->setObjectName(QLatin1String(name));
  };
  action(acPhoneDial, "acPhoneDial");
  action(acSendSms, "acSendSms");
  action(acCreatePhoneFriend, "acCreatePhoneFriend");
  action(acUpdatePhoneFriend, "acUpdatePhoneFriend");
  ppDialed->addSeparator();
  action(acPhoneDelete, "acPhoneDelete");
  action(acPhoneClear, "acPhoneClear");
  // Looks up the selection when an action fires, not when the menu is built, so the one menu can
  // serve the three lists.
  const auto selected = [this] { return SelectedPhone(List(m_shownList)); };
  connect(acPhoneDial, &QAction::triggered, this, [this, selected] {
    if (TPhone* phone = selected()) Dial(phone->HistoryRecord().PhoneNumber);
  });
  connect(acSendSms, &QAction::triggered, this, [this, selected] {
    if (TPhone* phone = selected()) SendSMSToNumber(phone->HistoryRecord().PhoneNumber);
  });
  connect(acCreatePhoneFriend, &QAction::triggered, this, [this, selected] {
    if (TPhone* phone = selected()) AddPhoneContact(phone->HistoryRecord().PhoneNumber, phone->UserName);
  });
  connect(acUpdatePhoneFriend, &QAction::triggered, this, [this, selected] {
    if (TPhone* phone = selected()) acUpdatePhoneFriendExecute(phone);
  });
  connect(acPhoneDelete, &QAction::triggered, this, [this, selected] {
    TPhone* phone = selected();
    if (phone == nullptr) return;
    TPhoneListBox* list = List(m_shownList);
    // The stored record goes first, while phone is still in the list. The selection is then
    // dropped before the entry is removed, so that the list box does not keep pointing at it.
    phone->DeleteHistory();
    list->DrawOptions().SetSelected(nullptr);
    auto& phones = const_cast<TPhoneList&>(list->Phones());
    phones.Delete(phones.IndexOf(phone));
    list->UpdateRowCount();
    list->viewport()->update();
  });
  connect(acPhoneClear, &QAction::triggered, this, [this] {
    TUserDB* db = WindowCtx().MyUserDB();
    // Without a database nothing is cleared on screen either, so the list does not look empty
    // while its records remain.
    if (db == nullptr) return;
    TSipHistoriesTable& table = db->SipHistoriesTable();
    if (m_shownList == kDialedList)
      table.DeleteDialed();
    else if (m_shownList == kAnsweredList)
      table.DeleteAnswered();
    else
      table.DeleteMissed();
    TPhoneListBox* list = List(m_shownList);
    list->DrawOptions().SetSelected(nullptr);
    const_cast<TPhoneList&>(list->Phones()).Clear();
    list->UpdateRowCount();
    list->viewport()->update();
  });
}

// Sets the texts and can run again during a call: the tooltip of the call button and the state
// label are rebuilt from m_state and m_incoming instead of being reset to their idle form.
void TPhoneMainForm::Translate() {
  setWindowTitle(QStringLiteral("电话"));
  btnShowDialed->setText(QStringLiteral("已拨"));
  btnShowRecved->setText(QStringLiteral("已接"));
  btnShowMissed->setText(QStringLiteral("未接"));
  btnBkSp->setText(QStringLiteral("删除"));
  btnDialPanel->setText(QStringLiteral("拨号盘"));
  btnContacts->setText(QStringLiteral("选择联系人"));
  btnCall->setText(QStringLiteral("呼叫"));
  btnSendSMS->setText(QStringLiteral("发送短信"));
  btnAddFriend->setText(QStringLiteral("加为好友"));
  btnCloseChat->setText(QStringLiteral("挂断"));
  btnSpkVolume->setToolTip(QStringLiteral("扬声器"));
  btnMicVolume->setToolTip(QStringLiteral("麦克风"));
  acPhoneDial->setText(QStringLiteral("拨打电话"));
  acSendSms->setText(QStringLiteral("发送短信"));
  acCreatePhoneFriend->setText(QStringLiteral("加为好友"));
  acUpdatePhoneFriend->setText(QStringLiteral("添加到联系人"));
  acPhoneDelete->setText(QStringLiteral("删除"));
  acPhoneClear->setText(QStringLiteral("清空"));
  edtNumber->setAccessibleName(QStringLiteral("电话号码"));
  trbSpkVolume->setAccessibleName(QStringLiteral("扬声器音量"));
  trbMicVolume->setAccessibleName(QStringLiteral("麦克风音量"));
  DialedList->setAccessibleName(QStringLiteral("已拨电话"));
  AnsweredList->setAccessibleName(QStringLiteral("已接电话"));
  MissedList->setAccessibleName(QStringLiteral("未接电话"));
  TBaseForm::Translate();
  // Runs after the tooltips are set, because the icon buttons take their accessible names from
  // them.
  for (QToolButton* button : {btnSpkVolume, btnMicVolume}) button->setAccessibleName(button->toolTip());
  btnCall->setToolTip(m_state != TCallState::Idle && m_incoming ? ResAcceptCall.Text() : ResStartCall.Text());
  if (m_state == TCallState::Calling)
    lblCallingState->setText(m_incoming ? ResRecvIncomingCall.Text() : ResCallStateStarting.Text());
  else if (m_state == TCallState::Talking)
    lblCallingState->setText(ResCallStateChating.Text());
}

// ---- rules ----

bool TPhoneMainForm::IsDialerMobileNumber(const QString& number) {
  if (number.isEmpty()) return false;
  for (const QChar c : number) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  const auto startsWithPrefix = [&number](const QString& lead) {
    for (const char* prefix : {"13", "15", "18"}) {
      if (number.startsWith(lead + QLatin1String(prefix))) return true;
    }
    return false;
  };
  if (number.size() == 11) return startsWithPrefix(QString());
  if (number.size() == 12) return startsWithPrefix(QStringLiteral("0"));
  return false;
}

// Returns the left edges of the three key columns, with the space left over split into four gaps.
// For a pad 300 wide and keys 80 wide the gap is (300 - 240 - 2) / 4 = 14, which puts the columns
// at 15, 109 and 203. The last key then ends at 283; the remainder of the division goes to the
// right margin.
std::vector<int> TPhoneMainForm::DialPadColumns(int padWidth, int keyWidth) {
  // Whole pixels towards zero, as the pad has always been laid out.
  const int gap = (padWidth - 3 * keyWidth - 2) / 4;
  return {gap + 1, gap + 1 + keyWidth + gap, gap + 1 + 2 * (keyWidth + gap)};
}

// Finds who a number belongs to. The contact given to ShowAndCall wins if the number is its
// telephone or mobile, which settles the case of two contacts sharing a number; then come the
// friend groups, then the public groups. name is written in every case and is empty when nobody
// matches.
TUser* TPhoneMainForm::ResolveNumber(const QString& number, QString& name) const {
  TUser* user = nullptr;
  // The bound contact is kept as an ID and looked up each time, so a contact that has gone yields
  // null instead of a stale pointer.
  if (TUser* bound = m_boundContactId != 0 ? WindowCtx().AllUsers().FindUser(m_boundContactId) : nullptr;
      bound != nullptr && !number.isEmpty() &&
      (bound->BaseInfo().Telephone == number || bound->BaseInfo().Mobile == number))
    user = bound;
  if (user == nullptr) user = WindowCtx().MyFriendGroups().FindUserByPhone(number);
  if (user == nullptr) user = WindowCtx().MyPubGroups().FindUserByPhone(number);
  name = user != nullptr ? user->GetDisplayName() : QString();
  return user;
}

// Being found is not enough: ResolveNumber also searches the public groups, whose users need not
// be friends.
bool TPhoneMainForm::IsFriendOrMe(const QString& number) const {
  QString name;
  const TUser* user = ResolveNumber(number, name);
  return user != nullptr && (user->IsFriend() || user->IsMe());
}

// m_callTick and the time it is compared with must both come from here. Mixing the manual clock
// with the context's tick count would give meaningless durations.
int64_t TPhoneMainForm::NowMs() const {
  if (TManualGuiClock* clock = GuiServices().ManualClock) return clock->NowMs();
  return WindowCtx().TickMs();
}

// Whole seconds, rounded down: 1999 ms after the tick is still 1.
int TPhoneMainForm::SecondsSinceTick() const { return static_cast<int>((NowMs() - m_callTick) / 1000); }

void TPhoneMainForm::SetState(TCallState state) { m_state = state; }

// The label keeps the text of the last call after ResetToIdle, so Idle has to be tested first.
QString TPhoneMainForm::StateText() const {
  return m_state == TCallState::Idle ? QString() : lblCallingState->text();
}

QStringList TPhoneMainForm::DialedNumbers() const {
  QStringList numbers;
  for (int i = 0; i < DialedList->Phones().GetCount(); ++i)
    numbers << DialedList->Phones().GetItem(i)->HistoryRecord().PhoneNumber;
  return numbers;
}

// A value that is neither the answered nor the missed constant yields the dialed list.
TPhoneListBox* TPhoneMainForm::List(int list) const {
  return list == kAnsweredList ? AnsweredList : list == kMissedList ? MissedList : DialedList;
}

TPhone* TPhoneMainForm::SelectedPhone(TPhoneListBox* list) const {
  return dynamic_cast<TPhone*>(list->DrawOptions().GetSelected());
}

// ---- the views ----

void TPhoneMainForm::ShowList(int list) {
  // The menu actions read m_shownList to know which list they work on. The argument must be one of
  // the three constants, since it also indexes the tab array.
  m_shownList = list;
  m_lists->setCurrentWidget(List(list));
  QToolButton* const tabs[] = {btnShowDialed, btnShowRecved, btnShowMissed};
  // Needed when the call comes from code, as in EndCall. setChecked does not emit clicked, so this
  // does not run ShowList again.
  tabs[list]->setChecked(true);
}

void TPhoneMainForm::SetDialPadShown(bool shown) {
  m_dialPadShown = shown;
  pnlDial->setVisible(shown);
  btnDialPanel->setChecked(shown);
  if (shown) LayoutDialPad();
}

void TPhoneMainForm::LayoutDialPad() {
  // The panel may have no width yet, so the client width stands in until a resize event brings the
  // real one.
  const int width = pnlDial->width() > 0 ? pnlDial->width() : kClientWidth;
  const std::vector<int> columns = DialPadColumns(width, kKeyWidth);
  constexpr int kRowGap = 6;
  constexpr int kTop = 8;
  const int boxHeight = kKeyHeight - 6;
  const int thirdEnd = columns[2] + kKeyWidth;
  // The backspace key ends flush with the third column and the number box takes what is left of
  // it. If the columns are at 15, 109 and 203 with keys 80 wide, backspace starts at 283 - 56 =
  // 227, and the box runs from 19 to 225, leaving a gap of 2.
  btnBkSp->setGeometry(thirdEnd - 56, kTop, 56, boxHeight);
  edtNumber->setGeometry(columns[0] + 4, kTop, btnBkSp->x() - 2 - (columns[0] + 4), boxHeight);
  for (int i = 0; i < 12; ++i) {
    // Keys fill the grid row by row: index 10, the 0 key, lands in row 10 / 3 = 3 and column 10 %
    // 3 = 1, the middle of the last row.
    const int top = kTop + boxHeight + kRowGap + (i / 3) * (kKeyHeight + kRowGap);
    btnNumbers[i]->setGeometry(columns[i % 3], top, kKeyWidth, kKeyHeight);
  }
}

void TPhoneMainForm::ShowCallView(const QString& stateText) {
  // Callers must set m_callURI first, as the name, avatar and number shown are derived from it.
  QString name;
  TUser* user = ResolveNumber(m_callURI, name);
  // Kept for the history: Dial, Answer, OnAccepted and EndCall pass it to AddRecentPhone, so this
  // method has to run before them in a call.
  m_callName = name;
  const QImage avatar =
      user != nullptr ? user->GetBigAvatar().GetGPImage() : IconsForm().GetPhoneFriendAvatar().GetGPImage();
  QImage round(kDialerAvatarSide, kDialerAvatarSide, QImage::Format_ARGB32);
  round.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is turned into a pixmap.
    QPainter g(&round);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    TPalvofn::DrawAvatar(g, avatar, QRectF(0, 0, kDialerAvatarSide, kDialerAvatarSide));
  }
  imgCallingAvatar->setPixmap(QPixmap::fromImage(round));
  lblCallingName->setText(name);
  lblCallingNumber->setText(m_callURI);
  lblCallingState->setText(stateText);
  lblCallingTime->setText(TPalvofn::FormatHHMMSS(0));
  m_views->setCurrentWidget(pnlCalling);
  btnCloseChat->show();
  // m_callURI holds the number by now. The box starts empty so that it can take the digits typed
  // during the call.
  edtNumber->clear();
}

// Brings the window back to its resting state. It erases m_callURI and m_state, so callers must
// finish using them first, and it leaves m_hangingUp alone, which EndCall and OnFailure clear
// themselves.
void TPhoneMainForm::ResetToIdle() {
  m_views->setCurrentIndex(0);
  SetState(TCallState::Idle);
  btnCall->setToolTip(ResStartCall.Text());
  m_callURI.clear();
  edtNumber->clear();
  tmCalling->Stop();
  tmHangUp->Stop();
  const TUser* me = WindowCtx().Me();
  for (QToolButton* button : {btnDialPanel, btnContacts, btnAddFriend, btnCall}) button->show();
  // While no own user is known the SMS button is shown; once there is one, its permission decides.
  btnSendSMS->setVisible(me == nullptr || me->PermissionInfo().CanSMS);
  btnCloseChat->hide();
  // Clearing a box that is already empty emits no textChanged, so the buttons are refreshed
  // explicitly.
  UpdateNumberButtons();
  UpdateVolumeControls();
}

// Runs on each change of the text and after changes to contacts. It sets whether the buttons are
// enabled; whether they are visible depends on the call state and the permissions, and is handled
// elsewhere.
void TPhoneMainForm::UpdateNumberButtons() {
  const QString number = edtNumber->text();
  btnBkSp->setEnabled(!number.isEmpty());
  btnAddFriend->setEnabled(!number.isEmpty() && !IsFriendOrMe(number));
  btnSendSMS->setEnabled(IsDialerMobileNumber(number));
}

void TPhoneMainForm::UpdateVolumeControls() {
  const bool inCall = m_state != TCallState::Idle;
  btnMicVolume->setEnabled(inCall);
  btnSpkVolume->setEnabled(inCall);
  // Muting disables the slider but not its button, since the button is the way to unmute.
  trbMicVolume->setEnabled(inCall && !m_micMuted);
  trbSpkVolume->setEnabled(inCall && !m_speakerMuted);
  btnMicVolume->setIcon(TIconSet::Icon(m_micMuted ? QStringLiteral("microphone-sensitivity-muted")
                                                  : QStringLiteral("audio-input-microphone")));
  btnSpkVolume->setIcon(TIconSet::Icon(m_speakerMuted ? QStringLiteral("audio-volume-muted")
                                                      : QStringLiteral("audio-volume-high")));
  btnMicVolume->setChecked(m_micMuted);
  btnSpkVolume->setChecked(m_speakerMuted);
}

void TPhoneMainForm::ResetMutes() {
  // Each call starts unmuted, whatever the last one left behind. The controls are not redrawn
  // here; Dial and OnSipInvite call UpdateVolumeControls afterwards.
  m_micMuted = false;
  m_speakerMuted = false;
  DialerSip().MuteMic(false);
  DialerSip().MuteSpeaker(false);
}

// ---- the number box ----

void TPhoneMainForm::TypeIntoNumber(const QString& text, int key) {
  // A click on the pad becomes a key press on the number box, so it takes the same path as the
  // keyboard: eventFilter sees it, NumberTyped plays the sound and sends the digit, and then the
  // box edits its text. Characters come with key 0, and backspace comes with an empty text.
  // sendEvent delivers at once, so an event on the stack is enough.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(edtNumber, &press);
}

// Called by eventFilter before the box changes its text. An empty text stands for backspace, which
// makes a sound but has nothing to send.
void TPhoneMainForm::NumberTyped(const QString& text) {
  if (const TMyConfig* config = CurrentMyConfig()) {
    const TSysSoundInfo& sounds = config->SysSoundInfo();
    if (!sounds.DisableAllSounds && sounds.PhoneKeySoundEnabled)
      PlayDialerSound(sounds.PhoneKeySoundFile, false);
  }
  // While talking every character but backspace also goes to the other side.
  if (m_state == TCallState::Talking && !text.isEmpty()) DialerSip().SecondDial(m_callURI, text);
}

// ---- calls ----

void TPhoneMainForm::btnCallClick() {
  // When idle, a click dials the number in the box. With an empty box it shows a hint if the pad
  // is open, and otherwise opens the pad so that a number can be typed.
  if (m_state == TCallState::Idle) {
    if (!edtNumber->text().isEmpty()) {
      Dial(edtNumber->text());
    } else if (m_dialPadShown) {
      SkinObject().ShowInfo(this, ResPhoneNumberCannotBeEmpty.Text());
    } else {
      SetDialPadShown(true);
    }
    return;
  }
  // Past the idle state the button has one use, accepting a call that is still ringing here.
  if (m_state == TCallState::Calling && m_incoming) Answer();
}

void TPhoneMainForm::Dial(const QString& number) {
  // Being offline is reported to the user, while a call in progress or a blank number is ignored
  // silently.
  if (!WindowCtx().IsOnline()) {
    SkinObject().ShowInfo(this, AppStr().CannotSendCmdWhenOffline);
    return;
  }
  if (m_state != TCallState::Idle || number.trimmed().isEmpty()) return;
  m_incoming = false;
  // State and number are set before the invitation goes out, because OnAccepted, OnFailure and
  // OnClosed drop messages that do not fit them.
  SetState(TCallState::Calling);
  m_callURI = number.trimmed();
  DialerSip().InviteChat(m_callURI);
  ResetMutes();
  ShowCallView(ResCallStateStarting.Text());
  btnCall->hide();
  // The record is saved as unconnected right away, so a call that fails later still appears among
  // the dialed ones. It comes after ShowCallView, which sets m_callName.
  TPhone* phone = DialedList->AddRecentPhone(m_callURI, m_callName, 0);
  TSipHistoryRecord& record = phone->HistoryRecord();
  record.LastChatDate = WindowCtx().ServerNow();
  record.LastChatSec = 0;
  record.Connected = false;
  record.Direction = 0;
  phone->SaveHistory();
  // Remembered so that OnAccepted and EndCall can refer to this same record instead of passing 0
  // as for a new one.
  m_callHistoryID = record.ID;
  // For now this counts the waiting time; OnAccepted starts it anew.
  m_callTick = NowMs();
  tmCalling->Start();
  for (QToolButton* button : {btnContacts, btnAddFriend, btnSendSMS}) button->hide();
  UpdateVolumeControls();
}

void TPhoneMainForm::OnSipInvite(TSipImChatInviteMsg& msg) {
  // One call at a time: a second one gets nothing, not even a sound.
  if (m_state != TCallState::Idle) return;
  PlayRing();
  m_incoming = true;
  SetState(TCallState::Calling);
  // Set before ShowCallView, which looks up the caller by it. No history is written here: Answer
  // stores an answered call, and EndCall stores one that was never taken.
  m_callURI = msg.URI;
  ResetMutes();
  ShowCallView(ResRecvIncomingCall.Text());
  btnCall->setToolTip(ResAcceptCall.Text());
  // Counts how long the call rings. If it is not answered, EndCall stores this time in the missed
  // entry.
  m_callTick = NowMs();
  tmCalling->Start();
  for (QToolButton* button : {btnDialPanel, btnContacts, btnAddFriend, btnSendSMS}) button->hide();
  btnCall->show();
  UpdateVolumeControls();
}

void TPhoneMainForm::Answer() {
  DialerSip().AcceptChat(m_callURI);
  StopRing();
  // Restarted so that the duration covers the conversation without the ringing.
  m_callTick = NowMs();
  TPhone* phone = AnsweredList->AddRecentPhone(m_callURI, m_callName, 0);
  TSipHistoryRecord& record = phone->HistoryRecord();
  record.LastChatDate = WindowCtx().ServerNow();
  record.LastChatSec = 0;
  record.Connected = true;
  record.Direction = 1;
  phone->SaveHistory();
  // EndCall uses this ID to write the final duration into the record made here.
  m_callHistoryID = record.ID;
  SetState(TCallState::Talking);
  lblCallingState->setText(ResCallStateChating.Text());
  btnCall->hide();
  UpdateVolumeControls();
}

void TPhoneMainForm::OnAccepted(TSipImChatAcceptedMsg& msg) {
  // Incoming calls are left out because Answer has already moved them to Talking. The URI test
  // drops replies that belong to another call.
  if (msg.URI != m_callURI || m_state != TCallState::Calling || m_incoming) return;
  // After 12 seconds of ringing and 40 of talking, the record ends up with 40, not 52.
  m_callTick = NowMs();
  SetState(TCallState::Talking);
  lblCallingState->setText(ResCallStateChating.Text());
  UpdateVolumeControls();
  // The stored ID points to the record that Dial saved, which now becomes a connected one.
  TPhone* phone = DialedList->AddRecentPhone(m_callURI, m_callName, m_callHistoryID);
  phone->HistoryRecord().LastChatSec = 0;
  phone->HistoryRecord().Connected = true;
  phone->SaveHistory();
}

void TPhoneMainForm::OnClosed(TSipImChatClosedMsg& msg) {
  // A late message for a call that has already ended finds the state Idle and must not write a
  // second history entry.
  if (msg.URI != m_callURI || m_state == TCallState::Idle) return;
  EndCall();
}

// Writes the result of the call and shows the list it went to. Reached from OnClosed, or from
// tmHangUp when nothing answers the hang-up.
void TPhoneMainForm::EndCall() {
  const int seconds = SecondsSinceTick();
  if (!m_incoming) {
    TPhone* phone = DialedList->AddRecentPhone(m_callURI, m_callName, m_callHistoryID);
    phone->HistoryRecord().LastChatSec = seconds;
    // An outgoing call that was never accepted stays unconnected, and its seconds are then the
    // waiting time.
    phone->HistoryRecord().Connected = m_state == TCallState::Talking;
    phone->SaveHistory();
    ShowList(kDialedList);
  } else if (m_state == TCallState::Calling) {
    // Still Calling and incoming means that nobody accepted it, including when the user declined
    // with the hang-up button. There is no record yet, hence the ID 0.
    TPhone* phone = MissedList->AddRecentPhone(m_callURI, m_callName, 0);
    TSipHistoryRecord& record = phone->HistoryRecord();
    record.LastChatDate = WindowCtx().ServerNow();
    record.LastChatSec = seconds;
    record.Connected = false;
    record.Direction = 1;
    phone->SaveHistory();
    ShowList(kMissedList);
  } else {
    // An answered call already has a record from Answer, which gets its duration here.
    TPhone* phone = AnsweredList->AddRecentPhone(m_callURI, m_callName, m_callHistoryID);
    phone->HistoryRecord().LastChatDate = WindowCtx().ServerNow();
    phone->HistoryRecord().LastChatSec = seconds;
    phone->HistoryRecord().Connected = true;
    phone->SaveHistory();
    ShowList(kAnsweredList);
  }
  StopRing();
  // This and the reset come last, because the branches above still need m_callURI and m_state.
  m_hangingUp = false;
  ResetToIdle();
}

void TPhoneMainForm::OnFailure(TSipImChatFailureMsg& msg) {
  // Unlike EndCall, this path writes no history.
  if (msg.URI != m_callURI || m_state == TCallState::Idle) return;
  tmCalling->Stop();
  StopRing();
  // Read before it is cleared. If the user was already hanging up, an error about that call is of
  // no interest and is not shown.
  const bool hangingUp = m_hangingUp;
  m_hangingUp = false;
  // The entry keeps what was stored when the call began.
  ResetToIdle();
  if (!hangingUp) SkinObject().ShowInfo(this, TPalvofn::GetErrorText(msg.Error));
}

// Asks for the call to end but leaves the state as it is: OnClosed or OnFailure finishes the job,
// or tmHangUp if neither comes. The ring stops at once, without waiting for the reply.
void TPhoneMainForm::btnCloseChatClick() {
  if (m_state == TCallState::Idle) return;
  // Set before CloseChat, so that a failure reported in response is recognized as part of the
  // hang-up.
  m_hangingUp = true;
  DialerSip().CloseChat(m_callURI);
  StopRing();
  tmHangUp->Start();
}

void TPhoneMainForm::PlayRing() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const TSysSoundInfo& sounds = config->SysSoundInfo();
  if (sounds.DisableAllSounds || !sounds.MediaInviteSoundEnabled) return;
  PlayDialerSound(sounds.MediaInviteSoundFile, true);
  // Set only once a ring has been started. With sounds turned off StopRing then does nothing, so
  // callers can call it freely.
  m_ringing = true;
}

void TPhoneMainForm::StopRing() {
  if (!m_ringing) return;
  m_ringing = false;
  // The same choice as in PlayDialerSound: the loop has to be stopped in the player that started
  // it.
  if (TSoundPlayer* player = GuiServices().Get<TSoundPlayer>())
    player->Stop();
  else
    PalvoIdle().StopLoopSound();
}

// ---- volumes ----

void TPhoneMainForm::OnMicVolume(TSipMicMaxVolumeReportMsg& msg) {
  if (trbMicVolume->value() == msg.Volume) return;
  // The value came in as a report and not from the user, so the slider must not announce it as a
  // change.
  const QSignalBlocker blocker(trbMicVolume);
  trbMicVolume->setValue(msg.Volume);
}

void TPhoneMainForm::OnSpkVolume(TSipSpkMaxVolumeReportMsg& msg) {
  if (trbSpkVolume->value() == msg.Volume) return;
  const QSignalBlocker blocker(trbSpkVolume);
  trbSpkVolume->setValue(msg.Volume);
}

void TPhoneMainForm::OnMicMute(TSipMicMuteChangedMsg& msg) {
  // The reported state replaces the local flag, which covers changes that did not start at this
  // window's button.
  m_micMuted = msg.Muted;
  UpdateVolumeControls();
}

void TPhoneMainForm::OnSpkMute(TSipSpkMuteChangedMsg& msg) {
  m_speakerMuted = msg.Muted;
  UpdateVolumeControls();
}

void TPhoneMainForm::OnLevel(TSipCurrentLevelMsg& msg) {
  // The level is the momentary loudness and is separate from the slider's value, which is the
  // volume setting.
  trbSpkVolume->SetLevel(msg.SpkLevel);
  trbMicVolume->SetLevel(msg.MicLevel);
}

// ---- lists ----

void TPhoneMainForm::ReloadCallLists() {
  for (TPhoneListBox* list : {DialedList, AnsweredList, MissedList}) {
    // The selection is dropped before the entries are cleared, so that the list box is not left
    // pointing at one of them.
    list->DrawOptions().SetSelected(nullptr);
    const_cast<TPhoneList&>(list->Phones()).Clear();
  }
  TSipHistoryRecordList rows;
  // Without a user database the rows stay empty, and so do the lists.
  if (TUserDB* db = WindowCtx().MyUserDB()) rows.LoadAll(&db->Connection());
  // Newest first in the rows; each list is filled from its bottom up.
  for (int i = rows.GetCount() - 1; i >= 0; --i) {
    const TSipHistoryRecord& row = *rows.GetItem(i);
    // Direction 0 is an outgoing call. Direction 1 is an incoming one, answered if Connected is
    // set and missed if not. Rows with another direction are skipped.
    TPhoneListBox* list = row.Direction == 0                    ? DialedList
                          : row.Direction == 1 && row.Connected ? AnsweredList
                          : row.Direction == 1                  ? MissedList
                                                                : nullptr;
    if (list == nullptr) continue;
    QString name;
    const QString number = row.PhoneNumber.trimmed();
    ResolveNumber(number, name);
    TPhone* phone = list->AddRecentPhone(number, name, 0);
    // Assign copies the stored row, including its untrimmed number, so the trimmed number has to
    // be written back after it.
    phone->HistoryRecord().Assign(&row);
    phone->HistoryRecord().PhoneNumber = number;
  }
  // A reload often follows a change to the contacts, which can alter whether the typed number
  // still counts as a stranger's.
  UpdateNumberButtons();
  for (TPhoneListBox* list : {DialedList, AnsweredList, MissedList}) {
    list->UpdateRowCount();
    list->viewport()->update();
  }
}

void TPhoneMainForm::ResolveNames() {
  // Lighter than ReloadCallLists: entries and selection stay, and just the names are looked up
  // again. ResolveNumber writes into UserName directly and empties it when a number no longer
  // belongs to anyone.
  for (TPhoneListBox* list : {DialedList, AnsweredList, MissedList}) {
    for (int i = 0; i < list->Phones().GetCount(); ++i) {
      TPhone* phone = list->Phones().GetItem(i);
      ResolveNumber(phone->HistoryRecord().PhoneNumber, phone->UserName);
    }
    list->viewport()->update();
  }
}

// Prepares the one shared menu for the given list and returns it, or null if there is nothing to
// offer. With entries but no selection, the clear action is all that stays visible.
QMenu* TPhoneMainForm::ListMenu(TPhoneListBox* list) {
  TPhone* phone = SelectedPhone(list);
  // On empty space of an empty list there is nothing to offer.
  if (phone == nullptr && list->Phones().GetCount() == 0) return nullptr;
  const QString number = phone != nullptr ? phone->HistoryRecord().PhoneNumber : QString();
  const bool stranger = phone != nullptr && !IsFriendOrMe(number);
  // Adding a number to an existing contact makes sense only if there is a phone contact to choose.
  // The search stops at the first one.
  bool anyPhoneContact = false;
  const TRefFriendGroupList& groups = WindowCtx().MyFriendGroups();
  for (int g = 0; g < groups.GetCount() && !anyPhoneContact; ++g) {
    const TRefUserList& users = groups.GetItem(g)->RefUserList();
    for (int i = 0; i < users.GetCount() && !anyPhoneContact; ++i)
      anyPhoneContact = users.GetItem(i)->AccountType() == kDialerPhoneContactType;
  }
  const TUser* me = WindowCtx().Me();
  acPhoneDial->setVisible(phone != nullptr);
  acPhoneDelete->setVisible(phone != nullptr);
  acCreatePhoneFriend->setVisible(stranger);
  acUpdatePhoneFriend->setVisible(stranger && anyPhoneContact);
  // Needs both a number that can receive SMS and the permission to send it, as with the button in
  // the bottom bar.
  acSendSms->setVisible(phone != nullptr && IsDialerMobileNumber(number) &&
                        (me == nullptr || me->PermissionInfo().CanSMS));
  acPhoneClear->setVisible(true);
  acPhoneDial->setEnabled(phone != nullptr);
  acPhoneDelete->setEnabled(phone != nullptr);
  acPhoneClear->setEnabled(list->Phones().GetCount() > 0);
  return ppDialed;
}

// Adds the number of a history entry to a contact that the user picks. It gives up if the dialog
// is cancelled or the contact is in no friend group, because the update has to carry a group ID.
void TPhoneMainForm::acUpdatePhoneFriendExecute(TPhone* phone) {
  TUser* contact = nullptr;
  if (!TPhoneAddFriendToForm::Execute(this, contact) || contact == nullptr) return;
  const TFriendGroup* group = WindowCtx().MyFriendGroups().FindGroupOfUser(contact->GetUserID());
  if (group == nullptr) return;
  const QString number = phone->HistoryRecord().PhoneNumber;
  // The payload starts from the contact's present values and then replaces one number. A mobile
  // number thus overwrites the mobile field and keeps the telephone, and the other way round.
  TFadexPhone payload;
  payload.userid = contact->GetUserID();
  payload.groupid = group->ID;
  payload.mobilephone = contact->BaseInfo().Mobile;
  payload.telephone = contact->BaseInfo().Telephone;
  payload.username = contact->BaseInfo().Nickname;
  (IsDialerMobileNumber(number) ? payload.mobilephone : payload.telephone) = number;
  TPhone::UpdatePhoneFriend(contact->GetUserID(), payload.SaveToXmlText(false));
  // The local contact is changed right away, without waiting for a reply, so that the reload below
  // already finds the new number.
  contact->BaseInfo().Mobile = payload.mobilephone;
  contact->BaseInfo().Telephone = payload.telephone;
  contact->BaseInfo().Nickname = payload.username;
  // The reload clears the lists, so phone must not be used after it.
  ReloadCallLists();
}

void TPhoneMainForm::AddPhoneContact(const QString& number, const QString& name) {
  // The number goes into the mobile or the telephone field depending on its form. Nothing is sent
  // unless the dialog is confirmed, and the lists are refreshed later, when OnPhoneFriendCreated
  // gets the result.
  TFadexPhone phone;
  (IsDialerMobileNumber(number) ? phone.mobilephone : phone.telephone) = number;
  phone.username = name;
  if (TAddPhoneFriendForm::Execute(this, ImStr().AddPhoneFriend, phone))
    TPhone::CreatePhoneFriend(phone.SaveToXmlText(false));
}

void TPhoneMainForm::SendSMSToNumber(const QString& number) {
  // A mobile number with its leading 0 is sent without it.
  const QString sent = number.size() == 12 ? number.mid(1) : number;
  QString name;
  TUser* user = ResolveNumber(sent, name);
  // For an unknown number this holds a null entry, which is why a null pointer is passed in place
  // of the list then.
  const QList<TUser*> users{user};
  TSMSMainForm::ShowSMS(TQuarvVclfn::MonitorOf(this), TSMSMainForm::kNewPage,
                        user != nullptr ? &users : nullptr, true, sent);
}

// ---- other messages ----

void TPhoneMainForm::OnServerDisconnected(TImServerDisconnectedMsg&) {
  if (m_state == TCallState::Idle || m_hangingUp) return;
  // After the bus dispatch that brought the message.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Checked again because the call may have ended, or a hang-up begun, between the message
        // and this queued step.
        if (m_state == TCallState::Idle || m_hangingUp) return;
        // Takes the normal hang-up path. With the connection gone there may be no reply, and then
        // tmHangUp ends the call.
        btnCloseChat->click();
        SkinObject().ShowInfo(this, ResCallInterrupted.Text());
      },
      Qt::QueuedConnection);
}

void TPhoneMainForm::OnPhoneFriendCreated(TImCreatePhoneFriendResultMsg& msg) {
  // The new contact may own numbers already in the history, so the lists are rebuilt to show its
  // name.
  if (WindowCtx().AllUsers().GetOrCreatePhoneUser(msg.PhoneFriendXml) != nullptr) ReloadCallLists();
}

void TPhoneMainForm::OnGroupUserDeleted(TGroupUserDeletedMsg& msg) {
  // Other group types do not matter here, and of the friends only phone contacts are handled.
  if (msg.GroupType != gtFriendGroup) return;
  TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID);
  if (user == nullptr || user->AccountType() != kDialerPhoneContactType) return;
  // Marked before the reload, which looks up each number again.
  user->TelUserDeleted = true;
  ReloadCallLists();
}

void TPhoneMainForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  const TUser* me = WindowCtx().Me();
  if (me != nullptr && msg.UserID == me->GetUserID() && msg.InfoTypes.Contains(ubiPermission)) {
    // The button belongs to the idle bar, so a permission granted during a call does not bring it
    // up until ResetToIdle.
    btnSendSMS->setVisible(me->PermissionInfo().CanSMS && m_state == TCallState::Idle);
    if (!me->PermissionInfo().CanSip) {
      TSimpleTextReminderForm::ShowText(ImStr().CanSipDisabledByAdmin);
      // Lets dialogs owned by this window close first; TPhoneAddFriendToForm, for one, listens for
      // this message and compares the component with its parent.
      WindowCtx().SendOwnerComponentDestroying(this);
      // Tells DoClose not to ask for confirmation, as the user has no choice about this closing.
      m_rightWithdrawn = true;
      // Queued because closing frees the form, which must not happen while the bus is still
      // calling this handler.
      QMetaObject::invokeMethod(
          this, [this] { Close(); }, Qt::QueuedConnection);
      return;
    }
  }
  // One of these changes is enough to refresh the names, and a refresh covers the whole history,
  // so the loop ends at the first match.
  for (TUserBaseInfoType type : {ubiNickname, ubiMemoName, ubiMobile, ubiTelephone}) {
    if (msg.InfoTypes.Contains(type)) {
      ResolveNames();
      UpdateNumberButtons();
      return;
    }
  }
}

// ---- the window ----

TPhoneMainForm* TPhoneMainForm::ShowAndCall(TUser* user, const QString& number) {
  // An open phone window is reused, so a call in progress there is kept.
  auto* form = TQuarvVclfn::FindForm<TPhoneMainForm>();
  if (form == nullptr) {
    form = CreateForm<TPhoneMainForm>(nullptr);
    TPalvoFormfn::CenterForm(form);
  }
  // Set before the number is filled in, since the text change already makes ResolveNumber look at
  // it. Without a user it becomes 0, which drops the contact of an earlier call.
  form->m_boundContactId = user != nullptr ? user->GetUserID() : 0;
  TPalvoFormfn::ShowAndActivate(form);
  // During a call the window is just brought forward and the number is ignored.
  if (!number.isEmpty() && form->m_state == TCallState::Idle) {
    form->edtNumber->setText(number);
    form->btnCall->click();
  }
  return form;
}

void TPhoneMainForm::DoClose(TCloseAction& action) {
  // The base class runs first and its action is then replaced: the form is freed on closing,
  // unless a call is active and the user declines, which keeps it open. The question is skipped
  // when the right to call was withdrawn.
  TBaseForm::DoClose(action);
  action = caFree;
  if (m_state != TCallState::Idle && !m_rightWithdrawn &&
      !SkinObject().Confirm(this, ResConfirmCloseForm.Text()))
    action = caNone;
}

// Handles keys for the window as a whole; eventFilter also passes keys here from the number box
// and the lists.
void TPhoneMainForm::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool padKey =
      text.size() == 1 && (text[0].isDigit() || text == QLatin1String("*") || text == QLatin1String("#"));
  if ((padKey || event->key() == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier) {
    // The box can take the focus only while the pad is on screen. The key itself is sent in any
    // state, which is how digits typed during a conversation reach the other side.
    if (m_state == TCallState::Idle && m_dialPadShown) edtNumber->setFocus();
    QCoreApplication::sendEvent(edtNumber, event);
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // The button is hidden during an outgoing call and after answering, so Enter does nothing
    // then; for a ringing call it accepts.
    if (btnCall->isVisible()) btnCall->click();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    // Accepted before closing, so that the event is not touched once the window may be going away.
    event->accept();
    Close();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

// Watches the number box, the pad, the volume sliders and the three lists. Returning true keeps
// the event from the watched widget; the number box still receives ordinary characters because its
// branch ends with false.
bool TPhoneMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtNumber && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // No paste: the box takes typed characters only.
    if (key->matches(QKeySequence::Paste) ||
        (key->key() == Qt::Key_Insert && key->modifiers() & Qt::ShiftModifier))
      return true;
    // Handled by the window and then stopped here, so that the key does not also travel up from
    // the box and act twice.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
      keyPressEvent(key);
      return true;
    }
    // The sound and the sending happen before the box edits its text, so in a conversation a digit
    // is sent even if the box is already at its maximum length.
    if (key->key() == Qt::Key_Backspace) {
      NumberTyped(QString());
    } else if (!key->text().isEmpty() && key->text()[0].isPrint()) {
      NumberTyped(key->text());
    }
    return false;
  }
  if (watched == pnlDial && event->type() == QEvent::Resize) LayoutDialPad();
  if ((watched == trbMicVolume || watched == trbSpkVolume) && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // Sent after the release, when the slider has its new place.
    auto* slider = static_cast<TVolumeTrackBar*>(watched);
    // The volume is sent once per release and not for each step of a drag.
    QMetaObject::invokeMethod(
        this,
        [this, slider] {
          if (slider == trbMicVolume)
            DialerSip().SetMicMaxVolume(slider->value());
          else
            DialerSip().SetSpeakerMaxVolume(slider->value());
        },
        Qt::QueuedConnection);
  }
  // The dial pad's keys typed on a list go to the number box, not to the
  // list's type-ahead.
  if (qobject_cast<TPhoneListBox*>(watched) != nullptr && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (key->modifiers() == Qt::NoModifier && text.size() == 1 &&
        (text[0].isDigit() || text == QLatin1String("*") || text == QLatin1String("#"))) {
      keyPressEvent(key);
      return true;
    }
  }
  if (auto* list = qobject_cast<TPhoneListBox*>(watched);
      list != nullptr && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu) {
    // The menu key has no mouse position, so the menu opens at the middle of the top row's place
    // in the list. RunPopupMenu, if set, shows it instead of the blocking exec.
    if (QMenu* menu = ListMenu(list)) {
      const QPoint at =
          list->viewport()->mapToGlobal(QPoint(list->viewport()->width() / 2, TPhoneListBox::kRowHeight / 2));
      if (const auto& run = GuiServices().RunPopupMenu)
        run(menu, at);
      else
        menu->exec(at);
    }
    // The key counts as handled even when there was no menu to show.
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

QUARV_REGISTER_FORM_CLASS(TPhoneMainForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TPhoneMainForm>(owner); });

}  // namespace quarv
