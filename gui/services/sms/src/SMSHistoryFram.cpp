/*
 * Shows the user's SMS conversations on two stacked pages: a filtered list with check marks, and
 * one conversation as bubbles with a reply box. m_conversations holds the conversations, newest
 * first, while m_rows borrows pointers to those that match the filter and feeds the list model
 * through callbacks. A change to m_conversations therefore has to be followed by RefreshList
 * before the list is read again. Activating a row stores its numbers in m_openKey, which then
 * decides where a reply goes, which saved SMS becomes a new bubble and what a deletion removes.
 */
#include "quarv/SMSHistoryFram.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoLog.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/SMSCheckListModel.h"
#include "quarv/SMSComposeBox.h"
#include "quarv/SMSHistoriesTable.h"
#include "quarv/SMSHistoryListBox.h"
#include "quarv/SMSRecentsTable.h"
#include "quarv/SMSStore.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace smshistoryframe {

// Indexes into pilMenus18X18 for the clear button: the first while the filter is empty, the second
// while it holds text. RefreshButtons picks between them.
constexpr int kClearFilterEmpty = 64;
constexpr int kClearFilterSet = 65;

QString DateText(TDateTime date) {
  return DateTimeToQDateTime(date).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace smshistoryframe

// Builds both pages, then connects the signals, and loads the conversations last.
// LoadConversations ends in RefreshList, which uses the model, the filter box and the tool
// buttons, so all of these must exist by then. Texts are left empty here and set by Translate.
TSMSHistoryFrame::TSMSHistoryFrame(QWidget* owner) : TBaseFrame(owner) {
  auto* views = new QStackedLayout(pnlFrameClient);
  views->setContentsMargins(0, 0, 0, 0);

  // ---- the main view ----
  pnlMain = new QWidget(pnlFrameClient);
  pnlMain->setObjectName(QStringLiteral("pnlMain"));
  auto* mainLayout = new QVBoxLayout(pnlMain);
  mainLayout->setContentsMargins(8, 8, 8, 8);
  auto* tools = new QHBoxLayout;
  edtFilter = new TPlaceholderEdit(pnlMain);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->setMaxLength(kMaxFilterLength);
  QFont filterFont = edtFilter->font();
  filterFont.setPointSizeF(filterFont.pointSizeF() + 2);
  edtFilter->setFont(filterFont);
  edtFilter->SetPlaceholderIndentX(2);
  edtFilter->SetPlaceholderIndentY(4);
  edtFilter->SetPlaceholderRightIndent(20);
  btnClearFilter = new QToolButton(pnlMain);
  btnClearFilter->setObjectName(QStringLiteral("btnClearFilter"));
  btnClearFilter->setAutoRaise(true);
  btnCheckAll = new QCheckBox(pnlMain);
  btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
  btnDeleteSelected = new QPushButton(pnlMain);
  btnDeleteSelected->setObjectName(QStringLiteral("btnDeleteSelected"));
  tools->addWidget(edtFilter, 1);
  tools->addWidget(btnClearFilter);
  tools->addSpacing(8);
  tools->addWidget(btnCheckAll);
  tools->addWidget(btnDeleteSelected);
  mainLayout->addLayout(tools);
  lvRecents = new QTreeView(pnlMain);
  lvRecents->setObjectName(QStringLiteral("lvRecents"));
  // The model keeps no rows of its own here: it asks these callbacks for the count, item, text and
  // icon. They read m_rows at the time of the call, so a rebuilt m_rows needs a Reload of the
  // model.
  m_model = new TSMSCheckListModel(this, {[this] { return static_cast<int>(m_rows.size()); },
                                          [this](int row) -> TBaseSMSItem* { return RowConversation(row); },
                                          [this](int row, int column) { return RowText(row, column); },
                                          [this](int row) { return RowIcon(row); }});
  m_model->Attach(lvRecents);
  mainLayout->addWidget(lvRecents, 1);
  views->addWidget(pnlMain);

  // ---- the detail view ----
  pnlDetail = new QWidget(pnlFrameClient);
  pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
  auto* detailLayout = new QVBoxLayout(pnlDetail);
  detailLayout->setContentsMargins(8, 8, 8, 8);
  pnlHeader = new QWidget(pnlDetail);
  pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
  auto* header = new QHBoxLayout(pnlHeader);
  header->setContentsMargins(0, 0, kHeaderGap, 0);
  header->setSpacing(kHeaderGap);
  lblDstUser = new QLabel(pnlHeader);
  lblDstUser->setObjectName(QStringLiteral("lblDstUser"));
  QFont bold = lblDstUser->font();
  bold.setBold(true);
  lblDstUser->setFont(bold);
  btnSipCall = new QPushButton(pnlHeader);
  btnSipCall->setObjectName(QStringLiteral("btnSipCall"));
  // Hidden until OpenConversation has checked the permission and the number of recipients.
  btnSipCall->hide();
  btnShowMainPanel = new QPushButton(pnlHeader);
  btnShowMainPanel->setObjectName(QStringLiteral("btnShowMainPanel"));
  header->addWidget(lblDstUser);
  // A page made while its window is hidden gets the header's width only
  // when the window shows, after the frame's own resize.
  pnlHeader->installEventFilter(this);
  header->addWidget(btnSipCall);
  header->addStretch(1);
  header->addWidget(btnShowMainPanel);
  detailLayout->addWidget(pnlHeader);
  pnlHistories = new QWidget(pnlDetail);
  pnlHistories->setObjectName(QStringLiteral("pnlHistories"));
  auto* histories = new QVBoxLayout(pnlHistories);
  histories->setContentsMargins(0, 0, 0, 0);
  m_bubbles = new TSMSHistoryListBox(pnlHistories);
  histories->addWidget(m_bubbles);
  detailLayout->addWidget(pnlHistories, 1);
  composeBox = new TSMSComposeBox(pnlDetail);
  // A reply is short: the bubbles keep most of the page.
  composeBox->memContent->setFixedHeight(kReplyHeight);
  detailLayout->addWidget(composeBox);
  auto* sendRow = new QHBoxLayout;
  btnSend = new QPushButton(pnlDetail);
  btnSend->setObjectName(QStringLiteral("btnSend"));
  sendRow->addStretch(1);
  sendRow->addWidget(btnSend);
  detailLayout->addLayout(sendRow);
  views->addWidget(pnlDetail);

  ppHistory = new QMenu(this);
  ppHistory->setObjectName(QStringLiteral("ppHistory"));
  // The object name is set at once and the text stays empty; Translate fills it in.
  const auto action = [this](const char* name) {
    QAction* made = ppHistory->addAction(QString());
    made->setObjectName(QLatin1String(name));
    return made;
  };
  acHistorySendAgain = action("acHistorySendAgain");
  acHistorySendToOther = action("acHistorySendToOther");
  acHistoryCopy = action("acHistoryCopy");
  acHistoryDelete = action("acHistoryDelete");
  acHistoryDeleteAll = action("acHistoryDeleteAll");

  // Typing and the clear button both end here, since clearing the edit also changes its text.
  connect(edtFilter, &QLineEdit::textChanged, this, [this] { RefreshList(); });
  connect(btnClearFilter, &QToolButton::clicked, edtFilter, &QLineEdit::clear);
  // Uses clicked, which a setChecked call does not emit. btnDeleteSelectedClick can thus untick
  // the box in code without running btnCheckAllClick and changing the marks of the remaining
  // conversations.
  connect(btnCheckAll, &QCheckBox::clicked, this, &TSMSHistoryFrame::btnCheckAllClick);
  connect(btnDeleteSelected, &QPushButton::clicked, this, &TSMSHistoryFrame::btnDeleteSelectedClick);
  connect(m_model, &TSMSCheckListModel::CheckToggled, this, [this] { RefreshButtons(); });
  connect(m_model, &TSMSCheckListModel::RowActivated, this, [this](int row) {
    TSMSRecentItem* item = RowConversation(row);
    if (item == nullptr) return;
    // The numbers are taken out of the item first, so the steps below do not depend on the list
    // entry.
    const QStringList key = item->PhoneNumbers;
    // The page is brought up before it is filled, because LayoutHeader and the measuring of the
    // bubbles both read widget widths.
    ShowDetailView();
    OpenConversation(key);
    m_bubbles->ScrollToBottom();
  });
  connect(btnShowMainPanel, &QPushButton::clicked, this, &TSMSHistoryFrame::ShowMainView);
  connect(btnSipCall, &QPushButton::clicked, this, &TSMSHistoryFrame::btnSipCallClick);
  connect(btnSend, &QPushButton::clicked, this, &TSMSHistoryFrame::btnSendClick);
  connect(m_bubbles, &TSMSHistoryListBox::BubbleMenuRequested, this, &TSMSHistoryFrame::ShowBubbleMenu);
  connect(m_bubbles, &TBaseDrawListBox::CurrentRowChanged, this, [this] { UpdateActions(); });
  connect(acHistorySendAgain, &QAction::triggered, this, [this] {
    if (TSMSHistoryItem* item = m_bubbles->SelectedItem()) {
      // The signal carries a pointer to this local list. It is valid only while the signal is
      // being emitted, so a receiver has to copy the numbers if it needs them later, and a queued
      // connection would read a dead pointer.
      const QStringList numbers = item->HistoryRecord().Numbers;
      Q_EMIT QueryResendSMSHistory(&numbers, item->HistoryRecord().MsgContent);
    }
  });
  // Passes null instead of numbers: the text is handed on without a recipient, unlike the resend
  // action above, which names the original ones.
  connect(acHistorySendToOther, &QAction::triggered, this, [this] {
    if (TSMSHistoryItem* item = m_bubbles->SelectedItem())
      Q_EMIT QueryResendSMSHistory(nullptr, item->HistoryRecord().MsgContent);
  });
  connect(acHistoryCopy, &QAction::triggered, this, [this] {
    if (TSMSHistoryItem* item = m_bubbles->SelectedItem())
      QApplication::clipboard()->setText(item->HistoryRecord().MsgContent);
  });
  connect(acHistoryDelete, &QAction::triggered, this, &TSMSHistoryFrame::DeleteSelectedBubble);
  connect(acHistoryDeleteAll, &QAction::triggered, this, &TSMSHistoryFrame::DeleteAllBubbles);

  setTabOrder(edtFilter, btnClearFilter);
  setTabOrder(btnClearFilter, btnCheckAll);
  setTabOrder(btnCheckAll, btnDeleteSelected);
  setTabOrder(btnDeleteSelected, lvRecents);
  setTabOrder(btnSipCall, btnShowMainPanel);
  setTabOrder(btnShowMainPanel, m_bubbles);
  setTabOrder(m_bubbles, composeBox->memContent);
  setTabOrder(composeBox->memContent, composeBox->cbAttachPhoneNumber);
  setTabOrder(composeBox->cbAttachPhoneNumber, composeBox->edtAttachPhoneNumber);
  setTabOrder(composeBox->edtAttachPhoneNumber, btnSend);

  // The bus is given this frame as listener, and the destructor takes it off again.
  WindowCtx().Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TSMSHistoryFrame::OnUserBaseInfoChanged);
  LoadConversations();
  ShowMainView();
  UpdateActions();
}

