/*
 * Turns login, configuration and reminder events into the picture, hint, menu and visibility of
 * one tray icon. The constructor builds the menu and the tray model, subscribes to the bus and
 * posts the message that opens the login window; LoginDone then hands over to the IM main window
 * through the openers. Status and flash pictures share one place: a first unread reminder switches
 * the model to the Flash list, and the login and user listeners leave the picture alone meanwhile.
 * m_flashObject remembers whose reminder flashes and takes part in choosing the hint. Stopping
 * ends in CloseApp.
 */
#include "quarv/MainForm.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "quarv/AppInfo.h"
#include "quarv/BasePopupFrm.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IReminderManager.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/LoginFrm.h"
#include "quarv/MsgReminder.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UpdateMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

TMainForm* g_mainForm = nullptr;

// May answer null, so callers test the object and then the single opener before they call it.
TFormOpeners* Openers() { return GuiServices().Get<TFormOpeners>(); }

IReminderManager* Reminders() { return GuiServices().Get<IReminderManager>(); }

// A null picture gives an empty icon, which still fills index 1 of the flash list and keeps that
// index valid. The proportions are kept: 96 x 48 becomes 16 x 8.
QIcon IconOf(const QImage& picture) {
  const int size = TTrayModel::kIconSize;
  if (picture.isNull()) return QIcon();
  return QIcon(QPixmap::fromImage(picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Nobody logged in counts as offline, so callers need no check of Me() before they use the result
// as an icon index.
TUserStatusEnum MyStatus() {
  TUser* me = WindowCtx().Me();
  return me != nullptr ? me->IMUserInfo().GetStatus() : usOffline;
}

// A translated format that does not fit its arguments shows them plainly
// rather than failing.
QString FormatText(const QString& format, const QStringList& args) {
  QVariantList values;
  for (const QString& arg : args) values.append(arg);
  try {
    return WideFormatList(format, values);
  } catch (const std::exception&) {
    // The arguments "A" and "B" then appear as two lines, and the exception does not reach the bus
    // listeners that update the hint.
    return args.join(QLatin1Char('\n'));
  }
}

// Each of the four classes has its own FlashOn, hence the chain of casts. Null or another class
// answers false, which selects the transparent icon.
bool FlashPhase(TRttiObject* object) {
  if (auto* user = dynamic_cast<TUser*>(object)) return user->FlashOn;
  if (auto* group = dynamic_cast<TPubGroup*>(object)) return group->FlashOn;
  if (auto* crowd = dynamic_cast<TCrowd*>(object)) return crowd->FlashOn;
  if (auto* discussion = dynamic_cast<TDiscussion*>(object)) return discussion->FlashOn;
  return false;
}

}  // namespace

TMainForm::TMainForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("MainForm"));
  g_mainForm = this;
  // The handler captures this form; it is how a stop of the program, also one from the menu's exit
  // entry, reaches CloseApp.
  WindowCtx().Program().WhenStopping(this, [this] { CloseApp(); });

  acAddStatusInfo = new QAction(QStringLiteral("添加状态信息"), this);
  acAddStatusInfo->setObjectName(QStringLiteral("acAddStatusInfo"));
  acShowMainForm = new QAction(QStringLiteral("打开主面板"), this);
  acShowMainForm->setObjectName(QStringLiteral("acShowMainForm"));
  acExitApp = new QAction(QStringLiteral("退出"), this);
  acExitApp->setObjectName(QStringLiteral("acExitApp"));
  acDisableAllSounds = new QAction(QStringLiteral("关闭所有声音"), this);
  acDisableAllSounds->setObjectName(QStringLiteral("acDisableAllSounds"));
  acDisableAllSounds->setCheckable(true);
  acDisableTrayIconFlash = new QAction(QStringLiteral("关闭头像闪动"), this);
  acDisableTrayIconFlash->setObjectName(QStringLiteral("acDisableTrayIconFlash"));
  acDisableTrayIconFlash->setCheckable(true);
  connect(acAddStatusInfo, &QAction::triggered, this, &TMainForm::DoAddStatusInfo);
  connect(acShowMainForm, &QAction::triggered, this, &TMainForm::DoShowMainForm);
  connect(acExitApp, &QAction::triggered, this, [] { WindowCtx().Program().Stop(); });
  connect(acDisableAllSounds, &QAction::triggered, this, &TMainForm::ToggleDisableAllSounds);
  connect(acDisableTrayIconFlash, &QAction::triggered, this, &TMainForm::ToggleDisableTrayIconFlash);

  ppTrayIcon = new QMenu(this);
  ppTrayIcon->setObjectName(QStringLiteral("ppTrayIcon"));
  ppTrayIcon->addAction(acAddStatusInfo);
  ppTrayIcon->addSeparator();
  ppTrayIcon->addAction(acDisableAllSounds);
  ppTrayIcon->addAction(acDisableTrayIconFlash);
  ppTrayIcon->addSeparator();
  ppTrayIcon->addAction(acShowMainForm);
  ppTrayIcon->addSeparator();
  ppTrayIcon->addAction(acExitApp);

  m_tray = new TTrayModel(this);
  m_tray->SetMenu(ppTrayIcon);
  connect(m_tray, &TTrayModel::Clicked, this, &TMainForm::TrayIconClick);
  // The model emits Pressed ahead of Clicked for the same activation, so an open popup is closed
  // before the click is acted on.
  connect(m_tray, &TTrayModel::Pressed, this, [] { TBasePopupForm::CloseCurrentPopupForm(); });
  connect(m_tray, &TTrayModel::MenuAboutToShow, this, &TMainForm::PrepareTrayMenu);

  // A modal dialog takes the stay-on-top style from the windows that have
  // it for its time, and every end gives it back.
  connect(&GuiServices(), &TGuiServices::ModalStarted, this, [] { AppInfo().SuspendTopMostForms(); });
  connect(&GuiServices(), &TGuiServices::ModalFinished, this, [] { AppInfo().RestoreTopMostForms(); });

  // A plain member, so it can be replaced until the posted message is handled. Both callbacks
  // refer to the owner, which therefore has to outlive the login window's use of them.
  LoginFormOpener = [](TMainForm& owner, bool autoLogin) -> QWidget* {
    return TLoginForm::Execute(
        &owner, autoLogin, false, true, [&owner](TCloseAction&) { owner.LoginFormClosed(); },
        [&owner](TLoginForm* form, int result, int64_t confId, int status) {
          owner.LoginDone(form, result, confId, status);
        });
  };

  SubscribeBusMsgs();
  // Must come before SetIcon: with an empty status list the model refuses every index and would
  // stay at -1.
  BuildStatusIcons();
  m_tray->SetIcon(TTrayIconList::Status, usOffline);

  setWindowTitle(AppStr().AppTitle);
  resize(0, 0);

  UpdateTrayHint();
  m_tray->SetVisible(true);
  // Posted rather than called, so the login window opens from the event loop, after the
  // constructor has returned.
  PostWindowMessage(this, kWmShowLoginForm);
}

