/*
 * Shows a conference's system lines and public chat in two stacked views that share one tab strip,
 * with a send area below for the public chat. Bus messages reach the On... handlers, which turn
 * them into chat data and add it to a view; a view that is not in front gets a blinking tab and an
 * entry in the unread set. Tab clicks write only the UI property, and SyncWithProps brings the
 * shown view, the blinking and the unread set into line with it. The controls must exist before
 * any line is added or any bus message is handled, so the constructor subscribes last.
 */
#include "quarv/ConfChatFram.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedLayout>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "quarv/AllDataList.h"
#include "quarv/ChatCmdSender.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfChatRecvView.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfigClasses.h"
#include "quarv/Face.h"
#include "quarv/FacePopupFrm.h"
#include "quarv/FadexFile.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/Graphic.h"
#include "quarv/GroupFile.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/IconsForm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoCmds.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/QuarvSavePictureDialog.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/RVStyleEx.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// TabIcon paints pictures of this size and the tab buttons use the same numbers as their icon
// size, so the pictures are shown unscaled.
constexpr int kTabIconWidth = 50;
constexpr int kTabIconHeight = 38;

// The styled background attribute lets a plain widget paint the background a style sheet gives it.
// An empty section leaves the panel without a skin.
TMvsPanel* NewChatPanel(QWidget* parent, const char* name, const QString& section) {
  auto* panel = new TMvsPanel(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setAttribute(Qt::WA_StyledBackground);
  if (!section.isEmpty()) skinseam::Attach(panel, section);
  return panel;
}

// An empty section skips the skin, as for the three send toolbar buttons, which also replace the
// focus policy set here with NoFocus.
QToolButton* NewChatButton(QWidget* parent, const char* name, const QString& section) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  if (!section.isEmpty()) skinseam::Attach(button, section);
  return button;
}

// The tab pictures: idle and unread for each view, the unread one marked
// with a dot.
QIcon TabIcon(const char* iconName, bool unread) {
  QImage image(kTabIconWidth, kTabIconHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const QImage icon = TIconSet::Render(QLatin1String(iconName), QSize(22, 22));
  // Centres the 22 pixel icon: (50 - 22) / 2 = 14 from the left and (38 - 22) / 2 = 8 from the
  // top, so it covers x 14 to 36.
  painter.drawImage((kTabIconWidth - 22) / 2, (kTabIconHeight - 22) / 2, icon);
  if (unread) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xEB, 0x57, 0x57));
    // The dot's centre is at x = 50 / 2 + 12 = 37, y = 10, with a radius of 4, so it overlaps the
    // upper right corner of the icon.
    painter.drawEllipse(QPoint(kTabIconWidth / 2 + 12, 10), 4, 4);
  }
  // The painter has to let go of the image before the image is converted and returned.
  painter.end();
  return QIcon(QPixmap::fromImage(image));
}

// The strip above the send area: dragging it changes the send area's
// height; the height is kept in the settings when the drag ends.
class TSendAreaSplitter : public QWidget {
 public:
  // The strip does not own the widget it resizes; it only needs it to outlive the drag. The
  // callback runs when a drag ends, not on each move.
  TSendAreaSplitter(QWidget* parent, QWidget* bottom, std::function<void()> moved)
      : QWidget(parent), m_bottom(bottom), m_moved(std::move(moved)) {
    setObjectName(QStringLiteral("SplittChat"));
    setFixedHeight(TConfChatFrame::kSplitterHeight);
    setCursor(Qt::SplitVCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(TConfChatFrame::kSplitterColor));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Global coordinates are needed because the strip itself moves as the send area grows; a
    // position relative to the strip would shift under the pointer during the drag.
    m_pressY = event->globalPosition().toPoint().y();
    m_startHeight = m_bottom->height();
    m_dragging = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!m_dragging) return;
    // Moving up lowers y and so raises the height: pressed at y 600 with a height of 150, a move
    // to y 560 gives 150 - (560 - 600) = 190.
    const int wanted = m_startHeight - (event->globalPosition().toPoint().y() - m_pressY);
    // The views keep at least their own minimum above.
    const int most = std::max(TConfChatFrame::kMinSendAreaHeight,
                              parentWidget()->height() - TConfChatFrame::kMinViewsHeight);
    // In a low frame the room left by the views can be less than the send area's minimum. The max
    // above keeps the upper bound from falling below the lower one, which std::clamp requires.
    m_bottom->setFixedHeight(std::clamp(wanted, TConfChatFrame::kMinSendAreaHeight, most));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Releasing another button during the drag does not end it.
    if (!m_dragging || event->button() != Qt::LeftButton) return;
    m_dragging = false;
    // This also runs after a press and release without a move; the height is then reported
    // unchanged.
    m_moved();
  }

 private:
  // Not owned; this is the frame's pnlBottom.
  QWidget* m_bottom;
  std::function<void()> m_moved;
  bool m_dragging = false;
  int m_pressY = 0;
  int m_startHeight = 0;
};

// Measures a picture by writing it into a memory buffer, so the result is its size in saved form,
// not the size of its pixels in memory. An item without a picture counts as 0.
qint64 PictureBytes(const TPictureChatItem& item) {
  if (item.Picture() == nullptr) return 0;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  item.Picture()->SaveToStream(buffer);
  return buffer.size();
}

}  // namespace

// The order matters. BuildControls makes the views and buttons that all later steps use,
// m_activeView has to be set before UpdateTabButtons compares against it, and the subscription
// comes last so that no handler meets a half-built frame.
TConfChatFrame::TConfChatFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfChatFrame"));
  BuildControls();
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  // A chair's own entry is written here from EnterTime, because OnMemberEnter skips the user's own
  // entry event.
  if (me != nullptr && me->IsConfChair())
    AddSysInfo(WideFormat(ConfStr().ChairEnterConfFmt, me->GetDisplayName()), QString(),
               TQuarvSysfn::UtcUnixToLocal(app.Conf().EnterTime));
  m_activeView = m_sysView;
  // The line added above goes through MarkUnread before m_activeView names the system view, so it
  // can start tab 0 blinking. That view is the one in front, so the blinking ends here.
  StopBlink(0);
  UpdateTabButtons();
  UpdateCloseButton();
  SubscribeBusMsgs();
}

// The frame may only go once the conference is marked as closing. The listener is removed first so
// that the bus no longer calls into a frame being destroyed; the tab buttons that StopBlink
// repaints are child widgets and still exist at this point.
TConfChatFrame::~TConfChatFrame() {
  WindowContext& app = WindowCtx();
  Q_ASSERT(app.Conf().Closing);
  app.Bus().RemoveListener(this);
  StopBlink(0);
  StopBlink(1);
}

