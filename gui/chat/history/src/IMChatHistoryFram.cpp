/*
 * Counts a conversation's stored messages, loads one page of them and moves its rows into the
 * receive view in small batches. SetConversation and ShowHistory lead to Reload, which hands the
 * last page to ShowPage; ShowPage fills m_page, and FillStep works through it until EndLoading
 * restores the controls. m_loading guards this cycle: while it is set, ShowPage and Refresh do
 * nothing, and UpdateActions switches the actions off. Deleting older messages goes back through
 * Reload because the page count changes, while deleting the selected one only updates the view.
 */
#include "quarv/IMChatHistoryFram.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/ChatRecvView.h"
#include "quarv/DeleteHistoryFrm.h"
#include "quarv/Graphic.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IconSet.h"
#include "quarv/MovableCtrls.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvSavePictureDialog.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kNavButtonSize = 24;
constexpr int kPageBoxWidth = 40;
constexpr int kProgressBorder = 8;

// The default action supplies the button's icon, enabled state and click, so UpdateActions only
// has to change the action.
QToolButton* NavButton(QWidget* parent, const char* name, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(kNavButtonSize, kNavButtonSize);
  return button;
}

}  // namespace

// The order matters: CreateActions comes first because the view takes ppHistory and the buttons of
// CreateBottom take the page actions, and UpdateActions comes last because it uses the view and
// the page box. No messages are loaded here; that starts with Reload, directly or through
// SetConversation or ShowHistory.
TIMChatHistoryFrame::TIMChatHistoryFrame(QWidget* owner, TGroupType groupType, int64_t remoteUserId,
                                         int64_t groupId)
    : TBaseIMChatFrame(owner, nullptr),
      m_groupType(groupType),
      m_remoteUserId(remoteUserId),
      m_groupId(groupId) {
  setObjectName(QStringLiteral("IMChatHistoryFrame"));
  CreateActions();
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_recvView = new TChatRecvView(pnlFrameClient);
  m_recvView->setObjectName(QStringLiteral("RecvView"));
  m_recvView->SetBorderStyle(bsNone);
  m_recvView->SetPopupMenu(ppHistory);
  m_recvView->SetMaxMessages(TQuarvSysfn::InDebugger() ? 10 : kPageSize);
  m_recvView->SetHighlight(true);
  m_recvView->SetShowNames(m_groupType != gtNone);
  layout->addWidget(m_recvView, 1);
  CreateBottom();
  layout->addWidget(pnlBottom);
  // ShowHistory makes the bar visible.
  pnlBottom->hide();
  // The handler captures this, so the destructor has to remove the listener, for which the frame
  // itself is the key.
  WindowCtx().Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(
      this, [this](TUIIMUserBaseInfoChangedMsg&) { m_recvView->Invalidate(); });
  UpdateActions();
}

TIMChatHistoryFrame::~TIMChatHistoryFrame() {
  m_destroying = true;
  m_cancel = true;
  WindowCtx().Bus().RemoveListener(this);
}