// Without this the bus would keep a listener whose frame is gone and could call into freed memory.
TSMSHistoryFrame::~TSMSHistoryFrame() { WindowCtx().Bus().RemoveListener(this); }

// Sets the texts, then lets the base class translate, then redoes what depends on texts: the
// header, whose space is what the buttons leave, the counter of the compose box, and the tooltip
// of the clear button.
void TSMSHistoryFrame::Translate() {
  edtFilter->SetPlaceholder(AppStr().FilterPlaceHolderText);
  edtFilter->setAccessibleName(AppStr().FilterPlaceHolderText);
  btnClearFilter->setText(QStringLiteral("清空"));
  btnClearFilter->setAccessibleName(QStringLiteral("清空"));
  btnCheckAll->setText(QStringLiteral("全选"));
  btnDeleteSelected->setText(QStringLiteral("删除所选"));
  lvRecents->setAccessibleName(QStringLiteral("短信会话"));
  btnSipCall->setText(QStringLiteral("呼叫"));
  btnShowMainPanel->setText(QStringLiteral("返回"));
  btnSend->setText(QStringLiteral("发送"));
  m_bubbles->setAccessibleName(QStringLiteral("短信记录"));
  acHistorySendAgain->setText(QStringLiteral("重发"));
  acHistorySendToOther->setText(QStringLiteral("转发"));
  acHistoryCopy->setText(QStringLiteral("复制"));
  acHistoryDelete->setText(QStringLiteral("删除"));
  acHistoryDeleteAll->setText(QStringLiteral("删除所有"));
  ResConfirmDeleteOneHistory.SetText(QStringLiteral("您确定要删除这条消息吗？"));
  ResConfirmDeleteSelHistories.SetText(QStringLiteral("您确定要删除选定的历史记录吗？"));
  ResConfirmDeleteAllHistoryies.SetText(QStringLiteral("您确定要删除所有的历史记录吗？"));
  m_model->SetHeaders({QStringLiteral("联系人"), QStringLiteral("内容"), QStringLiteral("最近联系时间")});
  composeBox->Translate();
  // The conversation's names are data, not a text of the page.
  const QString names = lblDstUser->toolTip();
  // The tooltip holds the uncut caption, while the label may show a shortened one. Both are
  // emptied during the base call, and the tooltip is put back before LayoutHeader, which rebuilds
  // the label from it.
  lblDstUser->clear();
  lblDstUser->setToolTip(QString());
  TBaseFrame::Translate();
  lblDstUser->setToolTip(names);
  LayoutHeader();
  composeBox->RefreshCounter();
  m_model->SetColumnWidths(kNameColumnWidth, kDateColumnWidth);
  // Comes after the new button texts, because RefreshButtons copies the text of the clear button
  // into its tooltip.
  RefreshButtons();
}