TMainForm::~TMainForm() {
  // The listeners capture this form, so they must be gone before it is.
  WindowCtx().Bus().RemoveListener(this);
  // Cleared only if it still names this form; a form created later keeps its own entry.
  if (g_mainForm == this) g_mainForm = nullptr;
}

TMainForm* TMainForm::Instance() { return g_mainForm; }

void TMainForm::Translate() {
  TBaseForm::Translate();
  setWindowTitle(AppStr().AppTitle);
}

// Every listener is registered under this form as the key, which lets the destructor drop them
// with one call.
void TMainForm::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImMeLoginResultMsg>(this, [this](TImMeLoginResultMsg& msg) {
    if (msg.LoginResult != 0) return;
    UpdateTrayHint();
    // A flashing reminder keeps its picture; the status picture returns when OnFlashOffsetChanged
    // finds nothing to flash.
    if (m_tray->ShownList() == TTrayIconList::Status) {
      ShowMyStatusIcon();
      if (WindowCtx().GuestMode() == 1) m_tray->SetVisible(false);
    }
  });
  bus.AddListener<TImServerDisconnectedMsg>(this, [this](TImServerDisconnectedMsg&) {
    UpdateTrayHint();
    // Without a user only the hint is renewed and the picture stays as it is.
    if (m_tray->ShownList() == TTrayIconList::Status && WindowCtx().Me() != nullptr) ShowMyStatusIcon();
  });
  bus.AddListener<TUpdateNewVersionFoundMsg>(this, [](TUpdateNewVersionFoundMsg& msg) {
    if (WindowCtx().GuestMode() != 0 || AppInfo().CheckUpdateType != cutAutoUpdate) return;
    TFormOpeners* openers = Openers();
    if (openers != nullptr && openers->OpenUpdateReminder)
      openers->OpenUpdateReminder(msg.SetupFile, msg.InfoFile);
  });
  bus.AddListener<TUIIMSysOptionsChangedMsg>(this, [this](TUIIMSysOptionsChangedMsg&) {
    UpdateTrayVisibility();
    ApplyCombineChatMode();
  });
  bus.AddListener<TUIIMFlashOffsetChangedMsg>(
      this, [this](TUIIMFlashOffsetChangedMsg&) { OnFlashOffsetChanged(); });
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, [this](TUIIMUserBaseInfoChangedMsg& msg) {
    // Zero is refused on its own, since it would otherwise match a MyUserID() of 0.
    if (msg.UserID == 0 || msg.UserID != WindowCtx().MyUserID()) return;
    UpdateTrayHint();
    if (m_tray->ShownList() == TTrayIconList::Status) ShowMyStatusIcon();
  });
  bus.AddListener<TUIConfEnterNoDisturbModeMsg>(
      this, [this](TUIConfEnterNoDisturbModeMsg&) { UpdateTrayVisibility(); });
}

