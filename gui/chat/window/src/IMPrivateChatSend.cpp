// The chat window's sending side: the send triggers and keys, the send gate
// and the content check, the road out through the chat sender, fast and
// automatic replies, shakes, the font bar, pictures, emoticons, snapshots
// and the edit actions.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/AppInfo.h"
#include "quarv/ChatCmdSender.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/FacePopupFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/Graphic.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvFont.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvOpenPictureDialog.h"
#include "quarv/QuarvSavePictureDialog.h"
#include "quarv/QuarvStr.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/RecentsTable.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UsersTable.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kFontBarHeight = 28;

QColor ToQColor(TColor color) {
  const TColor rgb = TQuarvGpfn::ColorToRGB(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor ToTColor(const QColor& color) {
  return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// The bytes a picture takes saved in its own format.
int64_t PictureBytes(const TGraphic& picture) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  try {
    picture.SaveToStream(buffer);
  } catch (const EQuarvError&) {
    // What cannot be written cannot be sent either: it adds nothing.
    return 0;
  }
  return buffer.size();
}

}  // namespace

// ---- the rules ----

TChatContentCheck TIMPrivateChatForm::CheckContent(const TChatData& chatData) {
  const TChatItemList* items = chatData.ItemList();
  if (items->GetPictureCount() > kMaxMsgPictures) return TChatContentCheck::TooManyPictures;
  if (chatData.SaveToXmlUtf8(true).size() > kMaxXmlBytes) return TChatContentCheck::TextTooLarge;
  int64_t pictureBytes = 0;
  for (int i = 0; i < items->GetCount(); ++i) {
    const auto* picture = dynamic_cast<const TPictureChatItem*>(items->GetItem(i));
    if (picture != nullptr && picture->Picture() != nullptr && !picture->Picture()->IsEmpty())
      pictureBytes += PictureBytes(*picture->Picture());
  }
  return pictureBytes > kMaxPictureBytes ? TChatContentCheck::PicturesTooLarge : TChatContentCheck::Ok;
}

QPoint TIMPrivateChatForm::FacePickerPos(int editLeft, int editTop, int editBottom, int fontWidth,
                                         int faceWidth, const QSize& picker, int screenTop) {
  const int left = editLeft + fontWidth + faceWidth / 2 - picker.width() / 2;
  int top = editTop - picker.height() - kFacePickerGap;
  if (top < screenTop) top = editBottom;
  return QPoint(left, top);
}

// ---- creation ----

void TIMPrivateChatForm::CreateMessaging() {
  auto action = [this](const char* name, const QString& caption, bool checkable = false) {
    return NewAction(name, caption, checkable);
  };
  acFastReplySettings = action("acFastReplySettings", ResFastReplySettings.Text());
  acHideWhenSnapshot = action("acHideWhenSnapshot", QStringLiteral("截图时隐藏当前窗口"), true);
  acFontBold = action("acFontBold", QStringLiteral("粗体"), true);
  acFontItalic = action("acFontItalic", QStringLiteral("斜体"), true);
  acFontUnderline = action("acFontUnderline", QStringLiteral("下划线"), true);
  acFontColor = action("acFontColor", QStringLiteral("颜色"));
  acEditCut = action("acEditCut", QStringLiteral("剪切"));
  acEditCopy = action("acEditCopy", QStringLiteral("复制"));
  acEditPaste = action("acEditPaste", QStringLiteral("粘贴"));
  acEditDelete = action("acEditDelete", QStringLiteral("删除"));
  acEditSelectAll = action("acEditSelectAll", QStringLiteral("全部选择"));
  acEditClear = action("acEditClear", QStringLiteral("清空"));
  acClearMsg = action("acClearMsg", QStringLiteral("清除消息"));
  acEditSavePictureAs = action("acEditSavePictureAs", QStringLiteral("图片另存为..."));

  acSendChatMsg->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
  acSendChatMsg->setShortcutContext(Qt::WindowShortcut);
  addAction(acSendChatMsg);
  connect(acSendChatMsg, &QAction::triggered, this, [this] { SendEditorContent(); });
  connect(btnSendMessage, &QToolButton::clicked, this, [this] {
    if (m_sendEditor->IsEmpty()) {
      PopupFastReply();
    } else {
      SendEditorContent();
    }
  });

  // The send menu: the send key and close-after-send.
  auto* keyModes = new QActionGroup(this);
  keyModes->addAction(acKeyModeEnter);
  keyModes->addAction(acKeyModeCtrlEnter);
  auto setMode = [this](TKeySendMode mode) {
    if (TMyConfig* config = CurrentMyConfig()) {
      config->SysHotkeyInfo().SendMsgMode = mode;
      config->Save();
    }
    m_sendEditor->setFocus();
  };
  connect(acKeyModeEnter, &QAction::triggered, this, [setMode] { setMode(ksmEnter); });
  connect(acKeyModeCtrlEnter, &QAction::triggered, this, [setMode] { setMode(ksmCtrlEnter); });
  connect(ppSendMenu, &QMenu::aboutToShow, this, [this] {
    const TMyConfig* config = CurrentMyConfig();
    const bool enter = config != nullptr && config->SysHotkeyInfo().SendMsgMode == ksmEnter;
    acKeyModeEnter->setChecked(enter);
    acKeyModeCtrlEnter->setChecked(!enter);
  });
  connect(acCloseAfterSend, &QAction::triggered, this, [this](bool on) {
    if (TUserDB* db = WindowCtx().MyUserDB()) db->UsersTable().SetCloseChatAfterSend(on, m_toUserId);
  });

  ppFastReply = NewNamedMenu(this, "ppFastReply");
  connect(acFastReplySettings, &QAction::triggered, this, [this] {
    if (const auto& show = FormOpenersIn(GuiServices()).ShowSystemOptions)
      show(this, TSysOptionsPage::AutoReply);
  });

  connect(acToolDither, &QAction::triggered, this, [this] { SendDither(); });
  tmShake = new TGuiTimer(this);
  tmShake->SetInterval(kDitherStepMs);
  connect(tmShake, &TGuiTimer::Timeout, this, &TIMPrivateChatForm::ShakeStep);

  connect(acToolFont, &QAction::triggered, this, [this] { ToggleFontBar(); });
  connect(m_sendEditor, &TChatSendEditor::CurrTextFontChanged, this, [this] { RefreshFontBar(); });
  connect(acToolFace, &QAction::triggered, this, [this] {
    acToolFace->setChecked(false);
    ShowFacePicker();
  });
  connect(acToolSendPicture, &QAction::triggered, this, [this] {
    TQuarvOpenPictureDialog dialog;
    dialog.AllowMultiSelect = true;
    if (dialog.Execute(this))
      InsertPictureFiles(dialog.Files.isEmpty() ? QStringList{dialog.FileName} : dialog.Files);
  });

  // The snapshot and its menu.
  ppSnapshot = NewNamedMenu(this, "ppSnapshot");
  ppSnapshot->addAction(acHideWhenSnapshot);
  connect(ppSnapshot, &QMenu::aboutToShow, this, [this] {
    const TMyConfig* config = CurrentMyConfig();
    acHideWhenSnapshot->setChecked(config != nullptr && config->SysHotkeyInfo().IMHideWhenSnapshot);
  });
  connect(acHideWhenSnapshot, &QAction::triggered, this, [](bool on) {
    if (TMyConfig* config = CurrentMyConfig()) {
      config->SysHotkeyInfo().IMHideWhenSnapshot = on;
      config->Save();
    }
  });
  btnToolSnapshot->setMenu(ppSnapshot);
  btnToolSnapshot->setPopupMode(QToolButton::MenuButtonPopup);
  btnToolSnapshot->setFixedWidth(btnToolSnapshot->width() + 12);
  connect(acToolSnapshot, &QAction::triggered, this, [this] { TPalvoFormfn::TakeSnapshot(this, screen()); });

  // The edit actions act on the focused control.
  connect(acEditCut, &QAction::triggered, this, [] { TQuarvWinfn::EditCut(); });
  connect(acEditCopy, &QAction::triggered, this, [] { TQuarvWinfn::EditCopy(); });
  connect(acEditPaste, &QAction::triggered, this, [] { TQuarvWinfn::EditPaste(); });
  connect(acEditDelete, &QAction::triggered, this, [] { TQuarvWinfn::EditDelete(); });
  connect(acEditSelectAll, &QAction::triggered, this, [] { TQuarvWinfn::EditSelectAll(); });
  connect(acEditClear, &QAction::triggered, this, [this] {
    QWidget* focused = QApplication::focusWidget();
    QWidget* view = m_recvView->ViewHandle();
    if (focused != nullptr && view != nullptr && (focused == view || view->isAncestorOf(focused))) {
      m_recvView->Clear();
      m_viewHoldsHistoryOnly = false;
    } else {
      TQuarvWinfn::EditSelectAll();
      TQuarvWinfn::EditDelete();
    }
  });
  connect(acClearMsg, &QAction::triggered, this, [this] {
    m_recvView->Clear();
    m_viewHoldsHistoryOnly = false;
  });
  connect(acEditSavePictureAs, &QAction::triggered, this, [this] { SavePictureAs(); });
  // The keys are the controls' own; the menus show them.
  acEditCut->setShortcut(QKeySequence::Cut);
  acEditCopy->setShortcut(QKeySequence::Copy);
  acEditPaste->setShortcut(QKeySequence::Paste);
  acEditSelectAll->setShortcut(QKeySequence::SelectAll);
  acEditDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  for (QAction* edit : {acEditCut, acEditCopy, acEditPaste, acEditSelectAll, acEditDelete})
    edit->setShortcutContext(Qt::WidgetShortcut);

  // The receive area's and the editor's menus, their edit actions shown by
  // what the control under the click can do.
  ppRVMenu = NewNamedMenu(this, "ppRVMenu");
  ppRVMenu->addActions({acEditSavePictureAs, acEditCopy, acEditSelectAll, acEditClear});
  connect(ppRVMenu, &QMenu::aboutToShow, this, [this] { UpdateEditActions(m_recvView->ViewHandle()); });
  m_recvView->SetPopupMenu(ppRVMenu);
  ppRVEMenu = NewNamedMenu(this, "ppRVEMenu");
  ppRVEMenu->addActions({acEditCut, acEditCopy, acEditPaste, acEditDelete});
  ppRVEMenu->addSeparator();
  ppRVEMenu->addActions({acEditSelectAll, acEditClear});
  ppRVEMenu->addSeparator();
  miFont = NewAction("miFont", QStringLiteral("字体"), false);
  miFont->setToolTip(QStringLiteral("字体选择工具栏"));
  connect(miFont, &QAction::triggered, acToolFont, &QAction::trigger);
  ppRVEMenu->addAction(miFont);
  connect(ppRVEMenu, &QMenu::aboutToShow, this, [this] { UpdateEditActions(m_sendEditor); });
  m_sendEditor->SetPopupMenu(ppRVEMenu);

  CreateFontBar();
  m_sendEditor->installEventFilter(this);
}

void TIMPrivateChatForm::UpdateEditActions(QWidget* control) {
  bool cut = false;
  bool copy = false;
  bool paste = false;
  bool erase = false;
  bool selectAll = false;
  bool clear = false;
  QWidget* view = m_recvView->ViewHandle();
  if (control != nullptr && view != nullptr && (control == view || view->isAncestorOf(control))) {
    copy = m_recvView->HasSelection();
    selectAll = m_recvView->CanSelectAll();
    clear = !m_recvView->IsEmpty();
  } else if (control == m_sendEditor) {
    cut = copy = m_sendEditor->CanCopy();
    paste = m_sendEditor->CanPaste();
    erase = m_sendEditor->textCursor().hasSelection();
    selectAll = clear = !m_sendEditor->IsEmpty();
  } else {
    bool undo = false;
    TQuarvWinfn::GetEditStates(undo, cut, copy, paste, erase, selectAll);
  }
  const std::pair<QAction*, bool> states[] = {
      {acEditCut, cut},      {acEditCopy, copy},           {acEditPaste, paste},
      {acEditDelete, erase}, {acEditSelectAll, selectAll}, {acEditClear, clear}};
  for (const auto& [action, on] : states) {
    action->setEnabled(on);
    action->setVisible(on);
  }
  const bool picture = !m_recvView->SelectedGraphic().isNull();
  acEditSavePictureAs->setEnabled(picture);
  acEditSavePictureAs->setVisible(picture);
}

void TIMPrivateChatForm::CreateFontBar() {
  pnlFont = new QWidget(pnlSend);
  pnlFont->setObjectName(QStringLiteral("pnlFont"));
  pnlFont->setFixedHeight(kFontBarHeight);
  auto* layout = new QHBoxLayout(pnlFont);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  cbxFontName = new QComboBox(pnlFont);
  cbxFontName->setObjectName(QStringLiteral("cbxFontName"));
  cbxFontName->addItems(AppInfo().GetFontNames());
  cbxFontName->setMinimumWidth(140);
  cbxFontSize = new QComboBox(pnlFont);
  cbxFontSize->setObjectName(QStringLiteral("cbxFontSize"));
  cbxFontSize->setEditable(true);
  for (int size = kMinFontSize; size <= kMaxFontSize; ++size) cbxFontSize->addItem(QString::number(size));
  cbxFontSize->setFixedWidth(72);
  layout->addWidget(cbxFontName);
  layout->addWidget(cbxFontSize);
  auto style = [this, layout](const char* name, QAction* action, const QString& text) {
    auto* button = new QToolButton(pnlFont);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFixedSize(24, 24);
    layout->addWidget(button);
    return button;
  };
  btnFontBold = style("btnFontBold", acFontBold, QStringLiteral("B"));
  btnFontItalic = style("btnFontItalic", acFontItalic, QStringLiteral("I"));
  btnFontUnderline = style("btnFontUnderline", acFontUnderline, QStringLiteral("U"));
  btnFontColor = style("btnFontColor", acFontColor, QStringLiteral("A"));
  layout->addStretch(1);
  QFont bold = btnFontBold->font();
  bold.setBold(true);
  btnFontBold->setFont(bold);
  QFont italic = btnFontItalic->font();
  italic.setItalic(true);
  btnFontItalic->setFont(italic);
  QFont underline = btnFontUnderline->font();
  underline.setUnderline(true);
  btnFontUnderline->setFont(underline);

  connect(cbxFontName, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    if (m_updatingFontBar || name.isEmpty()) return;
    TVclFont font = m_sendEditor->CurrTextFont();
    font.Font.setFamily(name);
    m_sendEditor->SetCurrTextFont(font);
    ApplyFontChange(false);
  });
  // A size takes effect when chosen or confirmed by Enter, not at each
  // typed digit (the bar would put the half-typed size back).
  connect(cbxFontSize, &QComboBox::textActivated, this, [this](const QString& text) {
    if (m_updatingFontBar) return;
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    if (!ok || size <= 0) return;
    TVclFont font = m_sendEditor->CurrTextFont();
    font.Font.setPointSize(size);
    m_sendEditor->SetCurrTextFont(font);
    ApplyFontChange(true);
  });
  auto toggle = [this](void (QFont::*set)(bool), bool (QFont::*get)() const) {
    TVclFont font = m_sendEditor->CurrTextFont();
    (font.Font.*set)(!(font.Font.*get)());
    m_sendEditor->SetCurrTextFont(font);
    ApplyFontChange(true);
  };
  connect(acFontBold, &QAction::triggered, this, [toggle] { toggle(&QFont::setBold, &QFont::bold); });
  connect(acFontItalic, &QAction::triggered, this, [toggle] { toggle(&QFont::setItalic, &QFont::italic); });
  connect(acFontUnderline, &QAction::triggered, this,
          [toggle] { toggle(&QFont::setUnderline, &QFont::underline); });
  connect(acFontColor, &QAction::triggered, this, [this] {
    TMyConfig* config = CurrentMyConfig();
    QString custom = config != nullptr ? config->CustomColorsText : QString();
    TVclFont font = m_sendEditor->CurrTextFont();
    QColor color = ToQColor(font.Color);
    if (!TQuarvVclfn::SelectColor(this, color, custom)) return;
    font.Color = ToTColor(color);
    m_sendEditor->SetCurrTextFont(font);
    if (config != nullptr) config->CustomColorsText = custom;
    ApplyFontChange(true);
  });

  // Above the editor, below the tool bar (and the recording bar when it shows).
  auto* sendLayout = qobject_cast<QVBoxLayout*>(pnlSend->layout());
  sendLayout->insertWidget(sendLayout->indexOf(pnlChatEdit) + 1, pnlFont);
  pnlFont->hide();
}