void TIMChatHistoryFrame::CreateActions() {
  auto action = [this](const char* name, const QString& caption) {
    QAction* a = NewNamedAction(this, name, false);
    a->setText(caption);
    return a;
  };
  acSearch = action("acSearch", QStringLiteral("查找"));
  acFirst = action("acFirst", QStringLiteral("第一页"));
  acPrev = action("acPrev", QStringLiteral("上一页"));
  acNext = action("acNext", QStringLiteral("下一页"));
  acLast = action("acLast", QStringLiteral("最后页"));
  acDeleteHistory = action("acDeleteHistory", QStringLiteral("删除消息记录......"));
  acCopy = action("acCopy", QStringLiteral("复制"));
  acSelectAll = action("acSelectAll", QStringLiteral("全部选择"));
  acSavePictureAs = action("acSavePictureAs", QStringLiteral("图片另存为..."));
  acDeleteSelected = action("acDeleteSelected", QStringLiteral("删除选中记录"));
  acDeleteMore = action("acDeleteMore", QStringLiteral("删除更多记录..."));
  auto icon = [](const char* name) {
    return QIcon(QPixmap::fromImage(TIconSet::Render(QString::fromLatin1(name), QSize(16, 16))));
  };
  acFirst->setIcon(icon("go-first"));
  acPrev->setIcon(icon("go-previous"));
  acNext->setIcon(icon("go-next"));
  acLast->setIcon(icon("go-last"));
  connect(acFirst, &QAction::triggered, this, [this] { ShowPage(0); });
  // The neighbouring index needs no check here, because ShowPage ignores one that is out of range.
  connect(acPrev, &QAction::triggered, this, [this] { ShowPage(m_currentPage - 1); });
  connect(acNext, &QAction::triggered, this, [this] { ShowPage(m_currentPage + 1); });
  connect(acLast, &QAction::triggered, this, [this] { ShowPage(m_pageCount - 1); });
  connect(acCopy, &QAction::triggered, this, [this] {
    // EditCopy is given no target, so the view gets the focus first. Select all does the same.
    if (QWidget* view = m_recvView->ViewHandle()) view->setFocus();
    TQuarvWinfn::EditCopy();
  });
  connect(acSelectAll, &QAction::triggered, this, [this] {
    if (QWidget* view = m_recvView->ViewHandle()) view->setFocus();
    TQuarvWinfn::EditSelectAll();
  });
  connect(acSavePictureAs, &QAction::triggered, this, [this] { SavePictureAs(); });
  connect(acDeleteSelected, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(acDeleteMore, &QAction::triggered, this, [this] { DeleteOlder(); });
  // Both delete captions run the same dialog; UpdateActions offers one or the other, depending on
  // the display.
  connect(acDeleteHistory, &QAction::triggered, this, [this] { DeleteOlder(); });
  ppHistory = NewNamedMenu(this, "ppHistory");
  ppHistory->addAction(acSavePictureAs);
  ppHistory->addSeparator();
  ppHistory->addActions({acCopy, acSelectAll});
  ppHistory->addSeparator();
  ppHistory->addActions({acDeleteSelected, acDeleteMore, acDeleteHistory});
  // What is selected in the view decides several entries, so they are worked out again each time
  // the menu opens.
  connect(ppHistory, &QMenu::aboutToShow, this, &TIMChatHistoryFrame::UpdateActions);
}

void TIMChatHistoryFrame::CreateBottom() {
  pnlBottom = new TMvsPanel(pnlFrameClient);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setFixedHeight(kBottomHeight);
  pnlBottom->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlBottom, QStringLiteral("FORM"));
  // pnlBottom has no layout of its own for its two children; its resize events lead to
  // LayoutButtons, which places them.
  pnlBottom->installEventFilter(this);
  sPanel1 = new QWidget(pnlBottom);
  sPanel1->setObjectName(QStringLiteral("sPanel1"));
  auto* progressLayout = new QHBoxLayout(sPanel1);
  progressLayout->setContentsMargins(kProgressBorder, kProgressBorder, kProgressBorder, kProgressBorder);
  ProgressBar = new QProgressBar(sPanel1);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);
  ProgressBar->hide();
  progressLayout->addWidget(ProgressBar);

  pnlButtons = new QWidget(pnlBottom);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(0, 0, 4, 0);
  buttons->setSpacing(1);
  sSpeedButton3 = NavButton(pnlButtons, "sSpeedButton3", acFirst);
  sSpeedButton4 = NavButton(pnlButtons, "sSpeedButton4", acPrev);
  lblCurrPage = new QLabel(pnlButtons);
  lblCurrPage->setObjectName(QStringLiteral("lblCurrPage"));
  edtPage = new QLineEdit(pnlButtons);
  edtPage->setObjectName(QStringLiteral("edtPage"));
  edtPage->setFixedWidth(kPageBoxWidth);
  edtPage->setAlignment(Qt::AlignCenter);
  edtPage->installEventFilter(this);
  lblCurrPage->setBuddy(edtPage);
  lblTotalPage = new QLabel(pnlButtons);
  lblTotalPage->setObjectName(QStringLiteral("lblTotalPage"));
  sSpeedButton2 = NavButton(pnlButtons, "sSpeedButton2", acNext);
  sSpeedButton1 = NavButton(pnlButtons, "sSpeedButton1", acLast);
  buttons->addWidget(sSpeedButton3);
  buttons->addWidget(sSpeedButton4);
  buttons->addWidget(lblCurrPage);
  buttons->addWidget(edtPage);
  buttons->addWidget(lblTotalPage);
  buttons->addWidget(sSpeedButton2);
  buttons->addWidget(sSpeedButton1);
  setTabOrder(edtPage, sSpeedButton2);
}