QString TSMSHistoryFrame::Filter() const { return edtFilter->text(); }

// Maps a visible row to its conversation, or to null when the row is out of range. The pointer is
// borrowed from m_conversations and must not be kept across a deletion or a reload.
TSMSRecentItem* TSMSHistoryFrame::RowConversation(int row) const {
  return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<std::size_t>(row)] : nullptr;
}

// Column 0 is the caption of the numbers, 1 the text of the newest SMS; any other column gives its
// date. The last two go through HistoryRecord, which may read the database on first use.
QString TSMSHistoryFrame::RowText(int row, int column) const {
  TSMSRecentItem* item = RowConversation(row);
  if (item == nullptr) return QString();
  switch (column) {
    case 0:
      return GetSMSNumbersCaption(item->PhoneNumbers);
    case 1:
      return item->HistoryRecord().MsgContent;
    default:
      return smshistoryframe::DateText(item->HistoryRecord().MsgDate);
  }
}

QIcon TSMSHistoryFrame::RowIcon(int row) const {
  TSMSRecentItem* item = RowConversation(row);
  if (item == nullptr) return QIcon();
  const TSMSHistoryRecord& newest = item->HistoryRecord();
  // Direction 1 means a received SMS. Any other value counts as sent, and the icon then tells
  // whether it went out to all recipients.
  const int picture = newest.Direction == 1 ? kIconReceived
                      : newest.IsAllSent()  ? kIconAllSent
                                            : kIconNotAllSent;
  return IconsForm().pilMenus18X18.GetIcon(picture);
}