void TIMPrivateChatForm::TranslateMessaging() {
  btnFontBold->setText(QStringLiteral("B"));
  btnFontItalic->setText(QStringLiteral("I"));
  btnFontUnderline->setText(QStringLiteral("U"));
  btnFontColor->setText(QStringLiteral("A"));
  for (QToolButton* button : {btnFontBold, btnFontItalic, btnFontUnderline, btnFontColor}) {
    button->setToolTip(button->defaultAction()->text());
    button->setAccessibleName(button->defaultAction()->text());
  }
  cbxFontName->setAccessibleName(QStringLiteral("字体名称"));
  cbxFontSize->setAccessibleName(QStringLiteral("字号"));
  acFastReplySettings->setText(ResFastReplySettings.Text());
}

// ---- sending ----

bool TIMPrivateChatForm::PassSendGate() {
  WindowContext& app = WindowCtx();
  if (!app.IsOnline()) {
    SkinObject().ShowInfo(this, AppStr().CannotSendCmdWhenOffline);
    return false;
  }
  if (auto* crowd = dynamic_cast<TCrowd*>(m_chatObject);
      crowd != nullptr && app.MyCrowds().IndexOf(crowd) < 0) {
    SkinObject().ShowInfo(this, ResSendCrowdMsgFailure.Text());
    return false;
  }
  const int64_t now = app.TickMs();
  if (m_lastSendTick.has_value() && now - *m_lastSendTick <= kSendIntervalMs) {
    QToolTip::showText(btnSendMessage->mapToGlobal(QPoint(btnSendMessage->width() / 2, 0)),
                       ResPromptCaption.Text() + QLatin1Char('\n') + ResSendMsgTooFast.Text(),
                       btnSendMessage);
    return false;
  }
  m_lastSendTick = now;
  return true;
}