// The total is formatted from m_pageCount after the base call, so 3 pages read "页/共3页" whatever
// was set before. LayoutButtons runs last because new label texts change the width the button
// panel needs.
void TIMChatHistoryFrame::Translate() {
  lblCurrPage->setText(QStringLiteral("第"));
  lblTotalPage->setText(QStringLiteral("页/共0页"));
  edtPage->setAccessibleName(QStringLiteral("页码"));
  TBaseIMChatFrame::Translate();
  lblTotalPage->setText(WideFormat(ResPageCountFmt.Text(), m_pageCount));
  for (QToolButton* button : {sSpeedButton1, sSpeedButton2, sSpeedButton3, sSpeedButton4}) {
    button->setToolTip(button->defaultAction()->text());
    button->setAccessibleName(button->defaultAction()->text());
  }
  m_recvView->Translate();
  LayoutButtons();
}

// Keeps the buttons at the right edge at their preferred width and gives the progress panel what
// is left. In a bar 400 wide with buttons needing 200, the buttons start at 400 - 1 - 200 = 199
// and the progress panel is 199 wide. If the buttons need more than the bar has, max keeps the
// progress width at 0.
void TIMChatHistoryFrame::LayoutButtons() {
  const int border = 1;
  const int width = pnlButtons->sizeHint().width();
  pnlButtons->setGeometry(pnlBottom->width() - border - width, border, width,
                          pnlBottom->height() - 2 * border);
  sPanel1->setGeometry(0, 0, std::max(0, pnlButtons->x()), pnlBottom->height());
}

bool TIMChatHistoryFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlBottom && event->type() == QEvent::Resize) {
    LayoutButtons();
  } else if (watched == edtPage && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      PageBoxEntered();
      // The key is consumed here, so the line edit does not handle it as well.
      return true;
    }
  }
  return TBaseIMChatFrame::eventFilter(watched, event);
}

// ---- the conversation and its pages ----

void TIMChatHistoryFrame::SetConversation(TGroupType groupType, int64_t remoteUserId, int64_t groupId) {
  m_groupType = groupType;
  m_remoteUserId = remoteUserId;
  m_groupId = groupId;
  Reload();
}

// Only the id that fits the kind is passed on, the user's for gtNone and the group's otherwise;
// the other becomes 0.
void TIMChatHistoryFrame::ShowHistory(int kind, int64_t userId, int64_t groupId) {
  pnlBottom->show();
  const TGroupType groupType = static_cast<TGroupType>(kind);
  SetConversation(groupType, groupType == gtNone ? userId : 0, groupType == gtNone ? 0 : groupId);
}

void TIMChatHistoryFrame::Refresh() {
  // A refresh during a fill is dropped, whereas Reload would break the fill off and start again.
  if (!m_loading) Reload();
}

void TIMChatHistoryFrame::Reload() {
  if (m_loading) {
    // A page being filled gives way to the new count.
    m_cancel = true;
    // Clears m_loading, without which the ShowPage call at the end would return at once.
    EndLoading();
  }
  m_recvView->SetShowNames(m_groupType != gtNone);
  pnlBottom->setEnabled(false);
  int count = 0;
  if (TUserDB* db = WindowCtx().MyUserDB();
      db != nullptr && THistoriesTable::IsValidConversation(m_groupType, m_remoteUserId, m_groupId)) {
    db->Flush();
    count = db->HistoriesTable().GetCount(m_groupType, m_remoteUserId, m_groupId);
  }
  // Rounds up so that a partly filled last page counts: 60 messages give 1 page, 61 give 2, and 0
  // give 0.
  m_pageCount = (count + kPageSize - 1) / kPageSize;
  lblTotalPage->setText(WideFormat(ResPageCountFmt.Text(), m_pageCount));
  ProgressBar->hide();
  pnlBottom->setEnabled(true);
  // An empty conversation is handled here because ShowPage(-1) would return before clearing the
  // view, leaving the previous messages on screen.
  if (m_pageCount == 0) {
    m_recvView->Clear();
    m_currentPage = 0;
    edtPage->clear();
    UpdateActions();
    return;
  }
  ShowPage(m_pageCount - 1);
}