// Builds the column from top to bottom: title, views, tabs, splitter, send area. Most texts are
// left to Translate. The lambdas read m_activeView when they run, not now, so they may be
// connected before the constructor sets it.
void TConfChatFrame::BuildControls() {
  auto* column = new QVBoxLayout(pnlFrameClient);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlTitle = NewChatPanel(pnlFrameClient, "pnlTitle", QStringLiteral("CONFCHATTITLE"));
  pnlTitle->setFixedHeight(kTitleHeight);
  auto* title = new QHBoxLayout(pnlTitle);
  title->setContentsMargins(8, 0, 2, 0);
  lblTitle = new QLabel(pnlTitle);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setTextFormat(Qt::PlainText);
  btnClose = NewChatButton(pnlTitle, "btnClose", QStringLiteral("CONFMAINCLOSEFRAMEBTN"));
  btnClose->setIcon(TIconSet::Icon(QStringLiteral("dialog-cancel")));
  btnClose->setFixedSize(20, 20);
  title->addWidget(lblTitle, 1);
  title->addWidget(btnClose);
  column->addWidget(pnlTitle);

  pnlMsgViewer = NewChatPanel(pnlFrameClient, "pnlMsgViewer", QStringLiteral("CONFCHATVIEWER"));
  auto* views = new QStackedLayout(pnlMsgViewer);
  views->setContentsMargins(0, 1, 0, 0);
  // The type decides which member receives the view and its object name; RowTexts later uses that
  // name as a prefix.
  for (TChatRecvViewType type : {crvtPublic, crvtServer}) {
    auto* view = new TConfChatRecvView(pnlMsgViewer, type);
    view->setObjectName(type == crvtPublic ? QStringLiteral("PublicView") : QStringLiteral("SysInfoView"));
    view->SetBorderStyle(bsNone);
    view->SetMaxMessages(kMaxMessages);
    views->addWidget(view);
    (type == crvtPublic ? m_publicView : m_sysView) = view;
  }
  // A stacked layout shows the first widget added, which is the public view here. The constructor
  // makes the system view the active one, so the layout has to be set to match.
  views->setCurrentWidget(m_sysView);
  column->addWidget(pnlMsgViewer, 1);

  pnlTabs = NewChatPanel(pnlFrameClient, "pnlTabs", QStringLiteral("CONFCHATTABS"));
  pnlTabs->setFixedHeight(kTabsHeight);
  auto* tabs = new QHBoxLayout(pnlTabs);
  tabs->setContentsMargins(0, 0, 0, 0);
  tabs->setSpacing(0);
  btnSysInfo = NewChatButton(pnlTabs, "btnSysInfo", QStringLiteral("CONFCHATVIEWTYPEBUTTON"));
  btnPublicChat = NewChatButton(pnlTabs, "btnPublicChat", QStringLiteral("CONFCHATVIEWTYPEBUTTON"));
  for (QToolButton* tab : {btnSysInfo, btnPublicChat}) {
    // Checked by UpdateTabButtons; not exclusive, so that Tab reaches both.
    tab->setCheckable(true);
    tab->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tab->setIconSize(QSize(kTabIconWidth, kTabIconHeight));
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tabs->addWidget(tab, 1);
  }
  btnSysInfo->setIcon(TabIcon("dialog-information", false));
  btnPublicChat->setIcon(TabIcon("view-conversation-balloon", false));
  column->addWidget(pnlTabs);

  pnlBottom = NewChatPanel(pnlFrameClient, "pnlBottom", QStringLiteral("CONFCHATBOTTOM"));
  int editorHeight = 150;
  // Without a configuration the send area starts 150 high. A stored height below the minimum is
  // raised to it.
  if (TMyConfig* config = CurrentMyConfig()) editorHeight = config->IMChatFormInfo().ConfChatEditorHeight;
  pnlBottom->setFixedHeight(std::max(kMinSendAreaHeight, editorHeight));
  auto* bottom = new QVBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->setSpacing(0);
  pnlSendToolbar = NewChatPanel(pnlBottom, "pnlSendToolbar", QStringLiteral("CONFCHATBOTTOM"));
  pnlSendToolbar->setFixedHeight(kSendToolbarHeight);
  auto* toolbar = new QHBoxLayout(pnlSendToolbar);
  toolbar->setContentsMargins(4, 0, 4, 0);
  toolbar->setSpacing(2);
  acFont = new QAction(this);
  acFont->setObjectName(QStringLiteral("acFont"));
  acFace = new QAction(this);
  acFace->setObjectName(QStringLiteral("acFace"));
  acStartSnapshot = new QAction(this);
  acStartSnapshot->setObjectName(QStringLiteral("acStartSnapshot"));
  acHideWhenSnapshot = new QAction(this);
  acHideWhenSnapshot->setObjectName(QStringLiteral("acHideWhenSnapshot"));
  acHideWhenSnapshot->setCheckable(true);
  ppSnapshotMenu = new QMenu(this);
  ppSnapshotMenu->setObjectName(QStringLiteral("ppSnapshotMenu"));
  ppSnapshotMenu->addAction(acStartSnapshot);
  ppSnapshotMenu->addSeparator();
  ppSnapshotMenu->addAction(acHideWhenSnapshot);
  // The edit actions act on the focused view or edit; the views' menu
  // holds those that make sense there.
  auto newAction = [this](const char* name, const QKeySequence& keys) {
    // Actions with keys are added to the frame, and the shortcut context limits them to times when
    // the focus is in the frame or one of its children. Those without keys are reachable through a
    // menu only.
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    if (!keys.isEmpty()) {
      action->setShortcut(keys);
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(action);
    }
    return action;
  };
  acEditCut = newAction("acEditCut", QKeySequence::Cut);
  acEditCopy = newAction("acEditCopy", QKeySequence::Copy);
  acEditPaste = newAction("acEditPaste", QKeySequence::Paste);
  acEditDelete = newAction("acEditDelete", QKeySequence());
  acEditClear = newAction("acEditClear", QKeySequence());
  acEditSelectAll = newAction("acEditSelectAll", QKeySequence::SelectAll);
  acEditSavePictureAs = newAction("acEditSavePictureAs", QKeySequence());
  ppRichView = new QMenu(this);
  ppRichView->setObjectName(QStringLiteral("ppRichView"));
  ppRichView->addAction(acEditSavePictureAs);
  ppRichView->addAction(acEditCopy);
  ppRichView->addAction(acEditSelectAll);
  ppRichView->addAction(acEditClear);
  // The states are worked out each time the menu is about to open, since focus, selection and
  // content can change between two openings.
  connect(ppRichView, &QMenu::aboutToShow, this, &TConfChatFrame::UpdateEditActions);
  m_sysView->SetPopupMenu(ppRichView);
  m_publicView->SetPopupMenu(ppRichView);
  // Copies from the active view when it has the focus or when no text edit has it; otherwise from
  // the focused edit. Opening the menu with the focus on a button therefore still copies from the
  // view.
  connect(acEditCopy, &QAction::triggered, this, [this] {
    if (m_activeView->ViewHandle()->hasFocus() || !qobject_cast<QTextEdit*>(QApplication::focusWidget())) {
      if (auto* view = qobject_cast<QTextEdit*>(m_activeView->RichView())) view->copy();
    } else if (auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget())) {
      edit->copy();
    }
  });
  connect(acEditCut, &QAction::triggered, this, [] {
    // Cut, paste and delete act on the focused edit only, and a read-only edit is left alone.
    if (auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget()); edit && !edit->isReadOnly())
      edit->cut();
  });
  connect(acEditPaste, &QAction::triggered, this, [] {
    if (auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget()); edit && !edit->isReadOnly())
      edit->paste();
  });
  connect(acEditDelete, &QAction::triggered, this, [] {
    if (auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget()); edit && !edit->isReadOnly())
      edit->textCursor().removeSelectedText();
  });
  connect(acEditSelectAll, &QAction::triggered, this, [this] {
    auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    // An edit outside the active view is selected directly. With the focus inside the view, or on
    // something that is not a text edit, the view's content is selected.
    if (edit != nullptr && !m_activeView->isAncestorOf(edit)) {
      edit->selectAll();
    } else {
      // The balloon presentation selects through its hidden rich view.
      m_activeView->RichView()->selectAll();
    }
  });
  // Empties the focused edit if it can be written to; otherwise it clears the whole active view,
  // not just a selection.
  connect(acEditClear, &QAction::triggered, this, [this] {
    auto* edit = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    if (edit != nullptr && !edit->isReadOnly()) {
      // Removing a selection through the cursor keeps the edit's undo history, which
      // QTextEdit::clear would discard.
      edit->selectAll();
      edit->textCursor().removeSelectedText();
    } else {
      m_activeView->Clear();
    }
  });
  connect(acEditSavePictureAs, &QAction::triggered, this, [this] { SavePictureAs(); });

  btnFont = NewChatButton(pnlSendToolbar, "btnFont", QString());
  // The button takes its icon and text from its default action and follows later changes, so the
  // icon set next and the text set in Translate reach it through the action.
  btnFont->setDefaultAction(acFont);
  acFont->setIcon(TIconSet::Icon(QStringLiteral("font")));
  btnFace = NewChatButton(pnlSendToolbar, "btnFace", QString());
  btnFace->setDefaultAction(acFace);
  acFace->setIcon(TIconSet::Icon(QStringLiteral("smiley-shape")));
  btnToolSnapshot = NewChatButton(pnlSendToolbar, "btnToolSnapshot", QString());
  btnToolSnapshot->setDefaultAction(acStartSnapshot);
  btnToolSnapshot->setMenu(ppSnapshotMenu);
  // The button's main part starts the snapshot at once; only its arrow opens the menu with the
  // hide option.
  btnToolSnapshot->setPopupMode(QToolButton::MenuButtonPopup);
  acStartSnapshot->setIcon(TIconSet::Icon(QStringLiteral("camera-photo")));
  for (QToolButton* button : {btnFont, btnFace, btnToolSnapshot}) {
    // A click on a toolbar button must not take the focus from the editor, or typing could not go
    // on after it.
    button->setFocusPolicy(Qt::NoFocus);
    toolbar->addWidget(button);
  }
  toolbar->addStretch(1);
  bottom->addWidget(pnlSendToolbar);

  pnlSendContent = NewChatPanel(pnlBottom, "pnlSendContent", QStringLiteral("CONFCHATSENDCONTENT"));
  auto* content = new QVBoxLayout(pnlSendContent);
  content->setContentsMargins(1, 1, 1, 1);
  content->setSpacing(0);
  m_editor = new TChatSendEditor(pnlSendContent);
  m_editor->setObjectName(QStringLiteral("SendEditor"));
  m_editor->setFrameShape(QFrame::NoFrame);
  m_editor->setAcceptDrops(false);
  // Restores the font that SetEditorFont last saved; without a configuration the editor keeps its
  // own.
  if (TMyConfig* config = CurrentMyConfig()) {
    TVclFont font;
    config->IMChatFormInfo().DefChatFont().AssignTo(font);
    m_editor->SetCurrTextFont(font);
  }
  // Lets eventFilter see key presses before the editor does, which is how Enter sends instead of
  // starting a new line.
  m_editor->installEventFilter(this);
  content->addWidget(m_editor, 1);
  auto* sendRow = new QHBoxLayout;
  sendRow->setContentsMargins(0, 0, 2, 2);
  sendRow->addStretch(1);
  btnSendMsg = new QPushButton(pnlSendContent);
  btnSendMsg->setObjectName(QStringLiteral("btnSendMsg"));
  btnSendMsg->setMinimumWidth(41);
  skinseam::Attach(btnSendMsg, QStringLiteral("CONFCHATSENDMSGBTN"));
  sendRow->addWidget(btnSendMsg);
  content->addLayout(sendRow);
  bottom->addWidget(pnlSendContent, 1);
  // Made last because it needs pnlBottom, yet added to the column before it so that it sits on the
  // upper edge of the send area. The saved height is the one read above when a frame is built.
  SplittChat = new TSendAreaSplitter(pnlFrameClient, pnlBottom, [this] {
    if (TMyConfig* config = CurrentMyConfig()) {
      config->IMChatFormInfo().ConfChatEditorHeight = pnlBottom->height();
      config->Save();
    }
  });
  column->addWidget(SplittChat);
  column->addWidget(pnlBottom);

  // The editor keeps Tab for tab characters, so the send button comes
  // before it in the focus chain.
  setTabOrder(btnSysInfo, btnPublicChat);
  setTabOrder(btnPublicChat, btnSendMsg);
  setTabOrder(btnSendMsg, m_editor);

  // Closing does not delete the frame here: it clears ShowChat in the conference's layout and
  // reports the layout change. With no current conference only the report is made.
  connect(btnClose, &QToolButton::clicked, this, [] {
    TConfObject& confObject = WindowCtx().Conf();
    if (TConf* conf = confObject.CurrentConf()) conf->Layout().ShowChat = false;
    confObject.LayoutChanged(true);
  });
  // The button is checkable, so a click on the tab already shown would uncheck it;
  // UpdateTabButtons sets both tabs from the active view again. The view itself changes in
  // SyncWithProps, which reads this property.
  connect(btnSysInfo, &QToolButton::clicked, this, [this] {
    WindowCtx().Conf().UIProps().SetPublicChatActive(false);
    UpdateTabButtons();
  });
  connect(btnPublicChat, &QToolButton::clicked, this, [this] {
    WindowCtx().Conf().UIProps().SetPublicChatActive(true);
    UpdateTabButtons();
    m_editor->setFocus();
  });
  connect(btnSendMsg, &QPushButton::clicked, this, &TConfChatFrame::SendMessage);
  connect(acFace, &QAction::triggered, this, &TConfChatFrame::ShowFacePopup);
  connect(acFont, &QAction::triggered, this, &TConfChatFrame::ChooseFont);
  connect(acStartSnapshot, &QAction::triggered, this, [this] { TPalvoFormfn::TakeSnapshot(this); });
  // QAction emits triggered when the user picks the entry but not for setChecked, so when
  // UpdateEditActions loads the stored value it does not write the settings back.
  connect(acHideWhenSnapshot, &QAction::triggered, this, [](bool checked) {
    if (TMyConfig* config = CurrentMyConfig()) {
      config->SysHotkeyInfo().ConfHideWhenSnapshot = checked;
      config->Save();
    }
  });
}