bool TIMPrivateChatForm::SendChatData(TChatData& chatData, bool show, bool save, bool keepEditor) {
  if (!chatData.IsAutoReply) {
    if (!PassSendGate()) return false;
    switch (CheckContent(chatData)) {
      case TChatContentCheck::TooManyPictures:
        ShowPrompt(WideFormat(AppStr().MsgPicCountTooManyFmt, kMaxMsgPictures));
        return false;
      case TChatContentCheck::TextTooLarge:
        ShowPrompt(ImStr().ChatTextTooLarge);
        return false;
      case TChatContentCheck::PicturesTooLarge:
        ShowPrompt(ImStr().ChatPicTooLarge);
        return false;
      case TChatContentCheck::Ok:
        break;
    }
  }
  const TMyConfig* config = CurrentMyConfig();
  DeliverChatData(chatData, show, save, config != nullptr && config->IMChatFormInfo().ChatCombineMsgMode);
  if (!keepEditor && !chatData.IsAutoReply) {
    m_sendEditor->ClearContent();
    if (acCloseAfterSend->isVisible() && m_closeAfterSend) {
      PostWindowMessage(this, kWmClose);
    } else if (isVisible()) {
      m_sendEditor->setFocus();
    }
  }
  return true;
}

void TIMPrivateChatForm::DeliverChatData(TChatData& chatData, bool show, bool save, bool combine) {
  WindowContext& app = WindowCtx();
  const TDateTime now = app.ServerNow();
  app.CmdSenders().Chat().SendChatData(m_groupType, chatData, save, m_toUserId, m_groupId);
  if (save) RecordRecent(chatData, app.GetServerTimeUtc(), true, app.MyUserID());
  if (show) {
    TChatMessageInfo info;
    info.ChatData = &chatData;
    info.Combine = combine;
    info.Time = now;
    info.Sender = app.Me();
    info.IsMe = true;
    info.FormatNow = true;
    m_recvView->AddMessage(info, 0, true, true);
    m_shownMessages.insert(chatData.MessageID);
    m_viewHoldsHistoryOnly = false;
  }
}

