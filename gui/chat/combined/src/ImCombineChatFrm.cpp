#include "quarv/ImCombineChatFrm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <algorithm>

#include "quarv/AllDataList.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatingItemListBox.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImConfirmCloseCombineChatFrm.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QMsg.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The one instance; cleared when it is destroyed.
QPointer<TImCombineChatForm>& TheInstance() {
  static QPointer<TImCombineChatForm> instance;
  return instance;
}

const QColor kLeftColor(5, 156, 212);
const QColor kSplitterColor(219, 219, 219);

}  // namespace

TImCombineChatForm* TImCombineChatForm::Instance() {
  if (TheInstance().isNull()) TheInstance() = CreateForm<TImCombineChatForm>(nullptr);
  return TheInstance().data();
}

TImCombineChatForm* TImCombineChatForm::Existing() { return TheInstance().data(); }

TImCombineChatForm::TImCombineChatForm(QWidget* owner) : TBaseNoBorderForm(owner) {
  setObjectName(QStringLiteral("ImCombineChatForm"));
  setWindowTitle(QStringLiteral("所有会话"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth, kMinHeight);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setHandleWidth(kSplitterWidth);
  Splitter->setChildrenCollapsible(false);
  Splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }").arg(kSplitterColor.name()));
  layout->addWidget(Splitter);

  pnlLeft = new QWidget(Splitter);
  pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
  pnlLeft->setAutoFillBackground(true);
  QPalette back = pnlLeft->palette();
  back.setColor(QPalette::Window, kLeftColor);
  pnlLeft->setPalette(back);
  pnlLeft->setMinimumWidth(kLeftMinWidth);
  pnlLeft->setMaximumWidth(kLeftMaxWidth);
  auto* leftLayout = new QVBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(kLeftBorder, kLeftBorder, kLeftBorder, kLeftBorder);
  ChatingItemListBox = new TChatingItemListBox(pnlLeft);
  ChatingItemListBox->setAccessibleName(QStringLiteral("会话列表"));
  leftLayout->addWidget(ChatingItemListBox);
  connect(ChatingItemListBox, &TChatingItemListBox::SelectChatingItem, this,
          [this](TChatingItem* item) { SelectConversation(item->Partner()); });
  connect(ChatingItemListBox, &TChatingItemListBox::CloseChatingItem, this,
          [this](TChatingItem* item) { CloseConversation(item->Partner()); });

  pnlChats = new QStackedWidget(Splitter);
  pnlChats->setObjectName(QStringLiteral("pnlChats"));
  Splitter->addWidget(pnlLeft);
  Splitter->addWidget(pnlChats);
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  int leftWidth = 150;
  if (TMyConfig* config = CurrentMyConfig()) leftWidth = config->IMChatFormInfo().ChatingItemListBoxWidth;
  leftWidth = std::clamp(leftWidth, kLeftMinWidth, kLeftMaxWidth);
  Splitter->setSizes({leftWidth, kMinWidth - leftWidth});

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TChatRecvTextMessageMsg>(this, &TImCombineChatForm::OnChatRecvTextMessage);
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(
      this, [this](TUIIMUserBaseInfoChangedMsg&) { ChatingItemListBox->viewport()->update(); });
  bus.AddListener<TGroupBaseInfoReportMsg>(
      this, [this](TGroupBaseInfoReportMsg&) { ChatingItemListBox->viewport()->update(); });
  bus.AddListener<TVideoImChatInviteMsg>(this,
                                         [this](TVideoImChatInviteMsg& m) { MarkUserUnread(m.FromUserID); });
  bus.AddListener<TAudioImChatInviteMsg>(this,
                                         [this](TAudioImChatInviteMsg& m) { MarkUserUnread(m.FromUserID); });
  bus.AddListener<TFileTransIMFileInviteMsg>(
      this, [this](TFileTransIMFileInviteMsg& m) { MarkUserUnread(m.FromUserID); });
  bus.AddListener<TAppShareImChatInviteMsg>(
      this, [this](TAppShareImChatInviteMsg& m) { MarkUserUnread(m.FromUserID); });
}