// Decides for each edit action whether it can act now. With the focus in the active view, or
// outside any text edit, the view answers and cut, paste and delete stay off; otherwise the
// focused edit's own states are used and saving a picture and clearing stay off.
void TConfChatFrame::UpdateEditActions() {
  bool cut = false, copy = false, paste = false, del = false, all = false, save = false, clear = false;
  const bool inView =
      m_activeView->ViewHandle()->hasFocus() || m_activeView->isAncestorOf(QApplication::focusWidget());
  if (inView || qobject_cast<QTextEdit*>(QApplication::focusWidget()) == nullptr) {
    save = !m_activeView->SelectedGraphic().isNull();
    copy = m_activeView->CanCopy();
    all = !m_activeView->IsEmpty();
    clear = !m_activeView->IsEmpty();
  } else {
    // There is no undo action here; the variable only takes the first result of GetEditStates.
    bool undo = false;
    TQuarvWinfn::GetEditStates(undo, cut, copy, paste, del, all);
  }
  const std::pair<QAction*, bool> states[] = {
      {acEditCut, cut},     {acEditCopy, copy},     {acEditPaste, paste},       {acEditDelete, del},
      {acEditClear, clear}, {acEditSelectAll, all}, {acEditSavePictureAs, save}};
  // An action shows exactly when it can act (a hidden QAction also reads as
  // disabled, so both are set from the state).
  for (const auto& [action, enabled] : states) {
    action->setVisible(enabled);
    action->setEnabled(enabled);
  }
  if (TMyConfig* config = CurrentMyConfig())
    acHideWhenSnapshot->setChecked(config->SysHotkeyInfo().ConfHideWhenSnapshot);
}