void TIMPrivateChatForm::SendEditorContent() {
  // Nothing to send is said, not sent: a message without items would still
  // leave an empty recent row and an empty message in the view.
  if (m_sendEditor->IsEmpty()) {
    ShowPrompt(ResCannotSendEmptyMsg.Text());
    return;
  }
  TChatData chatData;
  m_sendEditor->GetChatData(chatData);
  chatData.IsAutoReply = false;
  SendChatData(chatData, true, true, false);
}

bool TIMPrivateChatForm::EditorKeyDown(QKeyEvent* key) {
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  const TMyConfig* config = CurrentMyConfig();
  const TKeySendMode mode = config != nullptr ? config->SysHotkeyInfo().SendMsgMode : ksmCtrlEnter;
  // The keypad's Enter carries the keypad flag: it is no modifier here.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  const bool sends = mode == ksmEnter ? modifiers == Qt::NoModifier : modifiers == Qt::ControlModifier;
  if (sends) {
    SendEditorContent();
    return true;
  }
  // A new line, unless the editor is full.
  if (m_sendEditor->IsFull()) return true;
  if (modifiers & Qt::ControlModifier) {
    // Ctrl+Enter in the Enter mode is a new line as well (the editor alone
    // would take it for nothing).
    m_sendEditor->textCursor().insertBlock();
    return true;
  }
  return false;
}