namespace {

// The status badge's colours: the icon set's status colours.
constexpr QRgb kOnlineColour = 0xFF43BE80;
constexpr QRgb kAwayColour = 0xFFFDBC4B;
constexpr QRgb kBusyColour = 0xFFF47750;
constexpr QRgb kHiddenColour = 0xFF8A99A8;
// The sizes the tray may ask for: each drawn for itself, so that the badge
// stays a clear shape at 16 pixels.
constexpr int kTraySizes[] = {16, 22, 24, 32, 48};

// My avatar at the size with the status in a badge at its lower right: a
// dot in the status colour ringed in white (do not disturb with a white
// bar, away with a white hand, invisible hollow); offline is the avatar in
// grey without a badge.
QImage TrayStatusPicture(const QImage& avatar, int status, int size) {
  QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter g(&picture);
  g.setRenderHint(QPainter::Antialiasing);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  QImage face = avatar.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Offline is told by the missing colour alone. The grey format has no alpha channel, so the face
  // is converted back to ARGB for DrawAvatar.
  if (status == usOffline) face = face.convertToFormat(QImage::Format_Grayscale8);
  TPalvofn::DrawAvatar(g, face.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                       QRectF(0, 0, size, size));
  if (status == usOffline) return picture;
  // At size 16 the badge is 8 wide and the ring 1, so the white disc covers 8 to 16 and the
  // coloured one 9 to 15. At 48 they are 24 and 3. The lower limits matter only below the sizes in
  // kTraySizes.
  const qreal badge = std::max<qreal>(7, size * 0.5);
  const qreal ring = std::max<qreal>(1, size / 16.0);
  const QRectF dot(size - badge, size - badge, badge, badge);
  g.setPen(Qt::NoPen);
  g.setBrush(Qt::white);
  g.drawEllipse(dot);
  const QRectF inner = dot.adjusted(ring, ring, -ring, -ring);
  // Any status not named here takes the busy colour, do not disturb included; the bar drawn below
  // tells that one apart.
  const QRgb colour = status == usOnline   ? kOnlineColour
                      : status == usAway   ? kAwayColour
                      : status == usHidden ? kHiddenColour
                                           : kBusyColour;
  if (status == usHidden) {
    // The pen is centred on the outline, so the circle shrinks by half the pen's width to stay
    // inside the white ring. At size 16 the pen is 1.6 and the circle 6 - 2 x 0.8 = 4.4 wide, and
    // 4.4 + 1.6 gives 6 again.
    g.setPen(QPen(QColor::fromRgba(colour), std::max<qreal>(1.2, badge / 5)));
    g.setBrush(Qt::white);
    g.drawEllipse(inner.adjusted(badge / 10, badge / 10, -badge / 10, -badge / 10));
    return picture;
  }
  g.setBrush(QColor::fromRgba(colour));
  g.drawEllipse(inner);
  const QPointF centre = inner.center();
  // At size 16 the inner disc is 6 wide with its centre at 12, so mark is 1.8 and the bar runs
  // from 10.2 to 13.8 with a pen of 1.
  const qreal mark = inner.width() * 0.3;
  g.setPen(QPen(Qt::white, std::max<qreal>(1, inner.width() / 6), Qt::SolidLine, Qt::RoundCap));
  if (status == usQuiet) g.drawLine(centre - QPointF(mark, 0), centre + QPointF(mark, 0));
  if (status == usAway) {
    // Upwards is minus, as y grows downwards; the second hand points right and is a fifth shorter.
    g.drawLine(centre, centre - QPointF(0, mark));
    g.drawLine(centre, centre + QPointF(mark * 0.8, 0));
  }
  return picture;
}

}  // namespace