// Writes the picture in the format named by the file's suffix. Returns false for a null picture,
// an empty name or any failed step; QSaveFile replaces an existing file only on commit, so a
// failure before that leaves the old file as it was.
bool TConfChatFrame::SavePictureFile(const QImage& picture, const QString& fileName) {
  if (picture.isNull() || fileName.isEmpty()) return false;
  // For example "a.jpg" gives JPG and then JPEG, "a.bmp" gives BMP, and a name without a suffix is
  // written as PNG under that same name.
  QString format = QFileInfo(fileName).suffix().toUpper();
  if (format == QLatin1String("JPG")) format = QStringLiteral("JPEG");
  if (format.isEmpty()) format = QStringLiteral("PNG");
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!picture.save(&file, format.toLatin1().constData())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// Returns true only when a file was written. No selected picture, a cancelled dialog and a failed
// save all return false, but only the failed save shows an error.
bool TConfChatFrame::SavePictureAs() {
  if (m_activeView->SelectedGraphic().isNull()) return false;
  TQuarvSavePictureDialog dialog;
  dialog.Filter = AppStr().SavePictureDialogFilter;
  dialog.DefaultExt = QStringLiteral("jpg");
  // Starts in the folder of the last saved picture, but only while that file still exists.
  if (!m_lastPictureFile.isEmpty() && QFileInfo::exists(m_lastPictureFile))
    dialog.InitialDir = QFileInfo(m_lastPictureFile).absolutePath();
  dialog.FileName.clear();
  if (!dialog.Execute(this)) return false;
  // The selection may have gone while the dialog was open.
  const QImage picture = m_activeView->SelectedGraphic();
  if (picture.isNull()) return false;
  if (!SavePictureFile(picture, dialog.FileName)) {
    SkinObject().ShowError(this, WideFormat(ResSavePictureFailedFmt.Text(), dialog.FileName));
    return false;
  }
  // Remembered only after a successful save, so a folder that could not be written to is not
  // offered next time.
  m_lastPictureFile = dialog.FileName;
  return true;
}

// The texts are set before the base class translates, and the accessible names are read back
// afterwards, so they match whatever the base leaves in the tool tips and button texts.
void TConfChatFrame::Translate() {
  btnSysInfo->setToolTip(QStringLiteral("系统信息"));
  btnPublicChat->setToolTip(QStringLiteral("公共聊天"));
  btnSendMsg->setText(QStringLiteral("发送"));
  btnSendMsg->setToolTip(QStringLiteral("按 Enter 键发送"));
  btnClose->setToolTip(QStringLiteral("关闭"));
  acFont->setText(QStringLiteral("字体"));
  acFace->setText(QStringLiteral("表情"));
  acStartSnapshot->setText(QStringLiteral("屏幕截图"));
  acHideWhenSnapshot->setText(QStringLiteral("截图时隐藏当前窗口"));
  acEditCut->setText(QStringLiteral("剪切"));
  acEditCopy->setText(QStringLiteral("复制"));
  acEditPaste->setText(QStringLiteral("粘贴"));
  acEditDelete->setText(QStringLiteral("删除"));
  acEditClear->setText(QStringLiteral("清空"));
  acEditSelectAll->setText(QStringLiteral("全部选择"));
  acEditSavePictureAs->setText(QStringLiteral("图片另存为..."));
  TBaseConfMainFrame::Translate();
  btnSysInfo->setAccessibleName(btnSysInfo->toolTip());
  btnPublicChat->setAccessibleName(btnPublicChat->toolTip());
  btnSendMsg->setAccessibleName(btnSendMsg->text());
  btnClose->setAccessibleName(btnClose->toolTip());
  m_sysView->Translate();
  m_publicView->Translate();
  m_editor->Translate();
  // The title label holds a copy of the active tab's tool tip, so it has to be refreshed after the
  // tips change.
  UpdateTabButtons();
}

// False when there is no current conference, so handlers that test it drop their message in that
// case.
bool TConfChatFrame::IsCurrentConf(int64_t confId) const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->ConfID == confId;
}

// ---- views and tabs ----

void TConfChatFrame::ShowView(TConfChatRecvView* view) {
  // Returns early for the view already in front, so UpdateTabButtons does not run then; callers
  // that need the tabs refreshed must call it themselves.
  if (view == nullptr || view == m_activeView) return;
  m_activeView = view;
  // The cast relies on BuildControls having given pnlMsgViewer a stacked layout.
  static_cast<QStackedLayout*>(pnlMsgViewer->layout())->setCurrentWidget(view);
  UpdateTabButtons();
}