void TIMPrivateChatForm::PopupFastReply() {
  ppFastReply->clear();
  const TMyConfig* config = CurrentMyConfig();
  if (config != nullptr) {
    const TQuarvStrList& list = config->UserReplyInfo().FastReplyList();
    for (int i = 0; i < list.GetCount(); ++i) {
      const QString entry = list.GetItem(i)->Str();
      QAction* item = ppFastReply->addAction(QString(entry).remove(QStringLiteral("\r\n")));
      item->setToolTip(entry);
      connect(item, &QAction::triggered, this, [this, entry] { SendFastReply(entry); });
    }
    if (list.GetCount() > 0) ppFastReply->addSeparator();
  }
  ppFastReply->addAction(acFastReplySettings);
  const QPoint below = btnSendMessage->mapToGlobal(QPoint(0, btnSendMessage->height()));
  if (const auto& run = GuiServices().RunPopupMenu) {
    run(ppFastReply, below);
  } else {
    ppFastReply->popup(below);
  }
}

void TIMPrivateChatForm::SendFastReply(const QString& text) {
  m_sendEditor->ClearContent();
  m_sendEditor->AddTextLines(text);
  QCoreApplication::processEvents();
  if (m_destroying) return;
  SendEditorContent();
}

void TIMPrivateChatForm::SendAutoReply() {
  if (m_groupType != gtNone) return;
  const TUser* me = WindowCtx().Me();
  const TMyConfig* config = CurrentMyConfig();
  if (me == nullptr || config == nullptr) return;
  const TUserStatusEnum status = me->IMUserInfo().GetStatus();
  if (status != usAway && status != usBuzy && status != usQuiet) return;
  if (!config->UserReplyInfo().AutoReplyChecked) return;
  const QString text = config->UserReplyInfo().GetAutoReplyText();
  if (text.isEmpty()) return;
  TChatData chatData;
  TVclFont font;
  config->IMChatFormInfo().DefChatFont().AssignTo(font);
  TChatSendEditor::BuildChatData(chatData, text, font);
  chatData.IsAutoReply = true;
  SendChatData(chatData, true, true, false);
}