// Index counts from 0, while the page box shows it from 1. The first FillStep runs within this
// call, so a page of up to kRowsPerStep rows is complete on return, and a longer one continues
// from the event loop with m_loading still set. Without a user database m_page stays an empty list
// and loading ends at once.
void TIMChatHistoryFrame::ShowPage(int index) {
  if (m_loading || index < 0 || index >= m_pageCount) return;
  m_recvView->Clear();
  m_currentPage = index;
  edtPage->setText(QString::number(index + 1));
  m_loading = true;
  m_cancel = false;
  // Override cursors stack up, so each one needs its restore; EndLoading does that once for each
  // page begun.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_recvView->SetPopupMenu(nullptr);
  pnlBottom->setEnabled(false);
  m_page = std::make_unique<THistoryRecordList>();
  m_nextRow = 0;
  if (TUserDB* db = WindowCtx().MyUserDB())
    db->HistoriesTable().LoadPage(m_groupType, index, *m_page, kPageSize, m_remoteUserId, m_groupId);
  UpdateActions();
  FillStep();
}

// Adds up to kRowsPerStep rows and queues itself while some are left. For 25 rows the steps leave
// m_nextRow at 10, 20 and 25, and the third one ends the loading. A step still queued when loading
// was broken off returns here, or, if another page has begun since, carries on with that page's
// m_page and m_nextRow, so no row is added twice.
void TIMChatHistoryFrame::FillStep() {
  if (!m_loading) return;
  const int count = m_page->GetCount();
  for (int done = 0; done < kRowsPerStep && m_nextRow < count; ++done, ++m_nextRow) {
    if (m_cancel) break;
    m_recvView->AddHistoryRecord(*m_page->GetItem(m_nextRow));
  }
  if (!m_cancel && m_nextRow < count) {
    // Reached only when rows remain, so short pages never show the progress bar.
    ProgressBar->setRange(0, count);
    ProgressBar->setValue(m_nextRow);
    ProgressBar->show();
    ProgressBar->raise();
    // The rest comes with the next round of the event loop.
    QMetaObject::invokeMethod(this, &TIMChatHistoryFrame::FillStep, Qt::QueuedConnection);
    return;
  }
  // Formatting is done once for the whole page, and before EndLoading scrolls to the end.
  if (!m_cancel) m_recvView->FormatNewMessages();
  EndLoading();
}

// Undoes what ShowPage switched off, both after a full page and after a cancelled one. The check
// on m_loading makes a second call do nothing, so the cursor is not restored twice. m_loading must
// be false before UpdateActions, or the actions would stay disabled.
void TIMChatHistoryFrame::EndLoading() {
  if (!m_loading) return;
  m_loading = false;
  m_cancel = false;
  m_page.reset();
  QApplication::restoreOverrideCursor();
  if (m_destroying) return;
  ProgressBar->hide();
  m_recvView->SetPopupMenu(ppHistory);
  pnlBottom->setEnabled(true);
  m_recvView->ScrollToBottom();
  UpdateActions();
}

void TIMChatHistoryFrame::PageBoxEntered() {
  bool ok = false;
  const int page = edtPage->text().trimmed().toInt(&ok);
  // The user types pages from 1, so "3" shows index 2. Text that is no number, a page out of range
  // and the page already shown are ignored, and the box keeps what was typed.
  if (!ok || page < 1 || page > m_pageCount || page - 1 == m_currentPage) return;
  ShowPage(page - 1);
}

// Never refuses to close. A fill in progress is ended here, which gives back the normal cursor and
// makes a queued FillStep return without adding rows.
bool TIMChatHistoryFrame::CloseFrame(bool, bool, TIMChatCloseReason) {
  PalvoLog().Log(static_cast<const QObject*>(this), QStringLiteral("CloseFrame"), lmtInfo,
                 QStringLiteral("enter"));
  if (m_loading) {
    m_cancel = true;
    EndLoading();
  }
  PalvoLog().Log(static_cast<const QObject*>(this), QStringLiteral("CloseFrame"), lmtInfo,
                 QStringLiteral("exit"));
  return true;
}

// ---- actions ----