// Derives everything from m_activeView: the checked tab, the title and whether the send area and
// its splitter show. Messages can be written for the public chat only, so the system view gets the
// whole height.
void TConfChatFrame::UpdateTabButtons() {
  const bool publicChat = m_activeView == m_publicView;
  btnSysInfo->setChecked(!publicChat);
  btnPublicChat->setChecked(publicChat);
  pnlBottom->setVisible(publicChat);
  SplittChat->setVisible(publicChat);
  lblTitle->setText(publicChat ? btnPublicChat->toolTip() : btnSysInfo->toolTip());
}

// Brings the frame into line with the UI property. The view now in front counts as read, so its
// blinking stops and its type leaves the unread set, undoing what MarkUnread did. Tab index 0 is
// the system view, 1 the public chat.
void TConfChatFrame::SyncWithProps() {
  if (WindowCtx().Conf().UIProps().PublicChatActive()) {
    ShowView(m_publicView);
    StopBlink(1);
    WindowCtx().Conf().UnreadViews.Exclude(crvtPublic);
  } else {
    ShowView(m_sysView);
    StopBlink(0);
    WindowCtx().Conf().UnreadViews.Exclude(crvtServer);
  }
  // Needed although ShowView calls it too: ShowView returns early when the view does not change.
  UpdateTabButtons();
}

void TConfChatFrame::StartBlink(int index) {
  // A tab that already blinks is left alone, so a burst of messages does not keep restarting the
  // interval.
  if (index < 0 || index > 1 || m_blinkTimers[index] != nullptr) return;
  auto* timer = new TGuiTimer(this);
  timer->SetInterval(kBlinkIntervalMs);
  m_blinkTimers[index] = timer;
  m_blinkCounters[index] = 0;
  connect(timer, &TGuiTimer::Timeout, this, [this, index] {
    // The counter starts at 0, so the first tick paints the idle picture and sets it to 1, the
    // second paints the dot and sets it back to 0, and so on. The dot thus appears after two
    // intervals.
    const bool unread = m_blinkCounters[index] == 1;
    (index == 0 ? btnSysInfo : btnPublicChat)
        ->setIcon(TabIcon(index == 0 ? "dialog-information" : "view-conversation-balloon", unread));
    m_blinkCounters[index] = 1 - m_blinkCounters[index];
  });
  timer->Start();
}

// Also paints the idle picture when no timer runs, so it can be called at any time to reset the
// tab. The timer is deleted at once, so this must not be called from its own Timeout slot.
void TConfChatFrame::StopBlink(int index) {
  if (index < 0 || index > 1) return;
  if (m_blinkTimers[index] != nullptr) {
    m_blinkTimers[index]->Stop();
    delete m_blinkTimers[index];
    m_blinkTimers[index] = nullptr;
  }
  (index == 0 ? btnSysInfo : btnPublicChat)
      ->setIcon(TabIcon(index == 0 ? "dialog-information" : "view-conversation-balloon", false));
}

bool TConfChatFrame::Blinking(int index) const { return index >= 0 && index <= 1 && m_blinkTimers[index]; }

void TConfChatFrame::UpdateCloseButton() {
  const TUser* me = WindowCtx().Me();
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // Disabled only for a member who is not the chair while the current conference has a sync mode
  // other than smeNone. The result depends on the chair and the sync mode, so the handlers for
  // both changes call this.
  btnClose->setEnabled((me != nullptr && me->IsConfChair()) || conf == nullptr || conf->SyncMode == smeNone);
}

// Lists the system view's rows first, then the public ones, each prefixed with its view's object
// name, as in "PublicView: " followed by the row.
QStringList TConfChatFrame::RowTexts() const {
  QStringList rows;
  for (const TConfChatRecvView* view : {m_sysView, m_publicView})
    for (const QString& row : view->RichView()->RowTexts())
      rows << view->objectName() + QStringLiteral(": ") + row;
  return rows;
}

void TConfChatFrame::ClearChatViews() {
  m_sysView->Clear();
  m_publicView->Clear();
}

void TConfChatFrame::PasteIntoPublicChat() {
  // Uses the button's own click so that the property, the tabs and the focus change just as they
  // do for a user.
  btnPublicChat->click();
  m_editor->setFocus();
  m_editor->paste();
}

// Does nothing for the view in front. Otherwise it starts the tab's blinking and records the view
// as unread; both last until SyncWithProps shows that view.
void TConfChatFrame::MarkUnread(TConfChatRecvView* view) {
  if (view == m_activeView) return;
  StartBlink(view == m_sysView ? 0 : 1);
  WindowCtx().Conf().UnreadViews.Include(view->ChatType());
}

// ---- sending ----

bool TConfChatFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_editor && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter with a modifier such as Shift goes on to the editor. Returning true swallows the plain
    // key, so no line break is left in the text.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
      btnSendMsg->click();
      return true;
    }
  }
  return TBaseConfMainFrame::eventFilter(watched, event);
}

void TConfChatFrame::Prompt(const QString& text) {
  // The application's balloon tip at the send button.
  m_lastPrompt = text;
  // Anchored at the middle of the button's upper edge.
  QToolTip::showText(btnSendMsg->mapToGlobal(QPoint(btnSendMsg->width() / 2, 0)), text, btnSendMsg);
}