// ---- shakes ----

void TIMPrivateChatForm::SendDither() {
  TUser* peer = PeerUser();
  if (peer == nullptr || m_shaking) return;
  const TUserStatusEnum status = peer->IMUserInfo().GetStatus();
  if (status == usOffline || status == usHidden) {
    ShowPrompt(ImStr().CannotsendDither);
    return;
  }
  const int64_t now = WindowCtx().TickMs();
  if (m_lastDitherTick.has_value() && now - *m_lastDitherTick <= kDitherIntervalMs) {
    ShowPrompt(ResSendDitherTooFast.Text());
    return;
  }
  m_lastDitherTick = now;
  TChatData chatData;
  auto item = std::make_unique<TDitherChatItem>();
  item->NewLine = true;
  chatData.ItemList()->Add(std::move(item));
  if (SendChatData(chatData, true, true, true)) StartShake();
}

void TIMPrivateChatForm::StartShake() {
  if (m_shaking) return;
  m_shaking = true;
  UpdateActions();
  ShowChat();
  m_shakeOrigin = pos();
  m_shakeStep = 0;
  ShakeStep();
  tmShake->Start();
}

void TIMPrivateChatForm::ShakeStep() {
  constexpr int kSteps = kDitherRounds * 4;
  if (m_shakeStep >= kSteps) {
    tmShake->Stop();
    move(m_shakeOrigin);
    m_shaking = false;
    UpdateActions();
    return;
  }
  // Up, left, down, right: each round ends where it started.
  static constexpr QPoint kMoves[4] = {
      {0, -kDitherOffset}, {-kDitherOffset, 0}, {0, kDitherOffset}, {kDitherOffset, 0}};
  move(pos() + kMoves[m_shakeStep % 4]);
  ++m_shakeStep;
}