// Draws the default avatar once for each status. The loop counter is both the status and the list
// index, and SetTrayIcon relies on the two being equal.
void TMainForm::BuildStatusIcons() {
  QImage avatar = IconsForm().GetDefaultAvatar().GetGPImage();
  // A plain blue square stands in for a missing avatar, so that there is still a face to scale and
  // badge.
  if (avatar.isNull()) {
    avatar = QImage(TTrayModel::kIconSize, TTrayModel::kIconSize, QImage::Format_ARGB32_Premultiplied);
    avatar.fill(QColor(0x60, 0x90, 0xC0));
  }
  QList<QIcon> icons;
  for (int status = 0; status < TTrayModel::kStatusIconCount; ++status) {
    QIcon icon;
    for (int size : kTraySizes) icon.addPixmap(QPixmap::fromImage(TrayStatusPicture(avatar, status, size)));
    icons.append(icon);
  }
  m_tray->SetStatusIcons(icons);
  const int size = TTrayModel::kIconSize;
  // Flashing alternates this empty picture with the object's own, so the icon can blink without
  // being hidden and shown again.
  QImage transparent(size, size, QImage::Format_ARGB32_Premultiplied);
  transparent.fill(Qt::transparent);
  m_transparentIcon = QIcon(QPixmap::fromImage(transparent));
}

void TMainForm::SetTrayIcon(TTrayIconList list, int n) { m_tray->SetIcon(list, n); }

void TMainForm::ShowMyStatusIcon() { SetTrayIcon(TTrayIconList::Status, MyStatus()); }

// Takes effect at once and also lasts: the flag is one of the conditions in UpdateTrayVisibility,
// so after false a later option change cannot bring the icon back.
void TMainForm::SetForceShowTrayIcon(bool value) {
  m_forceShowTrayIcon = value;
  m_tray->SetVisible(value && WindowCtx().GuestMode() == 0);
}