// Checks the message, sends it and shows it in the public view at once. Each refusal returns
// before the editor is cleared, so the user can correct the text and try again.
void TConfChatFrame::SendMessage() {
  WindowContext& app = WindowCtx();
  if (app.LoginState() != 1 || m_activeView != m_publicView) return;
  if (m_editor->IsEmpty()) {
    Prompt(ResCannotSendEmptyMsg.Text());
    return;
  }
  const int64_t now = app.TickMs();
  // m_sentOnce lets the first message through however small the tick count is; m_lastSendTick
  // means nothing until a message has been tried.
  if (m_sentOnce && now - m_lastSendTick < kMinSendIntervalMs) {
    Prompt(ResSendMsgTooFast.Text());
    return;
  }
  // Recorded before the size checks, so a message refused for its size also starts the interval.
  // The empty and too fast refusals above leave the tick unchanged.
  m_lastSendTick = now;
  m_sentOnce = true;
  TChatData chatData;
  m_editor->GetChatData(chatData);
  // System faces count towards the number of pictures but add nothing to the byte total; only
  // picture items are measured.
  int pictures = 0;
  qint64 pictureBytes = 0;
  TChatItemList& items = *chatData.ItemList();
  for (int i = 0; i < items.GetCount(); ++i) {
    if (auto* picture = dynamic_cast<TPictureChatItem*>(items.GetItem(i))) {
      ++pictures;
      pictureBytes += PictureBytes(*picture);
    } else if (dynamic_cast<TSysFaceChatItem*>(items.GetItem(i)) != nullptr) {
      ++pictures;
    }
  }
  // Exactly kMaxPictures is still allowed. FaceSelected refuses at that number because it is about
  // to add one more.
  if (pictures > kMaxPictures) {
    SkinObject().ShowInfo(this, WideFormat(ResMsgPicCountTooMuchFmt.Text(), kMaxPictures));
    return;
  }
  // The limit is on UTF-8 bytes of the whole XML, not on characters: a Chinese character takes
  // three bytes, and the markup counts as well.
  if (chatData.SaveToXmlUtf8(true).size() > kMaxChatXmlBytes) {
    SkinObject().ShowInfo(this, ImStr().ChatTextTooLarge);
    return;
  }
  if (pictureBytes > kMaxPictureBytes) {
    SkinObject().ShowInfo(this, ImStr().ChatPicTooLarge);
    return;
  }
  const TConf* conf = app.Conf().CurrentConf();
  app.CmdSenders().Chat().SendChatData(gtConf, chatData, false, 0, conf != nullptr ? conf->ConfID : 0);
  TChatMessageInfo info;
  // The info only points to chatData, a local, so the pointer must not be used after this function
  // returns.
  info.ChatData = &chatData;
  info.Time = app.ServerNow();
  info.Sender = app.Me();
  info.IsMe = true;
  // No MarkUnread is needed: the check at the top has made sure the public view is in front.
  m_publicView->AddMessage(info, 0, true, true);
  m_editor->ClearContent();
}

void TConfChatFrame::ChooseFont() {
  // The dialog starts from the current font, and cancelling it changes neither the editor nor the
  // settings.
  QFont chosen = m_editor->CurrTextFont().Font;
  if (!TQuarvVclfn::SelectFont(this, chosen)) return;
  SetEditorFont(chosen);
}

// Replaces only the Font part of the editor's current TVclFont, so its other fields stay. The
// limited font is both applied to the editor and saved as the default for later frames.
void TConfChatFrame::SetEditorFont(const QFont& font) {
  TVclFont editorFont = m_editor->CurrTextFont();
  editorFont.Font = font;
  const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pointSize();
  // A font sized in pixels reports -1 from both size calls, which the clamp raises to
  // kMinFontSize.
  editorFont.Font.setPointSizeF(std::clamp<qreal>(points, kMinFontSize, kMaxFontSize));
  m_editor->SetCurrTextFont(editorFont);
  m_editor->setFocus();
  if (TMyConfig* config = CurrentMyConfig()) {
    config->IMChatFormInfo().DefChatFont().Assign(editorFont);
    config->Save();
  }
}

void TConfChatFrame::ShowFacePopup() {
  TFacePopupForm& popup = FacePopupForm();
  // The signal is connected on each opening, and UniqueConnection keeps one connection for the
  // same popup; without it, the second opening would insert each chosen face twice. It works here
  // because the slot is a member function, not a lambda.
  connect(&popup, &TFacePopupForm::SelectFace, this, &TConfChatFrame::FaceSelected, Qt::UniqueConnection);
  const QPoint origin = pnlSendToolbar->mapToGlobal(QPoint(0, 0));
  // Centres the popup on the face button: with the toolbar at x 500, both buttons 24 wide and a
  // popup 300 wide, x is 500 + 24 + 12 - 150 = 386.
  int x = origin.x() + btnFont->width() + btnFace->width() / 2 - popup.width() / 2;
  int y = origin.y() - popup.height() - 8;
  // The popup normally stands 8 pixels above the toolbar. With the toolbar at y 200 and a popup
  // 300 high, y would be -108, so it opens just below the toolbar instead.
  if (y < 0) y = origin.y() + pnlSendToolbar->height();
  popup.Popup(x, y, btnFace, TQuarvVclfn::MonitorOf(this));
}

void TConfChatFrame::FaceSelected(TFace* face) {
  if (face == nullptr) return;
  int text = 0;
  int pictures = 0;
  m_editor->GetTextCounts(text, pictures);
  // Counts what the editor holds now, so the limit is met while composing and not only when
  // sending.
  if (pictures >= kMaxPictures) {
    SkinObject().ShowInfo(this, WideFormat(AppStr().MsgPicCountTooManyFmt, kMaxPictures));
    return;
  }
  m_editor->InsertFace(*face);
  m_editor->setFocus();
}

// ---- system lines ----

QString TConfChatFrame::SaveQRCode(const QString& address) {
  // Draws the address as a QR code into the user's Images folder and returns the new file's name
  // without its extension. Any failure returns an empty string, and AddSysInfo then shows the link
  // without a picture.
  QImage code;
  const QImage icon = QApplication::windowIcon().pixmap(32, 32).toImage();
  if (!TPalvofn::DrawQRCode(address, code, icon, kQRCodeSize)) return QString();
  // The folder name is appended without a slash, so this relies on GetUserFolder ending in one.
  const QString folder = TPalvofn::GetUserFolder() + QStringLiteral("Images");
  if (!QDir().mkpath(folder)) return QString();
  // A new name for each call means that the same address shown twice gets two files and neither
  // overwrites the other.
  const QString guid = TQuarvStrfn::NewGuidNoBraces().toLower();
  // Written whole or not at all: the view reads the file by its name.
  QSaveFile file(folder + QLatin1Char('/') + guid + QStringLiteral(".png"));
  // The steps run in this order and stop at the first failure; without a commit, QSaveFile leaves
  // no file under the final name.
  if (!file.open(QIODevice::WriteOnly) || !code.save(&file, "PNG") || !file.commit()) {
    PalvoLog().LogError(this, QStringLiteral("SaveQRCode"), file.errorString());
    return QString();
  }
  return guid;
}