// ---- the font bar ----

void TIMPrivateChatForm::ToggleFontBar() {
  const bool show = pnlFont->isHidden();
  pnlFont->setVisible(show);
  acToolFont->setChecked(show);
  if (show) RefreshFontBar();
}

void TIMPrivateChatForm::RefreshFontBar() {
  if (pnlFont == nullptr) return;
  m_updatingFontBar = true;
  const QFont& font = m_sendEditor->CurrTextFont().Font;
  const int nameIndex = cbxFontName->findText(font.family(), Qt::MatchFixedString);
  if (nameIndex >= 0) {
    cbxFontName->setCurrentIndex(nameIndex);
  } else {
    cbxFontName->setEditText(font.family());
  }
  const int size = std::clamp(font.pointSize(), kMinFontSize, kMaxFontSize);
  cbxFontSize->setCurrentText(QString::number(size));
  acFontBold->setChecked(font.bold());
  acFontItalic->setChecked(font.italic());
  acFontUnderline->setChecked(font.underline());
  m_updatingFontBar = false;
}

void TIMPrivateChatForm::ApplyFontChange(bool focusEditor) {
  RefreshFontBar();
  if (focusEditor) m_sendEditor->setFocus();
  if (TMyConfig* config = CurrentMyConfig()) {
    config->IMChatFormInfo().DefChatFont().Assign(m_sendEditor->CurrTextFont());
    config->Save();
  }
}