TImCombineChatForm::~TImCombineChatForm() {
  WindowCtx().Bus().RemoveListener(this);
  // The hosted windows outlive this one: their panels go back to them.
  for (TIMPrivateChatForm* form : HostedChatForms()) RemoveChatForm(form);
  if (TheInstance() == this) TheInstance() = nullptr;
}

void TImCombineChatForm::Translate() {
  setWindowTitle(QStringLiteral("所有会话"));
  ChatingItemListBox->setAccessibleName(QStringLiteral("会话列表"));
  TBaseNoBorderForm::Translate();
}

QList<TIMPrivateChatForm*> TImCombineChatForm::HostedChatForms() const {
  QList<TIMPrivateChatForm*> forms;
  for (const QPointer<TIMPrivateChatForm>& form : m_hosted)
    if (!form.isNull()) forms << form.data();
  return forms;
}

TIMPrivateChatForm* TImCombineChatForm::FindChatForm(const TDrawObject* object) const {
  for (const QPointer<TIMPrivateChatForm>& form : m_hosted)
    if (!form.isNull() && form->ChatObject() == object) return form.data();
  return nullptr;
}

// ---- hosting ----

void TImCombineChatForm::HostChatForm(TIMPrivateChatForm* form, bool select) {
  if (form == nullptr || FindChatForm(form->ChatObject()) != nullptr) return;
  form->SetHost(this);
  pnlChats->addWidget(form->pnlFormClient);
  form->pnlFormClient->setVisible(select);
  m_hosted << form;
  AddConversation(form->ChatObject(), select);
}

void TImCombineChatForm::RemoveChatForm(TIMPrivateChatForm* form) {
  if (form == nullptr) return;
  m_hosted.removeAll(form);
  if (m_current == form) m_current = nullptr;
  pnlChats->removeWidget(form->pnlFormClient);
  // The panel goes back to its window, and with it when the window goes.
  form->SetHost(nullptr);
}

void TImCombineChatForm::MoveChatFormsOut() {
  QPoint previous;
  bool first = true;
  for (TIMPrivateChatForm* form : HostedChatForms()) {
    RemoveChatForm(form);
    form->ArrangeSidePanel(true);
    form->show();
    if (first) {
      formfn::CenterForm(form, form->screen());
      first = false;
    } else {
      form->move(previous + QPoint(kCascadeStep, kCascadeStep));
    }
    previous = form->pos();
  }
  m_hosted.clear();
  m_current = nullptr;
  ChatingItemListBox->Items().Clear();
  ChatingItemListBox->DrawOptions().ClearSelection();
  ChatingItemListBox->DrawOptions().SetHotObject(nullptr);
  ChatingItemListBox->UpdateRows();
  hide();
}

void TImCombineChatForm::MoveChatFormsIn() {
  QList<TIMPrivateChatForm*> forms;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget); form != nullptr && form->Host() == nullptr)
      forms << form;
  for (TIMPrivateChatForm* form : forms) {
    const bool wasHidden = form->isHidden();
    form->hide();
    HostChatForm(form, m_current == nullptr);
    if (wasHidden) MarkNewMessage(form->ChatObject());
  }
  if (!m_hosted.isEmpty()) TPalvoFormfn::ShowAndActivate(this);
}

void TImCombineChatForm::ApplyCombineChatMode() {
  TMyConfig* config = CurrentMyConfig();
  TImCombineChatForm* form = Instance();
  if (config != nullptr && config->IMChatFormInfo().CombineChatForm())
    form->MoveChatFormsIn();
  else
    form->MoveChatFormsOut();
}

// ---- conversations ----