// The cast is unchecked and relies on the constructor having put a QStackedLayout on
// pnlFrameClient. Giving that panel another kind of layout would break this method, ShowDetailView
// and DetailViewShown.
void TSMSHistoryFrame::ShowMainView() {
  static_cast<QStackedLayout*>(pnlFrameClient->layout())->setCurrentWidget(pnlMain);
}

void TSMSHistoryFrame::ShowDetailView() {
  static_cast<QStackedLayout*>(pnlFrameClient->layout())->setCurrentWidget(pnlDetail);
}

bool TSMSHistoryFrame::DetailViewShown() const {
  return static_cast<QStackedLayout*>(pnlFrameClient->layout())->currentWidget() == pnlDetail;
}

// Rebuilds the conversations from the user's database; without a database the list ends up empty.
// From Clear until RefreshList the pointers in m_rows are stale, so nothing in between may read
// rows.
void TSMSHistoryFrame::LoadConversations() {
  m_conversations.Clear();
  if (TUserDB* db = WindowCtx().MyUserDB()) {
    TSMSRecentRecordList rows;
    try {
      rows.LoadAll(&db->Connection());
    } catch (const std::exception& error) {
      // A broken table shows no conversations; the rows stay for a later opening.
      rows.Clear();
      PalvoLog().Log(this, QStringLiteral("LoadConversations"), lmtWarning, QString::fromUtf8(error.what()));
    }
    for (int i = 0; i < rows.GetCount(); ++i) {
      auto item = std::make_unique<TSMSRecentItem>();
      item->PhoneNumbers = rows.GetItem(i)->Numbers;
      // Just the id is set here. The SMS itself is read when HistoryRecord is first called, which
      // the date comparisons of the sort below do.
      item->SetHistoryID(rows.GetItem(i)->HistoryID);
      m_conversations.Add(std::move(item));
    }
  }
  m_conversations.SortByLastMsgDate();
  RefreshList();
}