void TIMChatHistoryFrame::UpdateActions() {
  const bool busy = m_loading;
  const bool pages = m_pageCount > 0;
  acFirst->setEnabled(!busy && m_currentPage > 0);
  acPrev->setEnabled(!busy && m_currentPage > 0);
  acNext->setEnabled(!busy && m_currentPage < m_pageCount - 1);
  acLast->setEnabled(!busy && m_currentPage < m_pageCount - 1);
  for (QWidget* widget : std::initializer_list<QWidget*>{edtPage, lblCurrPage, lblTotalPage})
    widget->setEnabled(!busy && pages);
  const bool rich = m_recvView->RichViewShown();
  // Offered exactly when they may run (a hidden action is disabled too).
  auto offer = [](QAction* action, bool on) {
    action->setVisible(on);
    action->setEnabled(on);
  };
  offer(acDeleteSelected, !rich && !busy && !m_recvView->SelectedMessageID().isEmpty());
  offer(acDeleteMore, !rich && !busy && pages);
  offer(acDeleteHistory, rich && !busy && pages);
  offer(acCopy, !busy && m_recvView->CanCopy());
  offer(acSelectAll, !busy && m_recvView->CanSelectAll());
  offer(acSavePictureAs, !busy && !m_recvView->SelectedGraphic().isNull());
}

void TIMChatHistoryFrame::DeleteSelected() {
  // The id is taken before the view drops the message, since the database deletion needs it. There
  // is no Reload, so the page and the page count stay as they are until the next one.
  const QString id = m_recvView->SelectedMessageID();
  if (id.isEmpty()) return;
  if (TUserDB* db = WindowCtx().MyUserDB())
    db->HistoriesTable().DeleteMessage(m_groupType, id, m_remoteUserId, m_groupId);
  m_recvView->DeleteSelected();
  UpdateActions();
}

void TIMChatHistoryFrame::DeleteOlder() {
  int choice = 0;
  if (!TDeleteHistoryForm::Execute(this, choice)) return;
  TUserDB* db = WindowCtx().MyUserDB();
  if (db == nullptr) return;
  db->Flush();
  if (choice == 0) {
    // Here -1 stands in place of a cut-off time, for the choice that deletes everything.
    db->HistoriesTable().DeleteConversation(m_groupType, -1, m_remoteUserId, m_groupId);
  } else {
    // The cut-off day counts from the server's today, as the messages' dates do.
    const QDate today = DateTimeToQDateTime(WindowCtx().ServerNow()).date();
    // Choice numbers the ranges from 1 and CutOff from 0: choice 3 becomes index 2, 30 days before
    // today.
    const QDateTime cutOff = TDeleteHistoryForm::CutOff(choice - 1, today);
    db->HistoriesTable().DeleteConversation(m_groupType, QDateTimeToDateTime(cutOff), m_remoteUserId,
                                            m_groupId);
  }
  // The old page count no longer holds, so the messages are counted again and the last remaining
  // page is shown, or an empty view.
  Reload();
}

void TIMChatHistoryFrame::SavePictureAs() {
  // Held as a copy, so a change of selection while the dialog is open does not change what is
  // saved.
  const QImage picture = m_recvView->SelectedGraphic();
  if (picture.isNull()) return;
  TQuarvSavePictureDialog dialog;
  dialog.Filter = AppStr().SavePictureDialogFilter;
  dialog.DefaultExt = QStringLiteral("jpg");
  // The last folder is proposed only while the file saved there still exists; otherwise InitialDir
  // is left alone.
  if (!m_lastPictureFile.isEmpty() && QFileInfo::exists(m_lastPictureFile))
    dialog.InitialDir = QFileInfo(m_lastPictureFile).absolutePath();
  dialog.FileName.clear();
  if (!dialog.Execute(this)) return;
  // Remembered before the write, so a failed save counts as well; the existence check above then
  // decides whether its folder is used.
  m_lastPictureFile = dialog.FileName;
  TGraphic graphic(TGraphicKind::Bitmap);
  graphic.SetImage(picture);
  try {
    TPalvofn::SaveGraphicToFile(&graphic, dialog.FileName);
  } catch (const EQuarvError& error) {
    // A failed write is reported to the user and goes no further than this handler.
    SkinObject().ShowInfo(this, error.Message());
  }
}

}  // namespace quarv