// Adds one line to the system view. Chat data given as XML is used as it is and the text is then
// ignored; otherwise the text is split into plain parts and links, and each web link is followed
// by its QR code.
void TConfChatFrame::AddSysInfo(const QString& text, const QString& chatDataXml, TDateTime time) {
  TChatData chatData;
  if (!chatDataXml.isEmpty()) {
    chatData.LoadFromXmlText(chatDataXml);
    // Lines of this program are its own content.
    chatData.SetOrigin(TChatOrigin::Local);
  } else {
    const int styleNo = RVStyleEx().TextStyleOfFont(TVclFont{font()});
    TSplitSegments segments;
    TChatSendEditor::SplitLinks(text, segments, false);
    // Only the first segment starts a new line: for plain text, a link and more text, the flags
    // are true, false, false, so the sentence stays together.
    bool newLine = true;
    for (const TSplitSegment& segment : segments) {
      if (segment.Kind == skPlain) {
        TChatSendEditor::MakeTextItem(chatData, segment.Text, newLine, styleNo);
      } else if (segment.Kind == skUrl) {
        TChatSendEditor::MakeLinkTextItem(chatData, segment.Text, lteHttp, newLine, styleNo);
        const QString guid = SaveQRCode(segment.Text);
        if (!guid.isEmpty()) {
          auto picture = std::make_unique<TFileExtPictureChatItem>();
          picture->GUID = guid;
          picture->FileExt = QStringLiteral(".png");
          picture->Width = kQRCodeSize;
          picture->Height = kQRCodeSize;
          // The code stands on a line of its own, at the size it was drawn, and is not resized by
          // the view.
          picture->NewLine = true;
          picture->AutoResize = false;
          picture->ShowHint = false;
          chatData.ItemList()->Add(std::move(picture));
        }
      } else {
        // Apart from e-mail, the segment kind is cast straight to the link type, so the values of
        // the two enums must agree for those kinds.
        TChatSendEditor::MakeLinkTextItem(
            chatData, segment.Text,
            segment.Kind == skEmail ? lteMailto : static_cast<TLinkTypeEnum>(segment.Kind), newLine, styleNo);
      }
      newLine = false;
    }
  }
  AppendSysMessage(chatData, time);
}

// The common end of all system lines. No sender is set, and the system tab is marked unread unless
// its view is in front.
void TConfChatFrame::AppendSysMessage(TChatData& chatData, TDateTime time) {
  TChatMessageInfo info;
  info.ChatData = &chatData;
  info.Time = time;
  m_sysView->AddMessage(info, 0, true, true);
  MarkUnread(m_sysView);
}

// For user 42 and type 1 the key is "42_TConfApplyPermissionMsg_1". The agree and refuse links of
// a request share it as their group.
QString TConfChatFrame::PendingRequestKey(int64_t userId, int type) {
  return QStringLiteral("%1_TConfApplyPermissionMsg_%2").arg(userId).arg(type);
}

// The command's XML serves both as a link's address and as the text by which RemovePendingRequest
// finds that link again. The same three values must therefore give the same text; a field that
// changes from call to call would leave old links behind.
QString TConfChatFrame::GrantLinkXml(int64_t userId, int type, int status) {
  TConfChairGrantUserPermissionCmd cmd;
  cmd.UserID = userId;
  cmd.PermissionType = type;
  cmd.PermissionStatus = status;
  return ObjectToXmlText(cmd, false);
}

// Writes the request with two links, each carrying the complete grant command: status 3 to agree
// and 1 to refuse. Type 1 takes the main speaker text and any other type the operate text, so the
// caller has to limit the types.
void TConfChatFrame::AddPermissionRequest(const TUser& user, int type, TDateTime time) {
  const QString key = PendingRequestKey(user.UserID(), type);
  const int styleNo = RVStyleEx().TextStyleOfFont(TVclFont{font()});
  TChatData chatData;
  TChatSendEditor::MakeTextItem(
      chatData,
      WideFormat(type == 1 ? ResApplyMainSpeakerFmt.Text() : ResApplyOperateFmt.Text(),
                 user.GetDisplayName()),
      true, styleNo);
  TLinkTextChatItem* agree =
      TChatSendEditor::MakeLinkTextItem(chatData, AppStr().Agree, ltePostCoreCmd, true, styleNo);
  agree->GroupGUID = key;
  agree->URL = GrantLinkXml(user.UserID(), type, 3);
  // Only a gap between the two links; agree opens the second line and refuse follows on it.
  TChatSendEditor::MakeTextItem(chatData, QStringLiteral("      "), false, styleNo);
  TLinkTextChatItem* refuse =
      TChatSendEditor::MakeLinkTextItem(chatData, AppStr().Refuse, ltePostCoreCmd, false, styleNo);
  refuse->GroupGUID = key;
  refuse->URL = GrantLinkXml(user.UserID(), type, 1);
  AppendSysMessage(chatData, time);
}

// Builds the same two texts as AddPermissionRequest, so the statuses 3 and 1 must stay the same in
// both places.
void TConfChatFrame::RemovePendingRequest(int64_t userId, int type) {
  m_sysView->RemoveLink(GrantLinkXml(userId, type, 3));
  m_sysView->RemoveLink(GrantLinkXml(userId, type, 1));
}

// ---- bus ----

void TConfChatFrame::SubscribeBusMsgs() {
  // The listeners are registered under this frame, which lets the destructor drop them all with a
  // single RemoveListener.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIConfObjectPropsChangedMsg>(this, &TConfChatFrame::OnPropsChanged);
  bus.AddListener<TUIConfSysInfoLogMsg>(this, &TConfChatFrame::OnSysInfoLog);
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TConfChatFrame::OnUserBaseInfoChanged);
  bus.AddListener<TChatRecvTextMessageMsg>(this, &TConfChatFrame::OnRecvText);
  bus.AddListener<TChatRecvBinaryMessageMsg>(this, &TConfChatFrame::OnRecvBinary);
  bus.AddListener<TChatSendTextMessageResultMsg>(this, &TConfChatFrame::OnSendResult);
  bus.AddListener<TConfMemberEnterMsg>(this, &TConfChatFrame::OnMemberEnter);
  bus.AddListener<TConfMemberExitMsg>(this, &TConfChatFrame::OnMemberExit);
  bus.AddListener<TConfApplyPermissionMsg>(this, &TConfChatFrame::OnApplyPermission);
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TConfChatFrame::OnPermissionGranted);
  bus.AddListener<TConfChairChangedMsg>(this, &TConfChatFrame::OnChairChanged);
  bus.AddListener<TUIConfBaseInfoSyncModeReportMsg>(this, &TConfChatFrame::OnSyncModeReport);
  bus.AddListener<TConfAllSpeakMutedMsg>(this, &TConfChatFrame::OnAllSpeakMuted);
  bus.AddListener<TUIConfStartPublicChatCmd>(this, &TConfChatFrame::OnStartPublicChat);
  bus.AddListener<TFileTransGroupFileAddedMsg>(this, &TConfChatFrame::OnGroupFileAdded);
}

// The message only says that something changed; the state is read from the properties.
void TConfChatFrame::OnPropsChanged(TUIConfObjectPropsChangedMsg&) { SyncWithProps(); }

void TConfChatFrame::OnSysInfoLog(TUIConfSysInfoLogMsg& msg) {
  AddSysInfo(msg.LogText, msg.ChatDataXml, WindowCtx().ServerNow());
}

void TConfChatFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg&) {
  // Both views are redrawn, since either can show the changed user's data.
  m_sysView->Invalidate();
  m_publicView->Invalidate();
}