// Rebuilds m_rows in the order of m_conversations. With conversations A, B and C and a filter that
// fits A and C, m_rows becomes A, C, so row 1 is C although its index in m_conversations is 2. Row
// numbers and conversation indexes are therefore not interchangeable.
void TSMSHistoryFrame::RefreshList() {
  const QString filter = Filter();
  m_rows.clear();
  for (int i = 0; i < m_conversations.GetCount(); ++i) {
    TSMSRecentItem* item = m_conversations.GetItem(i);
    if (item->MatchesFilter(filter)) m_rows.push_back(item);
  }
  m_model->Reload();
  RefreshButtons();
}

// Sets the tool buttons from the filter, the rows and the check marks, so it has to run after each
// of these changes.
void TSMSHistoryFrame::RefreshButtons() {
  const bool filtered = !Filter().isEmpty();
  btnClearFilter->setEnabled(filtered);
  btnClearFilter->setIcon(IconsForm().pilMenus18X18.GetIcon(filtered ? smshistoryframe::kClearFilterSet
                                                                     : smshistoryframe::kClearFilterEmpty));
  btnClearFilter->setToolTip(filtered ? btnClearFilter->text() : QString());
  btnCheckAll->setEnabled(!m_rows.empty());
  // Counts marks within the filter, the same set that btnDeleteSelectedClick removes. With three
  // conversations checked and two of them filtered out the count is 1 and the button works; with
  // all three filtered out it is 0 and the button is disabled.
  btnDeleteSelected->setEnabled(m_conversations.GetCheckedCount(Filter()) > 0);
}

// Resend, forward, copy and delete each work on the selected bubble, so they are enabled together
// with a selection.
void TSMSHistoryFrame::UpdateActions() {
  const bool selected = m_bubbles->SelectedItem() != nullptr;
  for (QAction* action : {acHistorySendAgain, acHistorySendToOther, acHistoryCopy, acHistoryDelete})
    action->setEnabled(selected);
  acHistoryDeleteAll->setEnabled(true);
}

// Gives the box's state to the conversations that match the filter. Those filtered out keep the
// mark they had; with an empty filter every conversation matches.
void TSMSHistoryFrame::btnCheckAllClick() {
  const bool checked = btnCheckAll->isChecked();
  for (int i = 0; i < m_conversations.GetCount(); ++i) {
    TSMSRecentItem* item = m_conversations.GetItem(i);
    if (item->MatchesFilter(Filter())) item->Checked = checked;
  }
  // A repaint is enough, since marks change neither the rows nor their order.
  m_model->Repaint();
  RefreshButtons();
}