void TMainForm::UpdateTrayVisibility() {
  const TMyConfig* config = CurrentMyConfig();
  // Without a configuration the icon counts as wanted, so it can show before a login.
  const bool showTrayIcon = config == nullptr || config->IMMainFormInfo().ShowTrayIcon;
  m_tray->SetVisible(WindowCtx().GuestMode() == 0 && m_forceShowTrayIcon && showTrayIcon);
  UpdateTrayHint();
}

// The order of the tests is the priority: no user, then the broken connection, then the flashing
// object, and the full account summary last. A lost connection thus hides the name of a flashing
// object.
void TMainForm::UpdateTrayHint() {
  WindowContext& app = WindowCtx();
  TUser* me = app.Me();
  QString hint;
  if (me == nullptr) {
    hint = AppStr().AppTitle;
  } else if (app.LoginState() == 2) {
    hint = ResConnectServerStopRetry.Text();
  } else if (m_flashObject != nullptr) {
    hint = FlashHint();
  } else {
    const TMyConfig* config = CurrentMyConfig();
    const bool noSounds = app.DisableAllSounds();
    // Do not disturb counts as no flashing, whatever the switch says.
    const bool noFlash = MyStatus() == usQuiet || app.DisableTrayIconFlash();
    const bool autoShow = config != nullptr && config->IMChatFormInfo().AutoShowForm;
    const QString sound = noSounds ? AppStr().CloseBtnCaption : AppStr().OpenBtnCaption;
    // No flashing outranks automatic opening: with both set, the hint names TaskbarNoFlash.
    const QString message = noFlash    ? ImStr().TaskbarNoFlash
                            : autoShow ? ImStr().AutoPopupWnd
                                       : ImStr().TaskbarFlash;
    // The four arguments fill the format's four %s in this order, which a translation has to keep.
    hint = FormatText(ResTrayIconHintFmt.Text(), {AppStr().AppTitle, me->GetDisplayName(), sound, message});
  }
  m_tray->SetHint(hint);
}

// An object of another class gives an empty hint; the group kinds carry a prefix that tells them
// from a user of the same name.
QString TMainForm::FlashHint() const {
  if (auto* user = dynamic_cast<TUser*>(m_flashObject)) return user->GetDisplayName();
  if (auto* group = dynamic_cast<TPubGroup*>(m_flashObject))
    return FormatText(ResPubGroupFmt.Text(), {group->Name});
  if (auto* crowd = dynamic_cast<TCrowd*>(m_flashObject))
    return FormatText(ResCrowdFmt.Text(), {crowd->CrowdName});
  if (auto* discussion = dynamic_cast<TDiscussion*>(m_flashObject))
    return FormatText(ResDiscussionFmt.Text(), {discussion->GetDisplayName()});
  return QString();
}

void TMainForm::SetFlashObject(TRttiObject* object) {
  // Stored first, because UpdateTrayHint reads it to choose the text.
  m_flashObject = object;
  UpdateTrayHint();
}

// Runs at each flash message and looks only at the first reminder. The picture is built when the
// object changes; otherwise just the phase is applied, which keeps the frequent case cheap.
void TMainForm::OnFlashOffsetChanged() {
  WindowContext& app = WindowCtx();
  IReminderManager* reminders = Reminders();
  TMsgReminder* first = reminders != nullptr ? reminders->FirstReminder() : nullptr;
  // Nothing to flash, or flashing is unwanted: the status picture returns, and clearing the object
  // brings back the normal hint.
  if (first == nullptr || MyStatus() == usQuiet || app.DisableTrayIconFlash()) {
    ShowMyStatusIcon();
    SetFlashObject(nullptr);
    return;
  }
  TRttiObject* object = first->Object();
  if (object != m_flashObject) {
    QImage picture;
    if (auto* user = dynamic_cast<TUser*>(object)) {
      // A user's text message reminder shows the SMS picture in place of the avatar, so the
      // reminder's kind counts as well as its object.
      picture = first->Kind().InheritsFrom(TUISmsRecvTextReminderMsg::StaticClassInfo())
                    ? Pictures().SMS().MsgIcon().GetBitmap().GetGPImage()
                    : user->GetBigAvatar().GetGPImage();
    } else if (dynamic_cast<TPubGroup*>(object) != nullptr) {
      picture = Pictures().PubGroup().DefAvatarSmall().GetBitmap().GetGPImage();
    } else if (auto* crowd = dynamic_cast<TCrowd*>(object)) {
      picture = crowd->GetBigAvatar().GetGPImage();
    } else if (auto* discussion = dynamic_cast<TDiscussion*>(object)) {
      picture = discussion->GetBigAvatar().GetGPImage();
    }
    // The list is filled before an index is chosen, since SetIcon checks the index against it and
    // it is empty before the first reminder.
    m_tray->SetFlashIcons(m_transparentIcon, IconOf(picture));
    SetTrayIcon(TTrayIconList::Flash, FlashPhase(object) ? 1 : 0);
    SetFlashObject(object);
    return;
  }
  SetTrayIcon(TTrayIconList::Flash, FlashPhase(object) ? 1 : 0);
}