// ---- pictures and emoticons ----

bool TIMPrivateChatForm::EditorTakesPicture() {
  int text = 0;
  int pictures = 0;
  m_sendEditor->GetTextCounts(text, pictures);
  if (pictures < kMaxMsgPictures) return true;
  ShowPrompt(WideFormat(AppStr().MsgPicCountTooManyFmt, kMaxMsgPictures));
  return false;
}

void TIMPrivateChatForm::InsertPictureFiles(const QStringList& fileNames) {
  for (const QString& fileName : fileNames) {
    if (!EditorTakesPicture()) return;
    if (QFileInfo(fileName).size() > kMaxPictureBytes) {
      ShowPrompt(ImStr().ChatPicTooLarge);
      return;
    }
    if (!m_sendEditor->InsertPictureFile(fileName))
      SkinObject().ShowInfo(this, WideFormat(AppStr().MsgUnkwnownPicFileFmt, QFileInfo(fileName).fileName()));
  }
  m_sendEditor->setFocus();
}

void TIMPrivateChatForm::InsertFace(TFace* face) {
  if (face == nullptr || !EditorTakesPicture()) return;
  m_sendEditor->InsertFace(*face);
  m_sendEditor->setFocus();
}

void TIMPrivateChatForm::ShowFacePicker() {
  TFacePopupForm& picker = FacePopupForm();
  picker.disconnect(this);
  connect(&picker, &TFacePopupForm::SelectFace, this, [this](TFace* face) { InsertFace(face); });
  const QPoint editTopLeft = pnlChatEdit->mapToGlobal(QPoint(0, 0));
  QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const int screenTop = monitor != nullptr ? monitor->geometry().top() : 0;
  const QPoint at = FacePickerPos(editTopLeft.x(), editTopLeft.y(), editTopLeft.y() + pnlChatEdit->height(),
                                  btnToolFont->width(), btnToolFace->width(), picker.size(), screenTop);
  picker.move(at);
  picker.show();
  picker.raise();
  picker.activateWindow();
}

// ---- edit actions ----

void TIMPrivateChatForm::SavePictureAs() {
  if (m_recvView->SelectedGraphic().isNull()) return;
  TQuarvSavePictureDialog dialog;
  dialog.Filter = AppStr().SavePictureDialogFilter;
  dialog.FileName.clear();
  if (!dialog.Execute(this)) return;
  const QImage picture = m_recvView->SelectedGraphic();
  if (picture.isNull()) return;
  TGraphic graphic(TGraphicKind::Png);
  graphic.SetImage(picture);
  try {
    TPalvofn::SaveGraphicToFile(&graphic, dialog.FileName);
  } catch (const EQuarvError& error) {
    SkinObject().ShowInfo(this, error.Message());
  }
}

// ---- the recent conversation ----

void TIMPrivateChatForm::RecordRecent(const TChatData& chatData, int64_t timeUtc, bool read,
                                      int64_t fromUserId) {
  WindowContext& app = WindowCtx();
  const int readState = read ? rseHasRead : rseUnread;
  const int64_t me = app.MyUserID();
  const bool mine = fromUserId == me;
  const int64_t remote = m_groupType == gtNone ? m_toUserId : 0;
  // From me to the destination user (0 for groups), or from the sender to me.
  const int64_t toUser = mine ? remote : me;
  if (TUserDB* db = app.MyUserDB())
    db->RecentsTable().Save(m_groupType, chatData, readState, timeUtc, toUser, fromUserId, remote, m_groupId);
  TUIIMNewRecentMsg msg;
  msg.DestObject = dynamic_cast<const TRttiObject*>(m_chatObject);
  msg.ChatData = &chatData;
  msg.ReadState = readState;
  msg.TimeUTC = timeUtc;
  app.SendMsg(msg);
}

}  // namespace quarv