// Deletes the conversations that are both checked and matched by the filter, after a confirmation.
// A checked conversation that the filter hides survives.
void TSMSHistoryFrame::btnDeleteSelectedClick() {
  if (m_conversations.GetCheckedCount(Filter()) == 0) return;
  if (!SkinObject().Confirm(this, ResConfirmDeleteSelHistories.Text())) return;
  TUserDB* db = WindowCtx().MyUserDB();
  const QString openKey = SMSKeyText(m_openKey);
  // Runs from the end because a deletion shifts the later indexes. To remove 1 and 3 of four, 3
  // goes first and 1 is still in place; going forward, removing 1 would move 3 to 2.
  for (int i = m_conversations.GetCount() - 1; i >= 0; --i) {
    TSMSRecentItem* item = m_conversations.GetItem(i);
    if (!item->Checked || !item->MatchesFilter(Filter())) continue;
    // Key texts are compared rather than lists, in the form that the records use as well. If the
    // open conversation goes, its bubbles go with it.
    if (SMSKeyText(item->PhoneNumbers) == openKey) m_bubbles->ClearItems();
    if (db != nullptr) db->SMSRecentsTable().DeleteConversation(item->PhoneNumbers);
    // Must be the last use of the item in this pass, since the list owns it.
    m_conversations.Delete(i);
  }
  btnCheckAll->setChecked(false);
  // Also replaces the pointers in m_rows that the loop has left stale.
  RefreshList();
}

// Makes the given numbers the open conversation, sets up the header and fills the bubbles from the
// database. If loading fails, the error is logged and the page opens without bubbles.
void TSMSHistoryFrame::OpenConversation(const QStringList& numbers) {
  m_openKey = numbers;
  const QString caption = GetSMSNumbersCaption(numbers);
  lblDstUser->setText(caption);
  // Keeps the full caption, from which LayoutHeader makes the shortened label on each change of
  // width.
  lblDstUser->setToolTip(caption);
  const TUser* me = WindowCtx().Me();
  // A call needs the SIP permission and exactly one number, so a conversation with several
  // recipients gets no call button.
  btnSipCall->setVisible(me != nullptr && me->PermissionInfo().CanSip && numbers.size() == 1);
  LayoutHeader();
  // Override cursors are stacked, so this must be paired with the restore below. A loading error
  // is caught inside, so it does not skip the restore.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_bubbles->ClearItems();
  if (TUserDB* db = WindowCtx().MyUserDB()) {
    TSMSHistoryRecordList rows;
    try {
      rows.LoadByPhoneNumbers(&db->Connection(), numbers);
    } catch (const std::exception& error) {
      rows.Clear();
      PalvoLog().Log(this, QStringLiteral("OpenConversation"), lmtWarning, QString::fromUtf8(error.what()));
    }
    for (int i = 0; i < rows.GetCount(); ++i) {
      auto item = std::make_unique<TSMSHistoryItem>();
      // Each bubble fills its own record, as the loaded rows end with this block.
      item->HistoryRecord().Assign(rows.GetItem(i));
      m_bubbles->Items().Add(std::move(item));
    }
  }
  // Items were added behind the list box's back, so it has to be told. This sizes its rectangles
  // and row count to the new items, which painting depends on, and scrolls to the newest bubble.
  m_bubbles->ItemsChanged();
  QApplication::restoreOverrideCursor();
  UpdateActions();
}

// Works out the width for the caption. With a header 400 wide, a back button of 80 and a gap of 8,
// 400 - 80 - 16 - 16 leaves 288; a visible call button of 70 takes another 78, leaving 210.
void TSMSHistoryFrame::LayoutHeader() {
  // The names take what the buttons leave, cut with an ellipsis.
  int available = pnlHeader->width() - btnShowMainPanel->sizeHint().width() - 2 * kHeaderGap - 16;
  // isVisibleTo also answers correctly while the page itself is hidden, where isVisible would be
  // false and the call button's width would be forgotten.
  if (btnSipCall->isVisibleTo(pnlHeader)) available -= btnSipCall->sizeHint().width() + kHeaderGap;
  const QString caption = lblDstUser->toolTip();
  // The floor of 20 keeps the width given to the shortening positive when the header is very
  // narrow.
  lblDstUser->setText(lblDstUser->fontMetrics().elidedText(caption, Qt::ElideRight, std::max(available, 20)));
}

