/*
 * Builds the SMS window: a bar of three page buttons beside a stack of New, History and Draft
 * pages. SelectPage is the one place that creates a page, on its first visit, and wires its
 * signals, so the page pointers can be null and handlers test them before use. Records stored here
 * or by a page come back through RecordSaved, which passes them to the page that lists them. Bus
 * messages add received texts, send results, reminders and changes to the user's permissions.
 * Closing the form frees it, and ShowSMS then builds a new one.
 */
#include "quarv/SMSMainFrm.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SMSDraftFram.h"
#include "quarv/SMSHistoryFram.h"
#include "quarv/SMSHistoryListBox.h"
#include "quarv/SMSNewFram.h"
#include "quarv/SMSStore.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/SkinHooks.h"
#include "quarv/SmsMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TSMSMainForm::TSMSMainForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("SMSMainForm"));
  SetBorderStyle(bsSingle);
  SetBorderIcons(true, true, false);
  setFixedSize(kClientWidth, kClientHeight);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlBar = new QWidget(this);
  pnlBar->setObjectName(QStringLiteral("pnlBar"));
  pnlBar->setFixedWidth(kBarWidth);
  pnlBar->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlBar, QStringLiteral("IMTABPAGEPANEL"));
  auto* bar = new QVBoxLayout(pnlBar);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setSpacing(0);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  const char* const names[] = {"btnNew", "btnHistory", "btnDraft"};
  QToolButton** buttons[] = {&btnNew, &btnHistory, &btnDraft};
  // The page constant doubles as the index into both arrays and as the button's id in the group,
  // so the constants must run 0, 1, 2 in the order of the arrays.
  for (int page = kNewPage; page <= kDraftPage; ++page) {
    auto* button = new QToolButton(pnlBar);
    button->setObjectName(QLatin1String(names[page]));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(kBarWidth, kPageButtonHeight);
    button->installEventFilter(this);
    skinseam::Attach(button, QStringLiteral("IMTABPAGEBTN"));
    group->addButton(button, page);
    bar->addWidget(button);
    // Uses clicked, which setChecked does not emit, so SelectPage can check the button without
    // calling itself again.
    connect(button, &QToolButton::clicked, this, [this, page] { SelectPage(page); });
    *buttons[page] = button;
  }
  bar->addStretch(1);
  layout->addWidget(pnlBar);
  pnlPages = new QWidget(this);
  pnlPages->setObjectName(QStringLiteral("pnlPages"));
  skinseam::Attach(pnlPages, QStringLiteral("PANEL"));
  m_pages = new QStackedLayout(pnlPages);
  m_pages->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlPages, 1);
  TQuarvVclfn::SetDoubleBuffered(this);

  // Runs after the loop because SelectPage finds the button through the members filled there. It
  // also means the New page exists for the form's whole life.
  SelectPage(kNewPage);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TSMSMainForm::OnUserBaseInfoChanged);
  bus.AddListener<TSmsRecvTextMsg>(this, &TSMSMainForm::OnSmsReceived);
  bus.AddListener<TUISmsRecvTextReminderMsg>(this, &TSMSMainForm::OnReminder);
  bus.AddListener<TSmsSendTextResultMsg>(this, &TSMSMainForm::OnSmsResult);
}

// The bus holds handlers bound to this form, so they must be gone before the object is.
TSMSMainForm::~TSMSMainForm() { WindowCtx().Bus().RemoveListener(this); }