void TMainForm::TrayIconClick() {
  WindowContext& app = WindowCtx();
  // While flashing is suppressed the tray does not announce reminders, so a click opens the main
  // window even if some are waiting.
  if (app.Me() != nullptr && (MyStatus() == usQuiet || app.DisableTrayIconFlash())) {
    acShowMainForm->trigger();
    return;
  }
  IReminderManager* reminders = Reminders();
  if (TMsgReminder* first = reminders != nullptr ? reminders->FirstReminder() : nullptr) {
    // Otherwise the click opens the reminder that the tray is flashing for, namely the first one.
    reminders->PopReminder(first->Object(), first->Kind(), true);
    return;
  }
  acShowMainForm->trigger();
}

void TMainForm::PrepareTrayMenu() {
  WindowContext& app = WindowCtx();
  const bool online = app.IsOnline();
  acAddStatusInfo->setVisible(online);
  acDisableAllSounds->setVisible(online);
  acDisableTrayIconFlash->setVisible(online);
  // setChecked does not emit triggered, so bringing the mark in line with the setting does not
  // toggle the setting.
  if (app.Me() != nullptr) acDisableAllSounds->setChecked(app.DisableAllSounds());
  if (MyStatus() == usQuiet) {
    // Do not disturb forces the mark and locks the entry; leaving that status shows the stored
    // switch again.
    acDisableTrayIconFlash->setChecked(true);
    acDisableTrayIconFlash->setEnabled(false);
  } else {
    acDisableTrayIconFlash->setEnabled(true);
    acDisableTrayIconFlash->setChecked(app.DisableTrayIconFlash());
  }
  // The entries of the last showing leave the menu at once, but are deleted later from the event
  // loop, in case one of them is still delivering its signal.
  for (QAction* action : m_statusActions) {
    ppTrayIcon->removeAction(action);
    action->deleteLater();
  }
  m_statusActions.clear();
  // The new entries are found by comparison with this list. With the 8 fixed ones before and 14
  // after, the 6 new ones are remembered for removal next time.
  const QList<QAction*> before = ppTrayIcon->actions();
  SkinObject().FillStatusMenu(ppTrayIcon);
  for (QAction* action : ppTrayIcon->actions()) {
    if (!before.contains(action)) m_statusActions.append(action);
  }
}

void TMainForm::DoShowMainForm() {
  // An open login window takes precedence over the IM main window. With neither present nothing
  // happens.
  if (m_loginForm != nullptr) {
    PostWindowMessage(m_loginForm, kWmShowForm);
    return;
  }
  TFormOpeners* openers = Openers();
  QWidget* main = openers != nullptr && openers->FindIMMainForm ? openers->FindIMMainForm() : nullptr;
  if (main != nullptr) PostWindowMessage(main, kWmShowForm);
}