void TSMSHistoryFrame::resizeEvent(QResizeEvent* event) {
  TBaseFrame::resizeEvent(event);
  LayoutHeader();
}

// Just listens in: the event goes on to the base class, so the header still handles its own
// resize.
bool TSMSHistoryFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlHeader && event->type() == QEvent::Resize) LayoutHeader();
  return TBaseFrame::eventFilter(watched, event);
}

// Brings the list up to date after a conversation's record was saved, adding an entry if its
// numbers are new. The id has to be set before the sort, which reads the SMS behind it for the
// date.
void TSMSHistoryFrame::ConversationSaved(const TSMSRecentRecord& record) {
  TSMSRecentItem* item = m_conversations.FindByPhoneNumbers(record.Numbers);
  if (item == nullptr) {
    auto made = std::make_unique<TSMSRecentItem>();
    made->PhoneNumbers = record.Numbers;
    item = m_conversations.Add(std::move(made));
  }
  item->SetHistoryID(record.HistoryID);
  m_conversations.SortByLastMsgDate();
  RefreshList();
}

// Adds a bubble if the saved SMS belongs to the open conversation. Before any conversation has
// been opened m_openKey is empty and the SMS is ignored.
void TSMSHistoryFrame::HistorySaved(const TSMSHistoryRecord& record) {
  if (m_openKey.isEmpty() || record.GetPhoneNumbers() != SMSKeyText(m_openKey)) return;
  auto item = std::make_unique<TSMSHistoryItem>();
  item->HistoryRecord().Assign(&record);
  m_bubbles->AppendItem(std::move(item));
}

void TSMSHistoryFrame::ResultStored(const QString& sendResult, int64_t historyId) {
  // The list entry and the bubble hold separate records of the same SMS, so both are updated. An
  // entry whose record is not loaded is skipped, as it reads the database on first use anyway.
  if (TSMSRecentItem* item = m_conversations.FindByHistoryID(historyId);
      item != nullptr && item->RecordLoaded())
    item->HistoryRecord().UpdateSendResult(sendResult);
  if (TSMSHistoryItem* bubble = m_bubbles->Items().FindByHistoryID(historyId))
    bubble->HistoryRecord().UpdateSendResult(sendResult);
  // The result changes icons and status pictures but no rows, dates or heights, so repainting will
  // do.
  m_model->Repaint();
  m_bubbles->viewport()->update();
}

// Checks the input, stores the SMS, announces the two records and then sends. If a check or the
// storing fails, nothing is sent and the text stays in the box.
void TSMSHistoryFrame::btnSendClick() {
  if (!composeBox->CheckBeforeSend(this) || !composeBox->CheckContent(this)) return;
  // A copy, so the send below goes to the same numbers even if a receiver of the signals changes
  // the open conversation.
  const QStringList numbers = m_openKey;
  const QString text = composeBox->ComposedText();
  TSMSHistoryRecord history;
  TSMSRecentRecord recent;
  if (!StoreSentSMS(numbers, text, history, recent)) return;
  Q_EMIT AfterSaveSMSRecord(history);
  Q_EMIT AfterSaveSMSRecord(recent);
  // The id of the stored record goes along with the text, which is why storing has to come first.
  WindowCtx().CmdSenders().SMS().SendText(numbers, text, history.ID);
  composeBox->memContent->clear();
}

void TSMSHistoryFrame::btnSipCallClick() {
  if (m_openKey.size() != 1) return;
  const TFormOpeners* openers = InstalledFormOpeners();
  // Both the set of openers and the single function may be absent; the click then does nothing.
  if (openers == nullptr || !openers->ShowPhone) return;
  openers->ShowPhone(WindowCtx().AllUsers().FindUserByMobile(m_openKey.first()), m_openKey.first());
}