// Reuses the form if one is open and centres only a new one, so a window the user has moved stays
// put. With show false the form is prepared but not raised. An unknown page leaves the current one
// in place.
TSMSMainForm* TSMSMainForm::ShowSMS(QScreen* monitor, int page, const QList<TUser*>* users, bool show,
                                    const QString& number) {
  auto* form = TQuarvVclfn::FindForm<TSMSMainForm>();
  if (form == nullptr) {
    form = CreateForm<TSMSMainForm>(nullptr);
    TPalvoFormfn::CenterForm(form, monitor);
  }
  switch (page) {
    case kNewPage:
      form->SelectPage(kNewPage);
      // A users pointer wins over number, even when its list is empty. With neither given, the
      // page keeps what is already typed in it.
      if (users != nullptr)
        form->m_newPage->OpenForUsers(*users, QString());
      else if (!number.isEmpty())
        form->m_newPage->OpenForNumber(number, QString());
      break;
    case kHistoryPage:
      form->SelectPage(kHistoryPage);
      if (!number.isEmpty()) {
        // Must follow SelectPage, which puts the History page back on its main view.
        form->m_historyPage->ShowDetailView();
        form->m_historyPage->OpenConversation({number});
      }
      break;
    case kDraftPage:
      form->SelectPage(kDraftPage);
      break;
    default:
      break;
  }
  if (show) TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TSMSMainForm::Translate() {
  setWindowTitle(QStringLiteral("短信"));
  btnNew->setText(QStringLiteral("写信息"));
  btnHistory->setText(QStringLiteral("历史信息"));
  btnDraft->setText(QStringLiteral("草稿箱"));
  TBaseForm::Translate();
  // Read back after the base call, so the accessible names match whatever text the buttons end up
  // with.
  for (QToolButton* button : {btnNew, btnHistory, btnDraft}) button->setAccessibleName(button->text());
}

// Gives null for a page out of range, which SelectPage uses as its range check.
QToolButton* TSMSMainForm::PageButton(int page) const {
  QToolButton* const buttons[] = {btnNew, btnHistory, btnDraft};
  return page >= kNewPage && page <= kDraftPage ? buttons[page] : nullptr;
}

int TSMSMainForm::ConversationRows() const {
  return m_historyPage != nullptr ? m_historyPage->lvRecents->model()->rowCount() : 0;
}

// Gives -1 both when the History page was not created and when no row is current, as an invalid
// index has row -1.
int TSMSMainForm::CurrentConversationRow() const {
  return m_historyPage != nullptr ? m_historyPage->lvRecents->currentIndex().row() : -1;
}

QStringList TSMSMainForm::OpenConversation() const {
  return m_historyPage != nullptr ? m_historyPage->OpenKey() : QStringList();
}

QStringList TSMSMainForm::BubbleStates() const {
  QStringList states;
  if (m_historyPage == nullptr) return states;
  const TSMSHistoryItemList& items = m_historyPage->Bubbles()->Items();
  for (int i = 0; i < items.GetCount(); ++i) {
    const TSMSHistoryRecord& record = items.GetItem(i)->HistoryRecord();
    // Direction is tested first, so the send result counts only for outgoing messages.
    states << (record.Direction == 1 ? QStringLiteral("received")
               : record.IsAllSent()  ? QStringLiteral("sent")
                                     : QStringLiteral("failed"));
  }
  return states;
}

void TSMSMainForm::SelectPage(int page) {
  QToolButton* button = PageButton(page);
  if (button == nullptr) return;
  QWidget* shown = nullptr;
  if (page == kNewPage) {
    if (m_newPage == nullptr) {
      TPalvofn::BeginUpdate(this);
      m_newPage = CreateFrame<TSMSNewFrame>(pnlPages);
      m_pages->addWidget(m_newPage);
      connect(m_newPage, &TSMSNewFrame::AfterSaveSMSRecord, this, &TSMSMainForm::RecordSaved);
      // Looks at m_draftPage when the signal fires, not when it is connected, because the Draft
      // page may be created later or not at all.
      connect(m_newPage, &TSMSNewFrame::AfterDeleteDraft, this, [this](int64_t draftId) {
        if (m_draftPage != nullptr) m_draftPage->DraftDeleted(draftId);
      });
      TPalvofn::EndUpdate();
    }
    shown = m_newPage;
  } else if (page == kHistoryPage) {
    if (m_historyPage == nullptr) {
      TPalvofn::BeginUpdate(this);
      m_historyPage = CreateFrame<TSMSHistoryFrame>(pnlPages);
      m_pages->addWidget(m_historyPage);
      connect(m_historyPage, &TSMSHistoryFrame::AfterSaveSMSRecord, this, &TSMSMainForm::RecordSaved);
      connect(m_historyPage, &TSMSHistoryFrame::QueryResendSMSHistory, this, &TSMSMainForm::ResendRequested);
      TPalvofn::EndUpdate();
    }
    // Runs on each visit, even if History is already in front. A caller that wants a conversation
    // open must ask for the detail view afterwards.
    m_historyPage->ShowMainView();
    shown = m_historyPage;
  } else {
    if (m_draftPage == nullptr) {
      TPalvofn::BeginUpdate(this);
      m_draftPage = CreateFrame<TSMSDraftFrame>(pnlPages);
      m_pages->addWidget(m_draftPage);
      connect(m_draftPage, &TSMSDraftFrame::DblClickDraft, this, &TSMSMainForm::OpenDraft);
      TPalvofn::EndUpdate();
    }
    shown = m_draftPage;
  }
  m_pages->setCurrentWidget(shown);
  // Needed when the page changes without a click, as from ShowSMS or the arrow keys. The exclusive
  // group unchecks the previous button.
  button->setChecked(true);
  m_currentPage = page;
}

// Chooses the page by the record's dynamic type. If that page was not created yet, the record is
// dropped here, having been stored already.
void TSMSMainForm::RecordSaved(const TBaseRecord& record) {
  if (const auto* draft = dynamic_cast<const TSMSDraftRecord*>(&record)) {
    if (m_draftPage != nullptr) m_draftPage->DraftSaved(*draft);
  } else if (const auto* recent = dynamic_cast<const TSMSRecentRecord*>(&record)) {
    if (m_historyPage != nullptr) m_historyPage->ConversationSaved(*recent);
  } else if (const auto* history = dynamic_cast<const TSMSHistoryRecord*>(&record)) {
    if (m_historyPage != nullptr) m_historyPage->HistorySaved(*history);
  }
}

void TSMSMainForm::OpenDraft(TSMSDraftItem* draft) {
  if (draft == nullptr) return;
  SelectPage(kNewPage);
  m_newPage->OpenDraft(*draft);
}

void TSMSMainForm::ResendRequested(const QStringList* numbers, const QString& text) {
  SelectPage(kNewPage);
  QList<TUser*> users;
  if (numbers != nullptr) {
    // OpenForUsers takes users, so each number is turned into one, with a temporary user made for
    // an unknown number. A null list still carries the text over, with no recipients.
    for (const QString& number : *numbers)
      if (!number.isEmpty()) users << SMSUserForNumber(number);
  }
  m_newPage->OpenForUsers(users, text);
}

void TSMSMainForm::OnSmsReceived(TSmsRecvTextMsg& msg) {
  TSMSHistoryRecord history;
  TSMSRecentRecord recent;
  // Stores first, so a message that could not be saved changes nothing on screen.
  if (!StoreReceivedSMS(msg.PhoneNumber, msg.Text, msg.TimeUTC, history, recent)) return;
  RecordSaved(history);
  RecordSaved(recent);
  if (m_historyPage == nullptr) return;
  const QStringList sender{msg.PhoneNumber};
  // The key is the whole list of numbers, so a conversation with the sender and somebody else does
  // not match and the sender's own one is opened.
  if (m_historyPage->OpenKey() != sender) {
    m_historyPage->ShowDetailView();
    m_historyPage->OpenConversation(sender);
  }
  // If the sender's conversation was already the open one, this is the only call that brings up
  // the detail view.
  m_historyPage->ShowDetailView();
}

void TSMSMainForm::OnSmsResult(TSmsSendTextResultMsg& msg) {
  // SessionID is the history record's ID, which btnSendClick handed to SendText, so the result
  // finds its way back to the stored message.
  const QString results = StoreSMSResult(msg.SessionID, msg.PhoneNumber, msg.SendResult);
  if (m_historyPage != nullptr) m_historyPage->ResultStored(results, msg.SessionID);
}

void TSMSMainForm::OnReminder(TUISmsRecvTextReminderMsg&) {
  TPalvoFormfn::ShowAndActivate(this);
  // Skipped when History is already in front, since SelectPage would leave the open conversation
  // for the main view.
  if (m_currentPage != kHistoryPage) SelectPage(kHistoryPage);
}

void TSMSMainForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  // Only a permission change of the logged-in user matters; the window closes just when that
  // change leaves CanSMS off.
  if (me == nullptr || msg.UserID != me->UserID() || !msg.InfoTypes.Contains(ubiPermission)) return;
  if (me->PermissionInfo().CanSMS) return;
  TSimpleTextReminderForm::ShowText(ImStr().CanSMSDisabledByAdmin);
  // Its dialogs (the contact picker) go first.
  app.SendOwnerComponentDestroying(this);
  close();
}

void TSMSMainForm::DoClose(TCloseAction& action) {
  // Set before the base call so that the base sees it: closing destroys the form instead of hiding
  // it.
  action = caFree;
  TBaseForm::DoClose(action);
}

bool TSMSMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    int step = 0;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right) step = 1;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left) step = -1;
    for (int page = kNewPage; step != 0 && page <= kDraftPage; ++page) {
      if (watched != PageButton(page)) continue;
      // Wraps at both ends: Up on page 0 gives (0 - 1 + 3) % 3 = 2, Down on page 2 gives (2 + 1 +
      // 3) % 3 = 0. Without the + 3 the first would be -1, as % keeps the sign in C++.
      const int to = (page + step + 3) % 3;
      SelectPage(to);
      // Focus moves along with the page, so the next arrow key starts from the new button.
      PageButton(to)->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

QUARV_REGISTER_FORM_CLASS(TSMSMainForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TSMSMainForm>(owner); });

}  // namespace quarv