void TMainForm::DoAddStatusInfo() {
  TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  QString text;
  // A cancelled query leaves the list and the status unchanged.
  if (!TInputQueryForm::InputQuery(this, acAddStatusInfo->text(), acAddStatusInfo->text(), 0, QString(),
                                   text))
    return;
  config->UserStatusInfo().UserStatusList().AddCustom(usOnline, text);
  config->Save();
  WindowCtx().CmdSenders().User().ChangeMyStatus(usOnline, text);
}

// Flips the stored setting and not the action's mark, which PrepareTrayMenu sets from it. The last
// call also renews the hint, which names the sound state.
void TMainForm::ToggleDisableAllSounds() {
  WindowContext& app = WindowCtx();
  app.SetDisableAllSounds(!app.DisableAllSounds());
  app.MyConfig().Save();
  UpdateTrayVisibility();
}

void TMainForm::ToggleDisableTrayIconFlash() {
  WindowContext& app = WindowCtx();
  app.SetDisableTrayIconFlash(!app.DisableTrayIconFlash());
  app.MyConfig().Save();
  UpdateTrayVisibility();
}

void TMainForm::ShowLoginForm() {
  if (!LoginFormOpener) return;
  // Held by a QPointer, so it turns null by itself if the window is destroyed.
  m_loginForm = LoginFormOpener(*this, AppInfo().AutoLoginEnabled);
}

void TMainForm::LoginDone(QWidget* loginForm, int result, int64_t confId, int status) {
  // Any other result leaves the login window open and remembered.
  if (result != 0) return;
  WindowContext& app = WindowCtx();
  QWidget* form = loginForm != nullptr ? loginForm : m_loginForm.data();
  if (form != nullptr) {
    form->hide();
    AppInfo().Save();
    // Deleted later because this runs in a callback given to that very window.
    form->deleteLater();
  }
  // Cleared by hand, since the window lives on until the event loop deletes it; until then
  // DoShowMainForm and CloseApp would take the login as still open.
  m_loginForm = nullptr;
  const bool guest = app.GuestMode() == 1;
  if (guest) {
    m_tray->SetVisible(false);
  } else {
    SetTrayIcon(TTrayIconList::Status, status);
  }
  TFormOpeners* openers = Openers();
  if (openers != nullptr && openers->ShowIMMainForm) openers->ShowIMMainForm(status, !guest);
  UpdateTrayVisibility();
  if (guest) {
    // A guest has no tray icon for the rest of the session, and goes straight into the conference.
    SetForceShowTrayIcon(false);
    app.CmdSenders().Conf().Enter(confId);
  }
}

void TMainForm::LoginFormClosed() {
  TBasePopupForm::CloseCurrentPopupForm();
  m_loginForm = nullptr;
  // State 0 ends the program; in any other state only the window is forgotten.
  if (WindowCtx().LoginState() == 0) WindowCtx().Program().Stop();
}

void TMainForm::CloseApp() {
  m_tray->SetVisible(false);
  TFormOpeners* openers = Openers();
  QWidget* main = openers != nullptr && openers->FindIMMainForm ? openers->FindIMMainForm() : nullptr;
  // Bounds are saved only for a main window in use, not while a login window is open.
  if (m_loginForm == nullptr && main != nullptr) AppInfo().SaveFormBounds(main);
  // Posted, so the stop handler returns before the form closes.
  PostWindowMessage(this, kWmClose);
}

void TMainForm::ApplyCombineChatMode() {
  TFormOpeners* openers = Openers();
  if (openers != nullptr && openers->ApplyCombineChatMode) openers->ApplyCombineChatMode();
}

void TMainForm::WndMessage(TWindowMessageEvent& message) {
  switch (message.Message()) {
    case kWmShowLoginForm:
      ShowLoginForm();
      return;
    case kWmTrayClick:
      TrayIconClick();
      return;
    // The close message from CloseApp takes this way to the base form.
    default:
      TBaseForm::WndMessage(message);
  }
}

}  // namespace quarv