void TSMSHistoryFrame::ShowBubbleMenu(const QPoint& globalPos) {
  // Brings the enabled states up to date just before the menu is seen.
  UpdateActions();
  // An installed menu runner takes precedence; otherwise Qt's own menu is run.
  if (GuiServices().RunPopupMenu)
    GuiServices().RunPopupMenu(ppHistory, globalPos);
  else
    ppHistory->exec(globalPos);
}

// Removes a conversation from the recents table, the list and the page. The callers pass m_openKey
// itself by reference, so it must not be changed here while numbers is still needed.
void TSMSHistoryFrame::RemoveConversation(const QStringList& numbers) {
  if (TUserDB* db = WindowCtx().MyUserDB()) db->SMSRecentsTable().DeleteConversation(numbers);
  const int index = m_conversations.IndexOfPhoneNumbers(numbers);
  // A negative index means the list has no such conversation; the bubbles are cleared regardless.
  if (index >= 0) m_conversations.Delete(index);
  m_bubbles->ClearItems();
  RefreshList();
  UpdateActions();
}

void TSMSHistoryFrame::DeleteSelectedBubble() {
  TSMSHistoryItem* selected = m_bubbles->SelectedItem();
  if (selected == nullptr || !SkinObject().Confirm(this, ResConfirmDeleteOneHistory.Text())) return;
  // Deleting the last bubble would leave a conversation without an SMS, so the whole conversation
  // is removed instead.
  if (m_bubbles->Items().GetCount() == 1) {
    RemoveConversation(m_openKey);
    return;
  }
  // Read before the item is deleted; after that the selected pointer is no longer valid.
  const int64_t id = selected->HistoryRecord().ID;
  TUserDB* db = WindowCtx().MyUserDB();
  if (db != nullptr) db->SMSHistoriesTable().Delete(id);
  m_bubbles->Items().Delete(m_bubbles->ItemIndex());
  // The old index would now point at the bubble that moved up, so the selection is dropped.
  m_bubbles->SetItemIndex(-1);
  m_bubbles->ItemsChanged();
  // The conversation then shows its newest remaining SMS, and its row stays
  // findable by its key.
  TSMSRecentItem* conversation = m_conversations.FindByHistoryID(id);
  // The bubbles run from oldest to newest, so the last one is taken as the new latest SMS.
  TSMSHistoryItem* newest = m_bubbles->Items().GetItem(m_bubbles->Items().GetCount() - 1);
  // The lookup by id succeeds if the deleted SMS was the one the list shows. With bubbles 11, 12
  // and 15, deleting 15 finds the conversation and points it at 12; deleting 11 finds none, and
  // the list stays as it is.
  if (conversation != nullptr && newest != nullptr) {
    TSMSRecentRecord row;
    row.Numbers = m_openKey;
    row.HistoryID = newest->HistoryRecord().ID;
    if (db != nullptr) db->SMSRecentsTable().Save(row);
    // The changed id drops the loaded record, so the sort reads the SMS with its older date and
    // the conversation may move down.
    conversation->SetHistoryID(row.HistoryID);
    m_conversations.SortByLastMsgDate();
    RefreshList();
  }
  UpdateActions();
}

// Empties the open conversation by removing it altogether, including its entry in the list.
void TSMSHistoryFrame::DeleteAllBubbles() {
  if (m_bubbles->SelectedItem() == nullptr) return;
  if (!SkinObject().Confirm(this, ResConfirmDeleteAllHistoryies.Text())) return;
  RemoveConversation(m_openKey);
}

// Reacts to a change of the user's own permissions and can only hide the call button. If the
// permission is granted later, the button appears when a conversation is next opened, since its
// visibility also depends on the number of recipients.
void TSMSHistoryFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  const TUser* me = WindowCtx().Me();
  if (me == nullptr || msg.UserID != me->UserID() || !msg.InfoTypes.Contains(ubiPermission)) return;
  if (!me->PermissionInfo().CanSip) btnSipCall->hide();
}

}  // namespace quarv