void TImCombineChatForm::AddConversation(TDrawObject* object, bool select) {
  ChatingItemListBox->AddChatingItem(object, select);
  if (select) SelectConversation(object);
  ChatingItemListBox->viewport()->update();
}

void TImCombineChatForm::SelectConversation(TDrawObject* object) {
  TChatingItem* item = ChatingItemListBox->Items().Find(object);
  if (item == nullptr) return;
  ChatingItemListBox->DrawOptions().SetSelected(object);
  item->NewMessage = false;
  if (auto* source = dynamic_cast<TRttiObject*>(object))
    MsgReminderMgr().PopReminder(source, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
  if (TIMPrivateChatForm* form = FindChatForm(object)) {
    const bool wasCurrent = m_current == form;
    form->pnlFormClient->show();
    pnlChats->setCurrentWidget(form->pnlFormClient);
    m_current = form;
    form->ArrangeSidePanel(!wasCurrent);
    SetChatWidth(form->width());
  }
  ChatingItemListBox->viewport()->update();
}

TDrawObject* TImCombineChatForm::NeighbourOf(const TDrawObject* object) const {
  const TChatingItemList& items = ChatingItemListBox->Items();
  const int index = items.IndexOf(object);
  if (index < 0 || items.Count() < 2) return nullptr;
  const int next = index + 1 < items.Count() ? index + 1 : index - 1;
  return items.Item(next)->Partner();
}

bool TImCombineChatForm::CloseConversation(TDrawObject* object, bool forced) {
  const QPointer<TIMPrivateChatForm> remembered = m_current;
  TIMPrivateChatForm* form = FindChatForm(object);
  // Closing another conversation leaves the one shown in front.
  const bool closingCurrent = remembered.isNull() || remembered == form;
  m_current = nullptr;
  TDrawObject* candidate = closingCurrent ? NeighbourOf(object) : remembered->ChatObject();
  if (auto* source = dynamic_cast<TRttiObject*>(object))
    MsgReminderMgr().RemoveAllOf(source, &TUIPrivateChatReminderMsg::StaticClassInfo());
  if (form != nullptr && !form->CloseHosted(forced)) {
    m_current = remembered;
    return false;
  }
  if (form != nullptr) RemoveChatForm(form);
  ChatingItemListBox->RemoveChatingItem(object);
  if (candidate != nullptr && ChatingItemListBox->Items().Find(candidate) != nullptr)
    SelectConversation(candidate);
  else if (ChatingItemListBox->Items().Count() == 0)
    close();
  return true;
}

void TImCombineChatForm::MarkNewMessage(TDrawObject* object) {
  TChatingItem* item = ChatingItemListBox->Items().Find(object);
  if (item == nullptr || (m_current != nullptr && m_current->ChatObject() == object)) return;
  item->NewMessage = true;
  ChatingItemListBox->viewport()->update();
}

void TImCombineChatForm::SetChatWidth(int width) {
  if (isMaximized()) return;
  int client = width;
  if (pnlLeft->isVisible()) client += pnlLeft->width() + Splitter->handleWidth();
  resize(std::max(client, minimumWidth()), height());
}

// ---- closing ----

void TImCombineChatForm::DoClose(TCloseAction& action) {
  if (CloseConversations()) {
    action = caFree;
    WindowCtx().Bus().RemoveListener(this);
  } else {
    action = caNone;
  }
  TBaseNoBorderForm::DoClose(action);
}

bool TImCombineChatForm::CloseConversations() {
  const int count = ChatingItemListBox->Items().Count();
  if (count == 1 && m_current != nullptr) {
    CloseConversation(m_current->ChatObject());
  } else if (count > 1) {
    TMyConfig* config = CurrentMyConfig();
    if (config != nullptr && config->IMChatFormInfo().NeedAlertWhenCloseCombinForm) {
      bool closeAll = false;
      bool askAgain = true;
      // Dismissed without an answer: the window stays as it is.
      if (!TImConfirmCloseCombineChatForm::Execute(this, closeAll, askAgain)) return false;
      config->IMChatFormInfo().NeedAlertWhenCloseCombinForm = askAgain;
      config->IMChatFormInfo().CloseCombineChatFormMode = closeAll ? ccmCloseAllChat : ccmloseCurrentChat;
      config->Save();
    }
    const bool all =
        config != nullptr && config->IMChatFormInfo().CloseCombineChatFormMode == ccmCloseAllChat;
    if (all) {
      // Always the current one, until none is left or one refuses.
      while (m_current != nullptr && CloseConversation(m_current->ChatObject())) {
      }
    } else if (m_current != nullptr) {
      CloseConversation(m_current->ChatObject());
    }
  }
  return ChatingItemListBox->Items().Count() == 0;
}

// ---- frame and events ----

TCombineHitArea TImCombineChatForm::HitTest(const QSize& size, const QPoint& pos, bool maximized) {
  if (maximized) return TCombineHitArea::Client;
  const int w = size.width();
  const int h = size.height();
  const int x = pos.x();
  const int y = pos.y();
  if (x <= kHitBorder) {
    if (y <= kHitBorder) return TCombineHitArea::TopLeft;
    return y < h - kHitBorder ? TCombineHitArea::Left : TCombineHitArea::BottomLeft;
  }
  // The hosted chat area sizes the right edge.
  if (x >= w - kHitBorder) return TCombineHitArea::Client;
  if (y <= kHitBorder) return TCombineHitArea::Top;
  if (y >= h - kHitBorder) return TCombineHitArea::Bottom;
  return y <= kCaptionHeight ? TCombineHitArea::Caption : TCombineHitArea::Client;
}

Qt::Edges TImCombineChatForm::ResizeEdgesAt(const QPoint& pos) const {
  switch (HitTest(size(), pos, isMaximized())) {
    case TCombineHitArea::Left:
      return Qt::LeftEdge;
    case TCombineHitArea::Top:
      return Qt::TopEdge;
    case TCombineHitArea::Bottom:
      return Qt::BottomEdge;
    case TCombineHitArea::TopLeft:
      return Qt::TopEdge | Qt::LeftEdge;
    case TCombineHitArea::BottomLeft:
      return Qt::BottomEdge | Qt::LeftEdge;
    default:
      return {};
  }
}

bool TImCombineChatForm::event(QEvent* event) {
  if (event->type() == TPalvoFormfn::kPasteSnapshotEvent) {
    // The snapshot goes to the chat shown.
    if (m_current != nullptr) {
      QEvent paste(TPalvoFormfn::kPasteSnapshotEvent);
      QCoreApplication::sendEvent(m_current.data(), &paste);
    }
    return true;
  }
  return TBaseNoBorderForm::event(event);
}

void TImCombineChatForm::OnChatRecvTextMessage(TChatRecvTextMessageMsg& msg) {
  WindowContext& app = WindowCtx();
  TDrawObject* object = nullptr;
  switch (msg.GroupType) {
    case gtNone:
      object = app.AllUsers().FindUser(msg.FromUserID);
      break;
    case gtPubGroup:
      object = app.AllPubGroups().FindPubGroup(msg.GroupID);
      break;
    case gtCrowd:
      object = app.AllCrowds().FindCrowd(msg.GroupID);
      break;
    case gtDiscussion:
      object = app.AllDiscussions().FindDiscussion(msg.GroupID);
      break;
    default:
      return;
  }
  if (object != nullptr) MarkNewMessage(object);
}

void TImCombineChatForm::MarkUserUnread(int64_t userId) {
  if (TDrawObject* user = WindowCtx().AllUsers().FindUser(userId)) MarkNewMessage(user);
}

QUARV_REGISTER_FORM_CLASS(TImCombineChatForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TImCombineChatForm>(owner); });

}  // namespace quarv