void TConfChatFrame::OnRecvText(TChatRecvTextMessageMsg& msg) {
  WindowContext& app = WindowCtx();
  // Takes only messages of the current conference addressed to everyone; a ToUserID other than 0
  // is not public chat.
  if (msg.GroupType != gtConf || !IsCurrentConf(msg.GroupID) || msg.ToUserID != 0) return;
  TUser* sender = app.AllUsers().FindUser(msg.FromUserID);
  if (sender == nullptr) return;
  TChatData chatData;
  // A payload that does not load is dropped without a line. Unlike in AddSysInfo, the origin is
  // not set to local here.
  if (!chatData.LoadReceivedPayload(msg.Data(), msg.TextID)) return;
  chatData.MonitorRecvBinaries();
  TChatMessageInfo info;
  info.ChatData = &chatData;
  info.Time = TQuarvSysfn::UtcUnixToLocal(msg.TimeUTC);
  info.Sender = sender;
  // A message from the user's own account is shown as the user's own.
  info.IsMe = msg.FromUserID == app.MyUserID();
  m_publicView->AddMessage(info, 0, true, true);
  MarkUnread(m_publicView);
}

void TConfChatFrame::OnRecvBinary(TChatRecvBinaryMessageMsg& msg) {
  // Uses the same filter as OnRecvText, so only pictures that belong to the public chat reach the
  // public view. A picture completes a message and is not a new one, so nothing is marked unread.
  if (msg.GroupType != gtConf || !IsCurrentConf(msg.GroupID) || msg.ToUserID != 0) return;
  if (WindowCtx().AllUsers().FindUser(msg.FromUserID) == nullptr) return;
  m_publicView->PictureArrived(msg.BinaryID, msg.FileName);
}

void TConfChatFrame::OnSendResult(TChatSendTextMessageResultMsg& msg) {
  // The result is matched by TextID alone, so both views are asked to update their message.
  m_sysView->SetMessageState(msg.TextID, msg.SendResult);
  m_publicView->SetMessageState(msg.TextID, msg.SendResult);
}

void TConfChatFrame::OnMemberEnter(TConfMemberEnterMsg& msg) {
  WindowContext& app = WindowCtx();
  if (!IsCurrentConf(msg.ConfID)) return;
  // Replays of the member list are older than the entry; a live event may
  // be stamped a moment after the client's estimate of the server time.
  if (msg.TimeUTC < app.Conf().EnterTime || msg.TimeUTC + kLiveEventToleranceSeconds < app.GetServerTimeUtc())
    return;
  TUser* user = app.AllUsers().GetOrCreateFromXml(msg.UserXml);
  // My own entry as the chair was written when the frame was made.
  if (user == nullptr || !user->IsConfChair() || user->UserID() == app.MyUserID()) return;
  AddSysInfo(WideFormat(ConfStr().ChairEnterConfFmt, user->GetDisplayName()), QString(),
             TQuarvSysfn::UtcUnixToLocal(msg.TimeUTC));
}

void TConfChatFrame::OnMemberExit(TConfMemberExitMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  // Open requests are removed before the age check, so even a late exit event clears the links of
  // someone who has left. Only a recent exit of a chair is written as a line.
  RemovePendingRequest(msg.UserID, 1);
  RemovePendingRequest(msg.UserID, 2);
  if (msg.TimeUTC + kLiveEventToleranceSeconds < app.GetServerTimeUtc() || !user->IsConfChair()) return;
  AddSysInfo(WideFormat(ConfStr().ChairExitConfFmt, user->GetDisplayName()), QString(),
             TQuarvSysfn::UtcUnixToLocal(msg.TimeUTC));
}

void TConfChatFrame::OnApplyPermission(TConfApplyPermissionMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  // Only the chair is shown requests, and never the chair's own.
  if (me == nullptr || !me->IsConfChair() || msg.UserID == app.MyUserID()) return;
  if (msg.PermissionType != 1 && msg.PermissionType != 2) return;
  TUser* user = app.AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  AddPermissionRequest(*user, msg.PermissionType, app.ServerNow());
}

// The status is not looked at: an answer of either kind settles the request, so both links go.
void TConfChatFrame::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  if (msg.PermissionType != 1 && msg.PermissionType != 2) return;
  if (WindowCtx().AllUsers().FindUser(msg.UserID) == nullptr) return;
  RemovePendingRequest(msg.UserID, msg.PermissionType);
}

// Whether the user is the chair is one of the conditions for the close button.
void TConfChatFrame::OnChairChanged(TConfChairChangedMsg&) { UpdateCloseButton(); }

void TConfChatFrame::OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  WindowCtx().Conf().SendSysInfoLog(
      msg.SyncMode == 0 ? ResChairCancelSyncContent.Text() : ResChairOpenSyncContent.Text(), QString());
  // Reads the sync mode from the conference and not from the message, so the button is right only
  // if the conference already holds the new mode when this runs.
  UpdateCloseButton();
}

void TConfChatFrame::OnAllSpeakMuted(TConfAllSpeakMutedMsg&) {
  WindowCtx().Conf().SendSysInfoLog(ResConfAllSpeakMuted.Text(), QString());
}

void TConfChatFrame::OnGroupFileAdded(TFileTransGroupFileAddedMsg& msg) {
  WindowContext& app = WindowCtx();
  if (msg.GroupType != gtConf || !IsCurrentConf(msg.GroupID)) return;
  TFadexFile file;
  // Loading can throw on XML it cannot read; the error is logged and the file gets no line, so the
  // exception does not reach the bus.
  try {
    file.LoadFromXmlText(msg.FileXml);
  } catch (const std::exception& e) {
    PalvoLog().LogError(this, QStringLiteral("OnGroupFileAdded"), QString::fromUtf8(e.what()));
    return;
  }
  const TUser* uploader = app.AllUsers().FindUser(file.uploader);
  // The line names the uploader, so a file from an unknown user is not announced.
  if (uploader == nullptr) return;
  TGroupFile shared;
  shared.AssignFromFadexFile(file);
  TSystemImageList& icons = IconsForm().sil32;
  const QImage icon = icons.GetImage(icons.GetFileIconIndex(shared.GetShortName()));
  TUIConfOpenFileMgrFormMsg open;
  TChatData chatData;
  // The serialized TUIConfOpenFileMgrFormMsg is handed over as the link's content, with
  // lteQMsgClass as its kind.
  shared.AppendToChatData(chatData, icon, ObjectToXmlText(open, false), lteQMsgClass,
                          WideFormat(ConfStr().UserUploadedFileFmt, uploader->GetDisplayName()));
  AppendSysMessage(chatData, app.ServerNow());
}

void TConfChatFrame::OnStartPublicChat(TUIConfStartPublicChatCmd&) {
  // Switches at once and then sets the property to match; if the property still named the system
  // view, the next SyncWithProps would switch back.
  ShowView(m_publicView);
  WindowCtx().Conf().UIProps().SetPublicChatActive(true);
  m_editor->setFocus();
}

}  // namespace quarv
